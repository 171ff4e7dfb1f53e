#include "assets/asset_velotra.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "app/app_const.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "assets/asset_bundle_map.h"
#include "assets/encypt_bundle_stream.h"
#include "assets/loose_file_loader.h"
#include "assets/lua_package_source.h"
#include "assets/scene_res_mgr.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/package_format.h"
#include "engine/seam.h"

namespace assets {

namespace {

engine::Routine Nothing() { co_return; }

// Runs the web loader's initialisation, then registers the loader with the live manager.
engine::Routine AddLoaderOnceReady(std::unique_ptr<AbLoader> loader, engine::Routine init) {
  co_await std::move(init);
  if (AssetManager* live = AssetManager::Instance()) live->AddBundleLoader(std::move(loader));
}

// Runs the scene load, then ends the facade's scene-load state.
engine::Routine EndSceneLoadAfter(engine::Routine load) {
  co_await std::move(load);
  if (AssetVelotra* live = AssetVelotra::ins()) live->isLoadingScene = false;
}

}  // namespace

std::string AssetVelotra::BundleRoot() {
  return app::ResourcesPath::localBundlePath() + std::string(STR_ASSET_BUNDLE);
}

std::unique_ptr<AbLoader> AssetVelotra::CreateLoader(const std::string& root) {
  auto loader = std::make_unique<AbLoader>();
  loader->preloadShader = true;
  loader->fastAsyncLoadAbCountPerFrame = 0;
  if (app::AppConst::BundleEncyptMode) {
    loader->encyptFileStreamCtor = [](const std::string& path) {
      return std::make_shared<EncyptBundleStream>(path);
    };
  }
  loader->Init(root, kLruSize);
  return loader;
}

void AssetVelotra::SetLoaderFactoryForTesting(LoaderFactory factory) {
  s_loaderFactory = std::move(factory);
}

// --- Loaders ----------------------------------------------------------------------------------

void AssetVelotra::LoadPanel(const std::string& name, PanelCallback cb, int priority) {
  if (!CheckInit()) return;
  s_ins.get()->_LoadPanel(name, std::move(cb), priority);
}

void AssetVelotra::LoadParticle(const std::string& name, ObjectCallback cb) {
  LoadCopy(app::ResourcesSetting::TemplateFxFolder, name, "load particle failed.", std::move(cb));
}

void AssetVelotra::LoadSpine(const std::string& name, ObjectCallback cb) {
  LoadCopy(app::ResourcesSetting::TemplateSpineFolder, name, "load spine failed.", std::move(cb));
}

void AssetVelotra::LoadObject(const std::string& name, ObjectCallback cb) {
  LoadCopy(app::ResourcesSetting::TemplateObjectFolder, name, "load object failed.", std::move(cb));
}

void AssetVelotra::LoadUIParticle(const std::string& name, engine::GameObject* loadGo,
                                  ObjectCallback cb) {
  if (!CheckInit()) return;
  std::string path = app::ResourcesSetting::UIParticleFolder + "/" + name + TemplateExt();
  AssetManager::Instance()->LoadAssetAsync<engine::GameObject>(
      path, loadGo,
      [name, cb](AssetLoadRequest* req) {
        auto* go = dynamic_cast<engine::GameObject*>(req->asset());
        if (!go) engine::Debug::LogWarning("load ui particle failed." + name);
        if (cb) cb(go);
      },
      kUIParticlePriority);
}

void AssetVelotra::LoadUITexture(const std::string& name, engine::GameObject* imgObject,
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
  AssetManager::Instance()->LoadAssetAsync<engine::Texture2D>(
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

void AssetVelotra::LoadTexture(const std::string& name, engine::GameObject* obj,
                               TextureCallback cb) {
  if (!CheckInit()) return;
  AssetManager::Instance()->LoadAsync(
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

void AssetVelotra::LoadUISprite(const std::string& atlasName, const std::string& spriteName,
                                engine::GameObject* imgObject, const engine::Sprite* shown,
                                SpriteCallback cb) {
  if (!CheckInit()) return;
  std::string folder = app::ResourcesSetting::UICommonFolder + "/" + atlasName;
  std::string path = folder + "/" + spriteName;
  if (EditorMode()) path += GetExtensions(folder, spriteName);
  LoadSpriteInto(path, atlasName, spriteName, imgObject, shown, std::move(cb), kUISpritePriority,
                 false);
}

void AssetVelotra::LoadSprite(const std::string& atlasName, const std::string& spriteName,
                              engine::GameObject* rendererObject, const engine::Sprite* shown,
                              SpriteCallback cb) {
  if (!CheckInit()) return;
  std::string path = app::ResourcesSetting::UICommonFolder + "/" + atlasName + "/" + spriteName;
  LoadSpriteInto(path, atlasName, spriteName, rendererObject, shown, std::move(cb), kSpritePriority,
                 true);
}

void AssetVelotra::LoadIcon(const std::string& name, Texture2DCallback cb) {
  if (!CheckInit()) return;
  std::string path = app::ResourcesSetting::UIIconFolder + "/" + name;
  if (EditorMode()) path += GetExtensions(app::ResourcesSetting::UIIconFolder, name);
  AssetManager::Instance()->LoadAssetAsync<engine::Texture2D>(
      path,
      [path, cb](AssetLoadRequest* req) {
        auto* tex = dynamic_cast<engine::Texture2D*>(req->asset());
        if (!tex) engine::Debug::LogWarning("load icon failed." + path);
        if (cb) cb(tex);
      },
      kIconPriority);
}

void AssetVelotra::LoadWebObject(const std::string& name, ObjectCallback cb) {
  if (!CheckInit()) return;
  AssetManager* mgr = AssetManager::Instance();
  if (mgr->Contains(app::ResourcesSetting::TemplateObjectFolder + "/" + name) ||
      mgr->isEditorMode) {
    LoadObject(name, std::move(cb));
    return;
  }
  LoadWebObj("common", name, std::move(cb));
}

void AssetVelotra::LoadCinema(const std::string& name, ObjectCallback cb) {
  if (!CheckInit()) return;
  std::string path = app::ResourcesSetting::TemplateCinemaFolder + "/" + name + TemplateExt();
  AssetManager::Instance()->LoadAssetAsync(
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

engine::Routine AssetVelotra::LoadScene(std::string sceneName) {
  AssetVelotra* self = CheckInit() ? s_ins.get() : nullptr;
  AssetManager* mgr = self ? AssetManager::Instance() : nullptr;
  if (!mgr) return Nothing();
  // Set at once: panels made meanwhile skip their extra frame.
  self->isLoadingScene = true;
  return EndSceneLoadAfter(
      mgr->LoadScene("Assets/Scenes/level_process/" + sceneName, "empty", false));
}

engine::AssetBundle* AssetVelotra::LoadLua(const std::string& path) {
  if (!CheckInit()) return nullptr;
  AssetHandle h = AssetManager::Instance()->PreloadContentPackage(LuaPackagePath(path), true);
  if (!h.isValid()) {
    engine::Debug::LogWarning("load lua failed." + path);
    return nullptr;
  }
  return dynamic_cast<engine::AssetBundle*>(h.asset());
}

std::unique_ptr<AssetsLoadBatch> AssetVelotra::BatchLoadLua(const std::vector<std::string>& files) {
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
    AssetManager* mgr = AssetManager::Instance();
    if (!mgr) return;
    for (AssetLoadRequest* r : b->GetRequests()) mgr->CacheAsset(r->assetHandle());
  });
  return batch;
}

std::string AssetVelotra::AuthoringRoot() { return engine::Application::dataPath() + "/.."; }

std::string AssetVelotra::LuaPackagePath(const std::string& path) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return BundleRoot() + "/" + lower + std::string(AssetConst::BundleExtensions);
}

engine::Routine AssetVelotra::InitFromWeb(std::string url) {
  // The manager is configured when the routine is made; the loader is added when it ends.
  s_ins = this;
  AssetManager* mgr = AssetManager::Instance();
  if (!mgr) return Nothing();
  AssetManager::set_forceMode(ForceMode::ForceAsync);
  mgr->isEditorMode = app::ResourcesSetting::LoaderType != app::ELoaderType::LoaderType_AssetBundle;
  mgr->set_maxLoadCountPerFrame(2);
  if (mgr->isEditorMode) {
    mgr->SetEditorLoader(std::make_unique<LooseFileLoader>(AuthoringRoot()));
    return Nothing();
  }
  std::unique_ptr<AbLoader> loader = CreateWebLoader();
  engine::Routine init = loader->InitFromWeb(std::move(url), kWebLruSize);
  return AddLoaderOnceReady(std::move(loader), std::move(init));
}

// --- Panel queue and paths --------------------------------------------------------------------

bool AssetVelotra::CheckInit() {
  if (s_ins) return true;
  engine::Debug::LogWarning("Assets not init yet.");
  return false;
}

std::string AssetVelotra::GetExtensions(const std::string& path, const std::string& name) {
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

std::string AssetVelotra::GetTextureFolder(const std::string& p_name) {
  std::error_code ec;
  for (const std::string* folder : TextureFolders())
    if (std::filesystem::exists(*folder + "/" + p_name + ".png", ec)) return *folder;
  return std::string();
}

std::string AssetVelotra::GetTextureABPath(const std::string& p_name) {
  if (EditorMode()) {
    std::string folder = GetTextureFolder(p_name);
    return folder + "/" + p_name + GetExtensions(folder, p_name);
  }
  AssetManager* mgr = AssetManager::Instance();
  for (const std::string* folder : TextureFolders()) {
    std::string path = *folder + "/" + p_name;
    if (mgr && mgr->Contains(path)) return path;
  }
  engine::Debug::LogWarning("can not find any." + p_name);
  return std::string();
}

void AssetVelotra::OnInit() {
  AssetBundleMap::forceLower = true;
  s_ins = this;  // never cleared: reads null once destroyed
  AssetManager* mgr = AssetManager::Instance();
  if (!mgr) return;
  mgr->set_maxLoadCountPerFrame(5);
  mgr->isEditorMode = app::ResourcesSetting::LoaderType != app::ELoaderType::LoaderType_AssetBundle;
  if (mgr->isEditorMode) {
    // No package loader: the assets are the authoring folder's loose files.
    mgr->SetEditorLoader(std::make_unique<LooseFileLoader>(AuthoringRoot()));
    return;
  }
  std::unique_ptr<IPackageLoader> loader;
  try {
    loader = s_loaderFactory ? s_loaderFactory(BundleRoot()) : CreateLoader(BundleRoot());
  } catch (const std::system_error& e) {
    // No content packages installed (the bundle map cannot be read): the host runs on without a
    // package loader, as with the scripts read from the search paths; the asset loads fail then.
    engine::Debug::LogWarning(std::string("AssetVelotra: no content packages: ") + e.what());
  }
  if (loader) mgr->AddBundleLoader(std::move(loader));
  m_luaSource = std::make_shared<LuaPackageSource>();
  app::LuaBundleSource::Register(m_luaSource);
}

void AssetVelotra::OnRelease() {
  // The scene resources load through the facade and go with it (created only by a scene load
  // from content packages, after the other resource managers).
  if (!SceneResMgr::IsReleased() && SceneResMgr::HasInstance()) SceneResMgr::Instance()->Release();
  if (m_luaSource && app::LuaBundleSource::Get() == m_luaSource.get())
    app::LuaBundleSource::Register(nullptr);
  m_luaSource.reset();
}

void AssetVelotra::_LoadPanel(const std::string& name, PanelCallback cb, int priority) {
  std::string path = app::ResourcesSetting::TemplateUIFolder + "/" + name + TemplateExt();
  AssetManager* mgr = AssetManager::Instance();
  if (priority <= 0) {
    AssetHandle h = mgr->LoadAsset<engine::GameObject>(path);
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
  if (!loadUIProcess) loadUIProcess = StartCoroutine(LoadUIProcess());
}

// --- Internals --------------------------------------------------------------------------------

std::string AssetVelotra::TemplateExt() {
  // Package paths carry no template extension; the authoring folder's files do.
  return EditorMode() ? std::string(engine::package::kTemplateFileExtension) : std::string();
}

bool AssetVelotra::EditorMode() {
  AssetManager* mgr = AssetManager::Instance();
  return mgr && mgr->isEditorMode;
}

std::vector<const std::string*> AssetVelotra::TextureFolders() {
  using RS = app::ResourcesSetting;
  return {&RS::UITextureFolder_HeroIcon,  &RS::UITextureFolder_Special,
          &RS::UITextureFolder_NoneAlpha, &RS::UITextureFolder_Alpha,
          &RS::UITextureFolder_Scene,     &RS::UITextureFolder};
}

void AssetVelotra::ReleaseShown(engine::GameObject* holder, const engine::Object* shown,
                                const engine::Object* now) {
  AssetManager* mgr = AssetManager::Instance();
  if (!mgr || !holder || !shown || shown == now) return;
  mgr->RemoveAssetRef(holder, shown);
}

void AssetVelotra::LoadSpriteInto(const std::string& path, const std::string& atlasName,
                                  const std::string& spriteName, engine::GameObject* holder,
                                  const engine::Sprite* shown, SpriteCallback cb, int priority,
                                  bool callBackOnFailure) {
  engine::Handle<engine::GameObject> owner(holder);
  engine::Handle<engine::Sprite> old(const_cast<engine::Sprite*>(shown));
  AssetManager::Instance()->LoadAssetAsync<engine::Sprite>(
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

void AssetVelotra::LoadWebObj(const std::string& groupName, const std::string& objName,
                              ObjectCallback cb) {
  if (objName.empty()) return;
  std::shared_ptr<engine::WebRequest> request(engine::WebRequest::Get(webDataPath + "/" + objName));
  AssetManager::Instance()->LoadFromWeb(
      groupName, std::move(request), nullptr,
      [cb](AssetLoadRequest* r) {
        if (cb) cb(dynamic_cast<engine::GameObject*>(r->asset()));
      },
      kWebObjectPriority);
}

void AssetVelotra::LoadCopy(const std::string& folder, const std::string& name,
                            const std::string& failure, ObjectCallback cb) {
  if (!CheckInit()) return;
  std::string path = folder + "/" + name + TemplateExt();
  AssetManager::Instance()->LoadAssetAsync(
      path,
      [name, failure, cb](AssetLoadRequest* req) {
        auto* go = dynamic_cast<engine::GameObject*>(req->asset());
        AssetManager* mgr = AssetManager::Instance();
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

engine::Routine AssetVelotra::LoadUIProcess() {
  auto packages = [] {
    return app::ResourcesSetting::LoaderType == app::ELoaderType::LoaderType_AssetBundle;
  };
  for (;;) {
    if (loadingQueue.IsEmpty()) {
      co_await engine::NextFrame{};
      continue;
    }
    AssetManager* mgr = AssetManager::Instance();
    if (!mgr) co_return;
    AssetLoadRequest* req = loadingQueue.Dequeue();
    mgr->StartLoad(req);
    co_await req->Wait();

    std::string name = req->GetDataValue<std::string>("name", std::string());
    if (!loadingUIs.count(name)) continue;  // cancelled
    auto* loaded = dynamic_cast<engine::GameObject*>(req->asset());
    if (!loaded) {
      engine::Debug::LogWarning("load panel failed." + req->path());
      loadingUIs.erase(name);
      continue;
    }
    if (packages()) loaded->SetActive(false);
    engine::Handle<engine::GameObject> tmpl(loaded);
    co_await engine::NextFrame{};

    mgr = AssetManager::Instance();
    engine::Object* made = mgr && tmpl ? mgr->Clone(tmpl.get()) : nullptr;
    engine::Handle<engine::GameObject> copy(dynamic_cast<engine::GameObject*>(made));
    if (packages() && !isLoadingScene) co_await engine::NextFrame{};

    name = req->GetDataValue<std::string>("name", std::string());
    engine::GameObject* go = copy.get();
    if (!go) {
      engine::Debug::LogWarning("instantiate panel failed." + req->path());
      loadingUIs.erase(name);
      continue;
    }
    PanelCallback cb = req->GetDataValue<PanelCallback>("cb", PanelCallback());
    go->set_name(name);
    loadingUIs.erase(name);
    AssetLoadRequest::Free(req);
    if (cb) cb(name, go);
    co_await engine::NextFrame{};
  }
}

std::unique_ptr<AbLoader> AssetVelotra::CreateWebLoader() {
  auto loader = std::make_unique<AbLoader>();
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

// --- Records ----------------------------------------------------------------------------------

std::string ResPath::CDNBundlePath() { return app::ResourcesSetting::BundleFolder() + "/cdn"; }

const std::string& ResPath::localCdnPath() {
  if (mLocalCdnPath.empty())
    mLocalCdnPath = app::ResourcesPath::localBundlePath() + "AssetBundle/cdn/";
  return mLocalCdnPath;
}

}  // namespace assets

namespace assets {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"assets.AssetVelotra loader factory",
                                         engine::ResetLayer::Assets,
                                         [] { AssetVelotra::SetLoaderFactoryForTesting(nullptr); }};

}  // namespace
}  // namespace assets
