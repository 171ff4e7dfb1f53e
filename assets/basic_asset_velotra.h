// BasicAssetVelotra<Manager, Derived>: the asset facade. Created at start-up (its OnInit puts the
// asset manager into its working configuration and registers the package loader over the
// "AssetBundle" folder), it offers static loaders per asset kind that turn a short name into an
// asset path, load through the asset manager, check the type, copy where the kind needs a live
// copy and call back; a panel queue that produces one panel per frame; scene loads; Lua package
// loads; and, for the Lua host, the content source through which it loads its script packages.
//
// Written over the asset manager class and its most derived class, which provides
//   static std::unique_ptr<Loader> CreateLoader(const std::string& root);
// (the package loader, set up for this host: shader preload, no same-frame shortcut, LRU 25,
// scrambled file streams when AppConst::BundleEncyptMode is set).
//
// Main thread only. The facade is a component singleton owned by the engine; copies it hands to
// callbacks belong to the caller (destroy them with the asset manager's DestoryClone).
#pragma once

#include <algorithm>
#include <any>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app_const.h"
#include "app/lua_bundle_source.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "assets/asset_bundle_map.h"
#include "assets/asset_const.h"
#include "assets/asset_load_request.h"
#include "assets/asset_routines.h"
#include "assets/assets_load_batch.h"
#include "assets/basic_asset_manager.h"
#include "assets/encypt_bundle_stream.h"
#include "assets/lua_package_source.h"
#include "assets/priority_queue.h"
#include "engine/asset_bundle.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/texture.h"
#include "foundation/component_singleton.h"

namespace assets {

template <class Manager, class Derived>
class BasicAssetVelotra : public foundation::ComponentSingleton<Derived> {
 public:
  using Singleton = foundation::ComponentSingleton<Derived>;
  using PanelCallback = std::function<void(const std::string&, engine::GameObject*)>;
  using ObjectCallback = std::function<void(engine::GameObject*)>;
  using TextureCallback = std::function<void(engine::Texture*)>;
  using Texture2DCallback = std::function<void(engine::Texture2D*)>;
  using SpriteCallback = std::function<void(engine::Sprite*)>;

  // Priorities of the kind loaders.
  static constexpr int kUIParticlePriority = 1000;
  static constexpr int kTexturePriority = 100;
  static constexpr int kUISpritePriority = 90;
  static constexpr int kSpritePriority = 100;
  static constexpr int kIconPriority = 99;
  static constexpr int kWebObjectPriority = 1000;
  // The recent-use cache size of the web-mode package loader.
  static constexpr int kWebLruSize = 25;

  // The server data address that web object loads are fetched from ("<address>/<name>"); set by
  // the update flow once it knows it.
  static inline std::string webDataPath;

  static constexpr std::string_view STR_ASSET_BUNDLE = AssetConst::PackageFolder;

  // The package root: the local package path + "AssetBundle".
  static std::string BundleRoot() {
    return app::ResourcesPath::localBundlePath() + std::string(STR_ASSET_BUNDLE);
  }

  // --- Loaders --------------------------------------------------------------------------------

  // A panel copy named `name`: priority 0 or below at once, else through the panel queue (one
  // panel per frame; a name already queued is ignored).
  static void LoadPanel(const std::string& name, PanelCallback cb, int priority) {
    if (!CheckInit()) return;
    s_ins.get()->_LoadPanel(name, std::move(cb), priority);
  }
  // Copies of effect, spine and object templates, named `name`.
  static void LoadParticle(const std::string& name, ObjectCallback cb) {
    LoadCopy(app::ResourcesSetting::TemplateFxFolder, name, "load particle failed.", std::move(cb));
  }
  static void LoadSpine(const std::string& name, ObjectCallback cb) {
    LoadCopy(app::ResourcesSetting::TemplateSpineFolder, name, "load spine failed.", std::move(cb));
  }
  static void LoadObject(const std::string& name, ObjectCallback cb) {
    LoadCopy(app::ResourcesSetting::TemplateObjectFolder, name, "load object failed.",
             std::move(cb));
  }
  // The UI particle template itself (not copied), held by `loadGo`; cb(null) on failure.
  static void LoadUIParticle(const std::string& name, engine::GameObject* loadGo,
                             ObjectCallback cb) {
    if (!CheckInit()) return;
    std::string path = app::ResourcesSetting::UIParticleFolder + "/" + name + TemplateExt();
    Manager::Instance()->template LoadAssetAsync<engine::GameObject>(
        path, loadGo,
        [name, cb](AssetLoadRequest* req) {
          auto* go = dynamic_cast<engine::GameObject*>(req->asset());
          if (!go) engine::Debug::LogWarning("load ui particle failed." + name);
          if (cb) cb(go);
        },
        kUIParticlePriority);
  }

  // A UI texture held by the image's scene object `imgObject`. The UI image component is not
  // part of this host: the caller names the scene object that holds the image and the texture
  // it shows now (`shown`), whose reference on that object is released once the new texture
  // arrives. A name found in no texture folder calls back at once with the plain white texture.
  static void LoadUITexture(const std::string& name, engine::GameObject* imgObject,
                            const engine::Texture* shown, Texture2DCallback cb) {
    if (!CheckInit()) return;
    std::string path = GetTextureABPath(name);
    if (path.empty()) {
      engine::Debug::LogWarning("load texture failed." + name);
      if (cb) cb(engine::Texture2D::whiteTexture());
      return;
    }
    engine::Handle<engine::GameObject> owner(imgObject);
    engine::Handle<engine::Texture> old(const_cast<engine::Texture*>(shown));
    Manager::Instance()->template LoadAssetAsync<engine::Texture2D>(
        path, imgObject,
        [name, cb, owner, old](AssetLoadRequest* req) {
          auto* tex = dynamic_cast<engine::Texture2D*>(req->asset());
          if (!tex) {
            engine::Debug::LogWarning("load texture failed." + name);
            return;
          }
          ReleaseShown(owner.get(), old.get(), tex);
          if (cb) cb(tex);
        },
        kTexturePriority);
  }
  // Any texture held by `obj` (may be null). An unknown name goes to the asset manager as the
  // empty path (which refuses it).
  static void LoadTexture(const std::string& name, engine::GameObject* obj, TextureCallback cb) {
    if (!CheckInit()) return;
    Manager::Instance()->LoadAsync(
        GetTextureABPath(name), obj,
        [name, cb](AssetLoadRequest* req) {
          auto* tex = dynamic_cast<engine::Texture*>(req->asset());
          if (!tex) {
            engine::Debug::LogWarning("load texture failed." + name);
            return;
          }
          if (cb) cb(tex);
        },
        &typeid(engine::Texture), kTexturePriority);
  }
  // A sprite of a common UI atlas held by the image's scene object (see LoadUITexture for
  // `imgObject` and `shown`). No callback on failure.
  static void LoadUISprite(const std::string& atlasName, const std::string& spriteName,
                           engine::GameObject* imgObject, const engine::Sprite* shown,
                           SpriteCallback cb) {
    if (!CheckInit()) return;
    std::string folder = app::ResourcesSetting::UICommonFolder + "/" + atlasName;
    std::string path = folder + "/" + spriteName;
    if (EditorMode()) path += GetExtensions(folder, spriteName);
    LoadSpriteInto(path, atlasName, spriteName, imgObject, shown, std::move(cb), kUISpritePriority,
                   false);
  }
  // A sprite of a common UI atlas held by the sprite renderer's scene object `rendererObject`
  // (the renderer component is not part of this host); cb(null) on failure.
  static void LoadSprite(const std::string& atlasName, const std::string& spriteName,
                         engine::GameObject* rendererObject, const engine::Sprite* shown,
                         SpriteCallback cb) {
    if (!CheckInit()) return;
    std::string path = app::ResourcesSetting::UICommonFolder + "/" + atlasName + "/" + spriteName;
    LoadSpriteInto(path, atlasName, spriteName, rendererObject, shown, std::move(cb),
                   kSpritePriority, true);
  }
  // An icon texture without holder; cb(texture or null) in every case.
  static void LoadIcon(const std::string& name, Texture2DCallback cb) {
    if (!CheckInit()) return;
    std::string path = app::ResourcesSetting::UIIconFolder + "/" + name;
    if (EditorMode()) path += GetExtensions(app::ResourcesSetting::UIIconFolder, name);
    Manager::Instance()->template LoadAssetAsync<engine::Texture2D>(
        path,
        [path, cb](AssetLoadRequest* req) {
          auto* tex = dynamic_cast<engine::Texture2D*>(req->asset());
          if (!tex) engine::Debug::LogWarning("load icon failed." + path);
          if (cb) cb(tex);
        },
        kIconPriority);
  }

  // An object copy when the object is in a local package (or in editor mode), else the object
  // template fetched from the server data address in web group "common".
  static void LoadWebObject(const std::string& name, ObjectCallback cb) {
    if (!CheckInit()) return;
    Manager* mgr = Manager::Instance();
    if (mgr->Contains(app::ResourcesSetting::TemplateObjectFolder + "/" + name) ||
        mgr->isEditorMode) {
      LoadObject(name, std::move(cb));
      return;
    }
    LoadWebObj("common", name, std::move(cb));
  }

  // The cinema template itself (not copied).
  static void LoadCinema(const std::string& name, ObjectCallback cb) {
    if (!CheckInit()) return;
    std::string path = app::ResourcesSetting::TemplateCinemaFolder + "/" + name + TemplateExt();
    Manager::Instance()->LoadAssetAsync(
        path,
        [name, cb](AssetLoadRequest* req) {
          auto* go = dynamic_cast<engine::GameObject*>(req->asset());
          if (!go) {
            engine::Debug::LogWarning("load cinema failed." + name);
            return;
          }
          if (cb) cb(go);
        },
        &typeid(engine::GameObject), AssetLoadRequest::Priority_Common);
  }

  // Loads "Assets/Scenes/level_process/" + sceneName from its package, after the empty scene.
  static engine::Routine LoadScene(std::string sceneName) { return LoadSceneRoutine(sceneName); }

  // The Lua package `path` (lower-cased, ".bundle" appended) kept on the strong list; null with
  // the warning "load lua failed." + path.
  static engine::AssetBundle* LoadLua(const std::string& path) {
    if (!CheckInit()) return nullptr;
    AssetHandle h = Manager::Instance()->PreloadContentPackage(LuaPackagePath(path), true);
    if (!h.isValid()) {
      engine::Debug::LogWarning("load lua failed." + path);
      return nullptr;
    }
    return dynamic_cast<engine::AssetBundle*>(h.asset());
  }
  // One batch of package requests, one per non-empty name (user data "filePath" = the name);
  // when it completes, every loaded package is kept on the strong list.
  static std::unique_ptr<AssetsLoadBatch> BatchLoadLua(const std::vector<std::string>& files) {
    if (!CheckInit()) return nullptr;
    auto batch = std::make_unique<AssetsLoadBatch>();
    for (const std::string& f : files) {
      if (f.empty()) continue;
      AssetLoadRequest* req = AssetLoadRequest::Get(true);
      req->set_path(LuaPackagePath(f));
      req->set_type(&typeid(engine::AssetBundle));
      req->AttachData("filePath", f);
      batch->AddRequest(req);
    }
    batch->Start([](AssetsLoadBatch* b) {
      Manager* mgr = Manager::Instance();
      if (!mgr) return;
      for (AssetLoadRequest* r : b->GetRequests()) mgr->CacheAsset(r->assetHandle());
    });
    return batch;
  }
  // Full path of a Lua package: root + "/" + lower-cased name + ".bundle".
  static std::string LuaPackagePath(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return BundleRoot() + "/" + lower + std::string(AssetConst::BundleExtensions);
  }

  // Web mode: the asset manager loads everything asynchronously, two loads a frame, through a
  // package loader over the root URL `url` (no shader preload; scrambled downloads read through
  // EncyptMemoryStream when AppConst::BundleEncyptMode is set; packages under "scene/" never
  // enter the recent-use cache). The manager is configured at once; the loader is added to it
  // once its bundle map and manifest have been fetched. Does not touch AssetBundleMap::forceLower.
  engine::Routine InitFromWeb(std::string url) {
    return InitFromWebRoutine(engine::Handle<Derived>(static_cast<Derived*>(this)), std::move(url));
  }

  // --- Panel queue ------------------------------------------------------------------------------

  std::set<std::string> loadingUIs;
  bool isLoadingScene = false;

  static bool CheckInit() {
    if (s_ins) return true;
    engine::Debug::LogWarning("Assets not init yet.");
    return false;
  }
  static Derived* ins() { return s_ins.get(); }

  // The image extension of `name` in `folder`: ".png" when "<folder>/<name>.png" exists, else the
  // extension of the first file of the folder whose name contains `name`, else ".png".
  static std::string GetExtensions(const std::string& path, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path png = fs::path(path + "/" + name + ".png");
    if (fs::exists(png, ec)) return ".png";
    std::vector<fs::path> files;
    for (fs::directory_iterator it(png.parent_path(), ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());  // a stable answer whatever the listing order
    for (const fs::path& f : files)
      if (f.filename().string().find(name) != std::string::npos) return f.extension().string();
    return ".png";
  }
  // The first texture folder that holds "<folder>/<name>.png" on disk, or "".
  static std::string GetTextureFolder(const std::string& p_name) {
    std::error_code ec;
    for (const std::string* folder : TextureFolders())
      if (std::filesystem::exists(*folder + "/" + p_name + ".png", ec)) return *folder;
    return std::string();
  }
  // The asset path of a texture: in editor mode the file in its folder with its extension;
  // otherwise the first texture folder whose "<folder>/<name>" a package holds, or "" with the
  // warning "can not find any." + name.
  static std::string GetTextureABPath(const std::string& p_name) {
    if (EditorMode()) {
      std::string folder = GetTextureFolder(p_name);
      return folder + "/" + p_name + GetExtensions(folder, p_name);
    }
    Manager* mgr = Manager::Instance();
    for (const std::string* folder : TextureFolders()) {
      std::string path = *folder + "/" + p_name;
      if (mgr && mgr->Contains(path)) return path;
    }
    engine::Debug::LogWarning("can not find any." + p_name);
    return std::string();
  }

 protected:
  void OnInit() override {
    AssetBundleMap::forceLower = true;
    s_ins = static_cast<Derived*>(this);  // never cleared: reads null once destroyed
    Manager* mgr = Manager::Instance();
    if (!mgr) return;
    mgr->set_maxLoadCountPerFrame(5);
    mgr->isEditorMode =
        app::ResourcesSetting::LoaderType != app::ELoaderType::LoaderType_AssetBundle;
    if (mgr->isEditorMode) return;
    if (auto loader = Derived::CreateLoader(BundleRoot())) mgr->AddBundleLoader(std::move(loader));
    m_luaSource = std::make_shared<LuaPackageSource<Manager>>();
    app::LuaBundleSource::Register(m_luaSource);
  }
  void OnRelease() override {
    if (m_luaSource && app::LuaBundleSource::Get() == m_luaSource.get())
      app::LuaBundleSource::Register(nullptr);
    m_luaSource.reset();
  }

  void _LoadPanel(const std::string& name, PanelCallback cb, int priority) {
    std::string path = app::ResourcesSetting::TemplateUIFolder + "/" + name + TemplateExt();
    Manager* mgr = Manager::Instance();
    if (priority <= 0) {
      AssetHandle h = mgr->template LoadAsset<engine::GameObject>(path);
      auto* tmpl = dynamic_cast<engine::GameObject*>(h.asset());
      if (!tmpl) {
        engine::Debug::LogWarning("load panel failed." + path);
        return;
      }
      engine::Object* copy = mgr->Clone(tmpl);
      if (copy) copy->set_name(name);
      if (cb) cb(name, dynamic_cast<engine::GameObject*>(copy));
      return;
    }
    if (loadingUIs.count(name)) return;
    AssetLoadRequest* req = AssetLoadRequest::Get(false);
    req->set_path(path);
    req->set_type(&typeid(engine::GameObject));
    req->AttachData("cb", std::move(cb));
    req->AttachData("name", name);
    req->set_priority(priority);
    loadingUIs.insert(name);
    loadingQueue.Enqueue(priority, req);
    if (!loadUIProcess) loadUIProcess = this->StartCoroutine(LoadUIProcess(this));
  }

 private:
  static std::string TemplateExt() {
    // Package paths carry no template extension.
    return std::string();
  }

  static bool EditorMode() {
    Manager* mgr = Manager::Instance();
    return mgr && mgr->isEditorMode;
  }
  // The texture folders, most specific first.
  static std::vector<const std::string*> TextureFolders() {
    using RS = app::ResourcesSetting;
    return {&RS::UITextureFolder_HeroIcon,  &RS::UITextureFolder_Special,
            &RS::UITextureFolder_NoneAlpha, &RS::UITextureFolder_Alpha,
            &RS::UITextureFolder_Scene,     &RS::UITextureFolder};
  }
  // Releases the reference that `holder` keeps on the asset it showed before `now` arrived.
  static void ReleaseShown(engine::GameObject* holder, const engine::Object* shown,
                           const engine::Object* now) {
    Manager* mgr = Manager::Instance();
    if (!mgr || !holder || !shown || shown == now) return;
    mgr->RemoveAssetRef(holder, shown);
  }

  static void LoadSpriteInto(const std::string& path, const std::string& atlasName,
                             const std::string& spriteName, engine::GameObject* holder,
                             const engine::Sprite* shown, SpriteCallback cb, int priority,
                             bool callBackOnFailure) {
    engine::Handle<engine::GameObject> owner(holder);
    engine::Handle<engine::Sprite> old(const_cast<engine::Sprite*>(shown));
    Manager::Instance()->template LoadAssetAsync<engine::Sprite>(
        path, holder,
        [atlasName, spriteName, cb, owner, old, callBackOnFailure](AssetLoadRequest* req) {
          auto* sprite = dynamic_cast<engine::Sprite*>(req->asset());
          if (!sprite) {
            engine::Debug::LogWarning("load sprite failed." + atlasName + "," + spriteName);
            if (!callBackOnFailure) return;
          }
          ReleaseShown(owner.get(), old.get(), sprite);
          if (cb) cb(sprite);
        },
        priority);
  }

  // The object template at "<webDataPath>/<objName>", downloaded in web group `groupName`;
  // cb(template or null) in every case.
  static void LoadWebObj(const std::string& groupName, const std::string& objName,
                         ObjectCallback cb) {
    if (objName.empty()) return;
    AssetLoadRequest* req = AssetLoadRequest::Get(true);
    req->set_url(webDataPath + "/" + objName);
    req->set_type(&typeid(engine::GameObject));
    req->set_priority(kWebObjectPriority);
    req->AttachData("group", groupName);
    req->AddOnCompleted([cb](AssetLoadRequest* r) {
      if (cb) cb(dynamic_cast<engine::GameObject*>(r->asset()));
    });
    Manager::Instance()->StartLoad(req);
  }

  static void LoadCopy(const std::string& folder, const std::string& name,
                       const std::string& failure, ObjectCallback cb) {
    if (!CheckInit()) return;
    std::string path = folder + "/" + name + TemplateExt();
    Manager::Instance()->LoadAssetAsync(
        path,
        [name, failure, cb](AssetLoadRequest* req) {
          auto* go = dynamic_cast<engine::GameObject*>(req->asset());
          Manager* mgr = Manager::Instance();
          if (!go || !mgr) {
            engine::Debug::LogWarning(failure + name);
            return;
          }
          engine::Object* copy = mgr->Clone(go);
          if (copy) copy->set_name(name);
          if (cb) cb(dynamic_cast<engine::GameObject*>(copy));
        },
        &typeid(engine::GameObject), AssetLoadRequest::Priority_Common);
  }

  // The panel queue as steps: take a request and wait for it; check it; deactivate the template
  // and wait a frame; copy it (and wait one more frame with packages outside a scene load); hand
  // the copy over and wait a frame.
  struct PanelStep {
    enum Phase { Take, Check, Copy, Deliver } phase = Take;
    AssetLoadRequest* req = nullptr;
    engine::Handle<engine::GameObject> tmpl;
    engine::Handle<engine::GameObject> copy;
  };

  static engine::Routine LoadUIProcess(BasicAssetVelotra* self) {
    auto st = std::make_shared<PanelStep>();
    return detail::RunSteps([self, st]() -> detail::Step {
      using detail::Step;
      const bool packages =
          app::ResourcesSetting::LoaderType == app::ELoaderType::LoaderType_AssetBundle;
      switch (st->phase) {
        case PanelStep::Take: {
          if (self->loadingQueue.IsEmpty()) return {Step::NextFrame, {}};
          Manager* mgr = Manager::Instance();
          if (!mgr) return {Step::End, {}};
          st->req = self->loadingQueue.Dequeue();
          mgr->StartLoad(st->req);
          st->phase = PanelStep::Check;
          return {Step::Until, st->req->Wait().predicate};
        }
        case PanelStep::Check: {
          st->phase = PanelStep::Take;
          std::string name = st->req->template GetDataValue<std::string>("name", std::string());
          if (!self->loadingUIs.count(name)) return {Step::Again, {}};
          auto* tmpl = dynamic_cast<engine::GameObject*>(st->req->asset());
          if (!tmpl) {
            engine::Debug::LogWarning("load panel failed." + st->req->path());
            self->loadingUIs.erase(name);
            return {Step::Again, {}};
          }
          if (packages) tmpl->SetActive(false);
          st->tmpl = tmpl;
          st->phase = PanelStep::Copy;
          return {Step::NextFrame, {}};
        }
        case PanelStep::Copy: {
          Manager* mgr = Manager::Instance();
          engine::Object* copy = mgr && st->tmpl ? mgr->Clone(st->tmpl.get()) : nullptr;
          st->copy = dynamic_cast<engine::GameObject*>(copy);
          st->phase = PanelStep::Deliver;
          if (packages && !self->isLoadingScene) return {Step::NextFrame, {}};
          return {Step::Again, {}};
        }
        case PanelStep::Deliver: {
          st->phase = PanelStep::Take;
          AssetLoadRequest* req = st->req;
          std::string name = req->template GetDataValue<std::string>("name", std::string());
          engine::GameObject* go = st->copy.get();
          if (!go) {
            engine::Debug::LogWarning("instantiate panel failed." + req->path());
            self->loadingUIs.erase(name);
            return {Step::Again, {}};
          }
          PanelCallback cb = req->template GetDataValue<PanelCallback>("cb", PanelCallback());
          go->set_name(name);
          self->loadingUIs.erase(name);
          AssetLoadRequest::Free(req);
          if (cb) cb(name, go);
          return {Step::NextFrame, {}};
        }
      }
      return {Step::End, {}};
    });
  }

  // The web-mode package loader, before its initialisation.
  static std::unique_ptr<typename Manager::LoaderType> CreateWebLoader() {
    auto loader = std::make_unique<typename Manager::LoaderType>();
    loader->fastAsyncLoadAbCountPerFrame = 0;
    loader->preloadShader = false;
    if (app::AppConst::BundleEncyptMode) {
      loader->encyptMemoryStreamCtor = [](std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
        return std::shared_ptr<engine::Stream>(
            std::make_shared<EncyptMemoryStream>(std::move(bytes)));
      };
    }
    loader->checkCache = [](const std::string& abPath) { return abPath.rfind("scene/", 0) != 0; };
    return loader;
  }

  // Written without co_await: the header's coroutines are built out of the routines of
  // assets/asset_routines.h. The manager is configured when the routine is made.
  static engine::Routine InitFromWebRoutine(engine::Handle<Derived> self, std::string url) {
    auto none = [] { return detail::RunSteps([] { return detail::Step{detail::Step::End, {}}; }); };
    if (!self) return none();
    s_ins = self;
    Manager* mgr = Manager::Instance();
    if (!mgr) return none();
    Manager::set_forceMode(ForceMode::ForceAsync);
    mgr->isEditorMode =
        app::ResourcesSetting::LoaderType != app::ELoaderType::LoaderType_AssetBundle;
    mgr->set_maxLoadCountPerFrame(2);
    if (mgr->isEditorMode) return none();
    auto loader =
        std::make_shared<std::unique_ptr<typename Manager::LoaderType>>(CreateWebLoader());
    engine::Routine init = (*loader)->InitFromWeb(std::move(url), kWebLruSize);
    return detail::RunThen(std::move(init), [loader] {
      if (Manager* live = Manager::Instance()) live->AddBundleLoader(std::move(*loader));
    });
  }

  static engine::Routine LoadSceneRoutine(std::string sceneName) {
    Derived* self = CheckInit() ? s_ins.get() : nullptr;
    Manager* mgr = self ? Manager::Instance() : nullptr;
    if (!mgr) return detail::RunSteps([] { return detail::Step{detail::Step::End, {}}; });
    self->isLoadingScene = true;
    engine::Routine load =
        mgr->LoadScene("Assets/Scenes/level_process/" + sceneName, "empty", false);
    return detail::RunThen(std::move(load), [] {
      if (Derived* live = s_ins.get()) live->isLoadingScene = false;
    });
  }

  static inline engine::Handle<Derived> s_ins;
  PriorityQueue<AssetLoadRequest*> loadingQueue;
  engine::Coroutine* loadUIProcess = nullptr;
  std::shared_ptr<app::ILuaBundleSource> m_luaSource;
};

}  // namespace assets
