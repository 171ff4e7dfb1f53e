/*
 * Builds asset paths from UI names, loads them through the asset manager and reports to callbacks.
 * The asynchronous loaders share one course: start the load for an owner object, cast the result
 * to the expected type, and hand it on; those that replace a shown asset drop the owner's
 * reference to the old one before the callback. Panels with a positive priority instead wait in a
 * queue that one coroutine empties, with loadingUIs holding the names still under way. Objects
 * that may die during a wait are kept as handles and looked up again afterwards. A map from sprite
 * to atlas lets a replaced sprite release the atlas it was loaded through.
 */
#include "ui/ui_res_mgr.h"

#include <typeinfo>
#include <vector>

#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/sprite_atlas.h"
#include "engine/transform.h"

namespace ui {
namespace {

// False also when there is no manager, so the caller then skips the package steps.
bool PackageMode() {
  assets::AssetManager* mgr = assets::AssetManager::Instance();
  return mgr && !mgr->isEditorMode;
}

}  // namespace

// An id of 0 means that OnInit never subscribed, so there is nothing to remove.
UIResMgr::~UIResMgr() {
  if (m_atlasSubscription != 0)
    engine::SpriteAtlasManager::atlasRequested().Remove(m_atlasSubscription);
}

// A second call returns early, since two subscriptions would answer a request twice and the
// destructor could remove just the one whose id is kept. The handler holds a handle instead of
// this, so it does nothing once the loader is gone.
void UIResMgr::OnInit() {
  if (m_atlasSubscription != 0) return;
  engine::Handle<UIResMgr> self(this);
  m_atlasSubscription = engine::SpriteAtlasManager::atlasRequested().Add(
      [self](const std::string& tag, const engine::AtlasBind& bind) {
        if (UIResMgr* res = self.get()) res->OnAtlasRequested(tag, bind);
      });
}

void UIResMgr::OnAtlasRequested(const std::string& tag, const AtlasCallback& callback) {
  HOST_ASSERT_MAIN_THREAD("UIResMgr::OnAtlasRequested");
  // A released manager is not asked for its instance; the request then takes the same path as a
  // missing atlas and still gets its callback.
  assets::AssetManager* mgr =
      assets::AssetManager::IsReleased() ? nullptr : assets::AssetManager::Instance();
  engine::SpriteAtlas* atlas = nullptr;
  if (mgr)
    atlas = dynamic_cast<engine::SpriteAtlas*>(
        mgr->LoadAsset<engine::SpriteAtlas>(AtlasFolder + "/" + tag, gameObject()).asset());
  if (atlas == nullptr) engine::Debug::LogWarning("load SpriteAtlas failed." + tag);
  if (callback) callback(atlas);
}

// An empty name or an absent manager ends the call without a callback. The immediate branch does
// not look at loadingUIs, so it also serves a name that is waiting in the queue, and the two
// requests then yield separate clones.
void UIResMgr::LoadPanel(const std::string& panelName, PanelCallback callBack, int priority) {
  if (panelName.empty()) return;
  std::string path = app::ResourcesSetting::TemplateUIFolder + "/" + panelName;
  assets::AssetManager* mgr = assets::AssetManager::Instance();
  if (!mgr) return;
  if (priority <= 0) {
    assets::AssetHandle h = mgr->LoadAsset<engine::GameObject>(path);
    auto* tmpl = dynamic_cast<engine::GameObject*>(h.asset());
    if (!tmpl) {
      engine::Debug::LogWarning("load panel failed." + path);
      if (callBack) callBack(panelName, nullptr);
      return;
    }
    auto* clone = dynamic_cast<engine::GameObject*>(mgr->Clone(tmpl));
    // A failed clone is passed on as null, without a log line of its own.
    if (clone) clone->set_name(panelName);
    if (callBack) callBack(panelName, clone);
    return;
  }
  // The dropped request loses its callback too: if "a" is asked for twice while queued, the first
  // callback runs and the second never does.
  if (loadingUIs.count(panelName)) return;
  assets::AssetLoadRequest* req = assets::AssetLoadRequest::Get(false);
  req->set_path(path);
  req->set_type(&typeid(engine::GameObject));
  req->set_priority(priority);
  // The coroutine receives nothing but the request, so the callback and the name travel on it.
  req->AttachData("cb", std::move(callBack));
  req->AttachData("name", panelName);
  loadingUIs.insert(panelName);
  loadingQueue.Enqueue(priority, req);
  // Started by the first queued panel and then kept; later calls just add to the queue it polls.
  if (!loadUIProcess) loadUIProcess = StartCoroutine(LoadUIProcess());
}

// Handles one request from load to handover before it takes the next, so a panel queued meanwhile
// with a smaller priority number is next in line but does not interrupt the current one. An empty
// queue is polled once per frame.
engine::Routine UIResMgr::LoadUIProcess() {
  for (;;) {
    if (loadingQueue.IsEmpty()) {
      co_await engine::NextFrame{};
      continue;
    }
    assets::AssetManager* mgr = assets::AssetManager::Instance();
    if (!mgr) co_return;
    assets::AssetLoadRequest* req = loadingQueue.Dequeue();
    mgr->StartLoad(req);
    co_await req->Wait();

    // Both values are copied out because the request is freed before the callback runs.
    auto cb = req->GetDataValue<PanelCallback>("cb", PanelCallback());
    std::string name = req->GetDataValue<std::string>("name", std::string());
    if (!loadingUIs.count(name)) continue;
    auto* loaded = dynamic_cast<engine::GameObject*>(req->asset());
    if (!loaded) {
      engine::Debug::LogWarning("load panel failed." + req->path());
      // The name goes before the callback, so that the callback may ask for the same panel again;
      // otherwise LoadPanel would drop that as a duplicate. The other endings below keep the same
      // order.
      loadingUIs.erase(name);
      assets::AssetLoadRequest::Free(req);
      if (cb) cb(name, nullptr);
      continue;
    }
    // Read once and kept across the waits, so that switching the template off and the extra frame
    // after cloning go together.
    bool packages = PackageMode();
    if (packages) loaded->SetActive(false);
    // The template can be destroyed during the frame's wait; the handle then reads as null and the
    // clone step is skipped.
    engine::Handle<engine::GameObject> tmpl(loaded);
    co_await engine::NextFrame{};

    // The manager is fetched anew, since the pointer from before the wait may be out of date.
    mgr = assets::AssetManager::Instance();
    engine::Object* made = mgr && tmpl ? mgr->Clone(tmpl.get()) : nullptr;
    engine::Handle<engine::GameObject> copy(dynamic_cast<engine::GameObject*>(made));
    if (copy) copy->transform()->SetParent(transform(), false);
    if (packages) co_await engine::NextFrame{};

    // Null covers both a clone that was never made and one destroyed during the wait above, for
    // instance together with the loader that is its parent.
    engine::GameObject* go = copy.get();
    if (!go) {
      engine::Debug::LogWarning("instantiate panel failed." + req->path());
      loadingUIs.erase(name);
      assets::AssetLoadRequest::Free(req);
      if (cb) cb(name, nullptr);
      continue;
    }
    go->set_name(name);
    loadingUIs.erase(name);
    assets::AssetLoadRequest::Free(req);
    // Detached before handover, so the caller's panel no longer depends on the life of the
    // loader's object.
    go->transform()->SetParent(nullptr, false);
    if (cb) cb(name, go);
    // Keeps two handovers from falling in the same frame.
    co_await engine::NextFrame{};
  }
}

// The order of the folders decides when a name exists in several: one found under both
// UITextureFolder_Special and UITextureFolder resolves to the former. Without a manager no folder
// matches, and the result is empty.
std::string UIResMgr::GetTextureABPath(const std::string& name) {
  using RS = app::ResourcesSetting;
  for (const std::string* folder :
       {&RS::UITextureFolder_HeroIcon, &RS::UITextureFolder_Special, &RS::UITextureFolder_NoneAlpha,
        &RS::UITextureFolder_Alpha, &RS::UITextureFolder_Scene, &RS::UITextureFolder}) {
    std::string path = *folder + "/" + name;
    if (ContainsAsset(path)) return path;
  }
  engine::Debug::LogWarning("can not find any." + name);
  return std::string();
}

bool UIResMgr::ContainsAsset(const std::string& path) {
  assets::AssetManager* mgr = assets::AssetManager::Instance();
  return mgr && mgr->Contains(path);
}

namespace {

// Null once the manager is released, which lets the loaders below return quietly during shutdown.
assets::AssetManager* Assets() {
  return assets::AssetManager::IsReleased() ? nullptr : assets::AssetManager::Instance();
}

// Drops the owner's reference to the texture it showed before when a different one replaces it.
void ReleaseOld(engine::GameObject* owner, const engine::Object* oldAsset,
                const engine::Object* newAsset) {
  // When the same asset is loaded again, old and new are equal and the reference stays, because
  // the owner still shows that asset.
  assets::AssetManager* mgr = Assets();
  if (mgr && owner && oldAsset && oldAsset != newAsset) mgr->RemoveAssetRef(owner, oldAsset);
}

}  // namespace

// The old texture is the one named at the time of the call, not the one shown when the load ends.
// If it or the owner has died by then, its handle gives null and no reference is removed.
void UIResMgr::LoadTexture(const std::string& name, engine::GameObject* loadGo, TextureCallback cb,
                           engine::Texture* oldTex) {
  assets::AssetManager* mgr = Assets();
  if (!mgr || name.empty()) return;
  engine::Handle<engine::GameObject> owner(loadGo);
  engine::Handle<engine::Texture> old(oldTex);
  mgr->LoadAssetAsync<engine::Texture2D>(
      GetTextureABPath(name), loadGo,
      [name, cb, owner, old](assets::AssetLoadRequest* req) {
        auto* tex = dynamic_cast<engine::Texture2D*>(req->asset());
        if (!tex) {
          engine::Debug::LogWarning("load texture failed." + name);
          return;
        }
        ReleaseOld(owner.get(), old.get(), tex);
        if (cb) cb(tex);
      },
      100);
}

void UIResMgr::LoadTexture(const std::string& texName, TextureCallback callBack,
                           engine::RawImage* img) {
  assets::AssetManager* mgr = Assets();
  if (!mgr || texName.empty()) return;
  std::string path = GetTextureABPath(texName);
  // Unlike an empty name, which returns silently, a name without a path is reported to the
  // callback as null. GetTextureABPath has already logged its own warning by then.
  if (path.empty()) {
    engine::Debug::LogWarning("load texture reqPath failed." + texName);
    if (callBack) callBack(nullptr);
    return;
  }
  engine::Handle<engine::RawImage> image(img);
  mgr->LoadAssetAsync<engine::Texture2D>(
      path, img ? img->gameObject() : nullptr,
      [texName, callBack, image](assets::AssetLoadRequest* req) {
        auto* tex = dynamic_cast<engine::Texture2D*>(req->asset());
        if (!tex) {
          engine::Debug::LogWarning("load texture failed." + texName);
          if (callBack) callBack(nullptr);
          return;
        }
        // The previous texture is read from the image when the load ends, and before the callback,
        // which may replace it; afterwards the old one could no longer be found here.
        if (engine::RawImage* raw = image.get())
          ReleaseOld(raw->gameObject(), raw->texture.get(), tex);
        if (callBack) callBack(tex);
      },
      100);
}

void UIResMgr::LoadSpine(const std::string& spineName, SpineCallback callBack,
                         engine::GameObject* owner) {
  assets::AssetManager* mgr = Assets();
  if (!mgr || spineName.empty()) return;
  std::string path = app::ResourcesSetting::UISpineFolder + "/" + spineName;
  engine::Handle<engine::GameObject> ownerHandle(owner);
  mgr->LoadAssetAsync<engine::SkeletonDataAsset>(
      path, owner,
      [spineName, callBack, ownerHandle](assets::AssetLoadRequest* req) {
        auto* data = dynamic_cast<engine::SkeletonDataAsset*>(req->asset());
        if (!data) {
          engine::Debug::LogWarning("load ui spine failed." + spineName);
          if (callBack) callBack(nullptr);
          return;
        }
        // The previous skeleton is found through the owner's graphic; an owner without that
        // component has nothing released.
        if (engine::GameObject* go = ownerHandle.get()) {
          if (auto* graphic = go->GetComponent<engine::SkeletonGraphic>())
            ReleaseOld(go, graphic->skeletonDataAsset().get(), data);
        }
        // Shares no ownership: the asset manager keeps the data while the owner's reference
        // holds it.
        if (callBack)
          callBack(std::shared_ptr<engine::SkeletonDataAsset>(std::shared_ptr<void>(), data));
      },
      1000);
}

// The callback gets the loaded template itself, not a clone as with LoadPanel, so changes made to
// it affect the shared asset.
void UIResMgr::LoadPartical(const std::string& particleName, ParticleCallback callBack,
                            engine::GameObject* owner) {
  assets::AssetManager* mgr = Assets();
  if (!mgr || particleName.empty()) return;
  std::string path = app::ResourcesSetting::UIParticleFolder + "/" + particleName;
  mgr->LoadAssetAsync<engine::GameObject>(
      path, owner,
      [particleName, callBack](assets::AssetLoadRequest* req) {
        auto* effect = dynamic_cast<engine::GameObject*>(req->asset());
        if (!effect) engine::Debug::LogWarning("load ui particle failed." + particleName);
        if (callBack) callBack(effect);
      },
      1000);
}

// The flag is true even after a failed load, so a callback has to test the texture for null.
void UIResMgr::LoadIcon(const std::string& iconName, engine::GameObject* loadGo,
                        IconCallback callBack) {
  assets::AssetManager* mgr = Assets();
  if (!mgr) return;
  std::string path = app::ResourcesSetting::UIIconFolder + "/" + iconName;
  mgr->LoadAssetAsync<engine::Texture2D>(
      path, loadGo,
      [path, callBack](assets::AssetLoadRequest* req) {
        auto* tex = dynamic_cast<engine::Texture2D*>(req->asset());
        if (!tex) engine::Debug::LogWarning("load icon failed." + path);
        if (callBack) callBack(tex, true);
      },
      99);
}

// Here the flag does tell success from failure, and a failed load is not logged at this level.
void UIResMgr::LoadUrlIcon(const std::string& groupName, const std::string& iconName,
                           engine::GameObject* loadGo, IconCallback callBack) {
  assets::AssetManager* mgr = Assets();
  if (!mgr) return;
  mgr->LoadWebTexture(
      groupName, iconName, loadGo,
      [callBack](assets::AssetLoadRequest* req) {
        auto* tex = dynamic_cast<engine::Texture2D*>(req->asset());
        if (callBack) callBack(tex, tex != nullptr);
      },
      1000);
}

void UIResMgr::LoadSprite(const std::string& atlasTexName, const std::string& spriteName,
                          SpriteCallback callBack, engine::Image* refImage) {
  assets::AssetManager* mgr = Assets();
  if (!mgr || atlasTexName.empty() || spriteName.empty()) return;
  std::vector<std::string> parts;
  std::size_t from = 0;
  // Splits at each '-', keeping empty parts: "a-b-c-d-common-x" gives six parts, and index 4 is
  // "common". The last part has no dash after it, and substr with npos takes the rest of the
  // string.
  for (;;) {
    auto dash = atlasTexName.find('-', from);
    parts.push_back(atlasTexName.substr(from, dash == std::string::npos ? dash : dash - from));
    if (dash == std::string::npos) break;
    from = dash + 1;
  }
  const std::string bundle = parts.size() >= 5 ? parts[4] : std::string();
  const std::string path = AtlasFolder + "/" + bundle;
  engine::Handle<engine::Image> image(refImage);
  engine::Handle<UIResMgr> self(this);
  mgr->LoadAssetAsync<engine::SpriteAtlas>(
      path, refImage ? refImage->gameObject() : nullptr,
      [bundle, spriteName, callBack, image, self](assets::AssetLoadRequest* req) {
        auto* atlas = dynamic_cast<engine::SpriteAtlas*>(req->asset());
        engine::Sprite* sprite = atlas ? atlas->GetSprite(spriteName) : nullptr;
        if (!sprite) {
          engine::Debug::LogWarning("load sprite failed." + bundle + "," + spriteName);
          if (callBack) callBack(nullptr);
          return;
        }
        UIResMgr* res = self.get();
        // The owner's reference is on the atlas, not on the sprite, so the shown sprite is first
        // translated back to its atlas. Moving between two sprites of one atlas therefore finds
        // old and new equal and releases nothing. This has to happen before the callback changes
        // the image.
        if (engine::Image* img = image.get(); img && res)
          ReleaseOld(img->gameObject(), res->AssetOfSprite(img->sprite.get()), atlas);
        // Recorded before the callback, so that AssetOfSprite already knows the sprite when the
        // callback shows it.
        if (res) res->RememberAtlasOf(sprite, atlas);
        if (callBack) callBack(sprite);
      },
      10000);
}

// A known sprite just gets its atlas refreshed. Only a new entry triggers the sweep for dead
// handles, which walks the whole map but keeps it from growing with atlases long gone.
void UIResMgr::RememberAtlasOf(const engine::Sprite* sprite, engine::SpriteAtlas* atlas) {
  auto [it, added] = m_spriteAtlases.try_emplace(sprite->GetInstanceID(), atlas);
  if (!added) {
    it->second = atlas;
    return;
  }
  // Sprites of atlases unloaded since are forgotten as new ones come.
  std::erase_if(m_spriteAtlases, [](const auto& entry) { return !entry.second; });
}

// Answers with the atlas while its handle is live. A sprite without an entry stands for itself, as
// does one whose atlas has died; that stale entry is removed on the way.
const engine::Object* UIResMgr::AssetOfSprite(const engine::Sprite* sprite) {
  if (!sprite) return nullptr;
  auto it = m_spriteAtlases.find(sprite->GetInstanceID());
  if (it == m_spriteAtlases.end()) return sprite;
  if (engine::SpriteAtlas* atlas = it->second.get()) return atlas;
  m_spriteAtlases.erase(it);
  return sprite;
}

void UIResMgr::LoadImage(const std::string& texName, const std::string& spriteName,
                         SpriteCallback callBack, const std::string& /*old_bundle*/,
                         engine::Image* refImage) {
  assets::AssetManager* mgr = Assets();
  if (!mgr || texName.empty() || spriteName.empty()) return;
  std::string atlas;
  // The map is public and consulted first, so an entry put there beforehand overrides the rule
  // derived from the name.
  if (auto it = tex2Atlas.find(texName); it != tex2Atlas.end()) {
    atlas = it->second;
  } else {
    auto dash = texName.find('-');
    if (dash == std::string::npos) {
      atlas = texName;
    } else {
      // For "ui-common-btn" the dashes are at 2 and 9, so substr(3, 6) gives "common". For
      // "ui-common" there is no second dash, and the rest of the name is taken.
      auto next = texName.find('-', dash + 1);
      atlas = texName.substr(dash + 1, next == std::string::npos ? next : next - dash - 1);
    }
    tex2Atlas[texName] = atlas;
  }
  std::string path = app::ResourcesSetting::UICommonFolder + "/" + atlas + "/" + spriteName;
  mgr->LoadAssetAsync<engine::Sprite>(
      path, refImage ? refImage->gameObject() : nullptr,
      [atlas, spriteName, callBack](assets::AssetLoadRequest* req) {
        auto* sprite = dynamic_cast<engine::Sprite*>(req->asset());
        if (!sprite) {
          engine::Debug::LogWarning("load sprite failed." + atlas + "," + spriteName);
          return;
        }
        if (callBack) callBack(sprite);
      },
      90);
}

}  // namespace ui
