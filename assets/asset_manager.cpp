#include "assets/asset_manager.h"

#include <stdexcept>
#include <utility>

#include "assets/asset_ref_helper.h"
#include "engine/asset_bundle.h"
#include "engine/async_operation.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/texture.h"

namespace assets {

namespace {

AssetType KindOf(const AssetLoadRequest* req) {
  return req->type() && *req->type() == typeid(engine::AssetBundle) ? AssetType::Package
                                                                    : AssetType::Asset;
}

// Requests are joined only when they want the same path as the same type: a texture and a
// sprite of one path are two loads.
std::string LoadingKey(const std::string& path, const std::type_info* type) {
  std::string key = path;
  key.push_back('\0');
  if (type) key += type->name();
  return key;
}

// Completes the request with what its path's handle has already loaded; false when nothing.
bool CompleteIfLoaded(LoadHandle& h, AssetLoadRequest* req) {
  AssetHandle loaded;
  if (!h.TryGetLoaded(loaded)) return false;
  req->set_assetHandle(std::move(loaded));
  req->Complete();
  return true;
}

}  // namespace

AssetManager::~AssetManager() {
  if (AssetRequestHost::Current() == this) AssetRequestHost::SetCurrent(nullptr);
}

// --- Registration ---------------------------------------------------------------------------

IPackageLoader* AssetManager::AddBundleLoader(std::unique_ptr<IPackageLoader> abLoader) {
  if (!abLoader) return nullptr;
  for (IPackageLoader* l : bundleLoaders) {
    if (l->rootPath() == abLoader->rootPath()) {
      engine::Debug::LogError("already has bundle root:" + abLoader->rootPath());
      return nullptr;
    }
  }
  IPackageLoader* loader = abLoader.get();
  m_ownedLoaders.push_back(std::move(abLoader));
  bundleLoaders.push_back(loader);
  StartCoroutine(loader->AutoClear());
  StartCoroutine(loader->ProcessAsyncLoadAb());
  if (!isEditorMode && loader->PreloadsShaders()) {
    for (const AssetHandle& h : loader->LoadAllShaders()) CacheAsset(h);
    OnShaderLoaded.Invoke(loader);
  }
  return loader;
}

IPackageLoader* AssetManager::SetEditorLoader(std::unique_ptr<IPackageLoader> loader) {
  if (m_editorLoader) m_editorLoader->Release();
  m_editorLoader = std::move(loader);
  if (m_editorLoader) StartCoroutine(m_editorLoader->ProcessAsyncLoadAb());
  return m_editorLoader.get();
}

bool AssetManager::Contains(const std::string& assetPath) const {
  for (IPackageLoader* l : bundleLoaders)
    if (l->ContainAsset(assetPath)) return true;
  return isEditorMode && m_editorLoader && m_editorLoader->ContainAsset(assetPath);
}

// --- Loading --------------------------------------------------------------------------------

AssetHandle AssetManager::LoadAsset(const std::string& path, const std::type_info* type,
                                    engine::GameObject* autoRefObject) {
  if (path.empty()) {
    engine::Debug::LogError("empty path.");
    return AssetHandle::invalid;
  }
  LoadHandle& h = ResolvePath(path, AssetType::Asset);
  AssetHandle handle = h.LoadNow(type);
  if (handle.isValid()) {
    RecordAsset(handle);
    if (autoRefObject) AddAssetRefToObject(autoRefObject, handle.assetRef());
  }
  return handle;
}

AssetLoadRequest* AssetManager::LoadAsync(const std::string& path,
                                          engine::GameObject* autoRefObject,
                                          AssetLoadRequest::OnCompleted cb,
                                          const std::type_info* type, int priority) {
  if (path.empty()) {
    engine::Debug::LogError("empty path.");
    return nullptr;
  }
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  req->set_path(path);
  req->set_type(type);
  req->AddOnCompleted(std::move(cb));
  req->set_autoRefObject(autoRefObject);
  req->set_priority(priority);
  StartLoad(req);
  return req;
}

void AssetManager::StartLoad(AssetLoadRequest* req) {
  if (!req) return;
  if (s_forceMode == ForceMode::ForceSync || req->priority() <= AssetLoadRequest::Priority_Sync) {
    LoadSync(req);
    return;
  }
  if (!m_processStarted) {
    m_processStarted = true;
    loadProcessRoutine = StartCoroutine(AssetLoadProcess());
    StartCoroutine(AutoClearInvalidAssetRef());
  }
  requestQueue.Enqueue(req->priority(), req);
}

// --- Web groups -------------------------------------------------------------------------------

void AssetManager::AddWebLoader(const std::string& groupName, int cacheSize) {
  if (webLoaders.count(groupName) != 0) {
    engine::Debug::LogError("already has group name:" + groupName);
    return;
  }
  auto web = std::make_unique<WebLoader>();
  web->Init(cacheSize);
  WebLoader* raw = web.get();
  webLoaders.emplace(groupName, std::move(web));
  StartCoroutine(raw->AutoUnloadUnused());
}

WebLoader* AssetManager::GetWebLoader(const std::string& groupName) const {
  auto it = webLoaders.find(groupName);
  return it == webLoaders.end() ? nullptr : it->second.get();
}

AssetLoadRequest* AssetManager::LoadWebTexture(const std::string& group, const std::string& url,
                                               engine::GameObject* autoRefObject,
                                               AssetLoadRequest::OnCompleted cb, int priority) {
  if (priority <= AssetLoadRequest::Priority_Fast)
    throw std::invalid_argument("Load From web not support sync mode." + url);
  if (!GetWebLoader(group)) AddWebLoader(group, 5);
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  req->set_url(url);
  req->set_autoRefObject(autoRefObject);
  req->set_priority(priority);
  req->set_type(&typeid(engine::Texture2D));
  req->AddOnCompleted(std::move(cb));
  req->AttachData(WebLoader::kWebGroupKey, group);
  StartLoad(req);
  return req;
}

AssetLoadRequest* AssetManager::LoadFromWeb(const std::string& group,
                                            WebLoader::WebRequestPtr webReq,
                                            engine::GameObject* autoRefObject,
                                            AssetLoadRequest::OnCompleted cb, int priority) {
  const std::string url = webReq ? webReq->url() : std::string();
  if (priority <= AssetLoadRequest::Priority_Fast)
    throw std::invalid_argument("Load From web not support sync mode." + url);
  if (!GetWebLoader(group)) AddWebLoader(group, 5);
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  req->set_url(url);
  req->set_autoRefObject(autoRefObject);
  req->set_priority(priority);
  req->AddOnCompleted(std::move(cb));
  req->AttachData(WebLoader::kWebReqKey, std::move(webReq));
  req->AttachData(WebLoader::kWebGroupKey, group);
  StartLoad(req);
  return req;
}

// --- Host seam for requests -----------------------------------------------------------------

void AssetManager::QueueFree(AssetLoadRequest* req) {
  if (!req) return;
  requestsToFree.push_back(req);
  if (!m_freeStarted) {
    m_freeStarted = true;
    freeRoutine = StartCoroutine(AutoFreeLoadRequets());
  }
}

void AssetManager::RecordAsset(const AssetHandle& handle) {
  if (!handle.isValid()) return;
  assetRefs[handle.asset()->GetInstanceID()] = handle.assetRef();
}

// --- Copies and references ------------------------------------------------------------------

AssetRefPtr AssetManager::GetAssetRef(const engine::Object* asset) {
  if (!asset || !asset->IsAlive()) return nullptr;
  auto it = assetRefs.find(asset->GetInstanceID());
  if (it == assetRefs.end()) return nullptr;
  if (!it->second || !it->second->valid()) {
    assetRefs.erase(it);
    return nullptr;
  }
  return it->second;
}

engine::Object* AssetManager::Clone(engine::Object* asset, engine::GameObject* autoRefObject) {
  if (!asset || !asset->IsAlive()) return nullptr;
  AssetRefPtr ref = GetAssetRef(asset);
  if (!ref) {
    engine::Debug::LogWarning(
        "AssetManager.Clone error. " + asset->name() +
        " is not an asset of the asset manager; copy it with Object.Instantiate instead");
    return engine::Object::Instantiate(asset);
  }
  engine::Object* copy = engine::Object::Instantiate(asset);
  if (!copy) return nullptr;
  if (autoRefObject) {
    AddAssetRefToObject(autoRefObject, ref);
  } else if (auto* go = dynamic_cast<engine::GameObject*>(copy)) {
    go->AddComponent<AssetRefHelper>()->RefAsset(ref);
  } else {
    AssetRefPtr own = cloneRefManager.GetOrCreateRef(copy);
    own->linkRef = ref;
    own->Ref();
  }
  return copy;
}

engine::Object* AssetManager::CloneStatic(engine::Object* asset) {
  AssetManager* self = Instance();
  return self ? self->Clone(asset) : nullptr;
}

engine::GameObject* AssetManager::LoadObjectClone(const std::string& path) {
  AssetHandle h = LoadAsset<engine::GameObject>(path);
  if (!h.isValid() || !h.asset()) return nullptr;
  return dynamic_cast<engine::GameObject*>(Clone(h.asset()));
}

void AssetManager::DestoryClone(engine::Object* asset) {
  if (!asset || !asset->IsAlive()) {
    engine::Debug::LogWarning("AssetManager.DestoryClone asset is null");
    return;
  }
  if (dynamic_cast<engine::GameObject*>(asset)) {
    engine::Object::DestroyImmediate(asset);
    return;
  }
  AssetRefPtr own = cloneRefManager.GetRef(asset);
  if (own && own->HasRef()) {
    own->UnRef();
  } else {
    engine::Debug::LogWarning("AssetManager.DestoryClone GetAssetRef faild." + asset->name());
  }
  cloneRefManager.DestroyRef(asset);
  engine::Object::DestroyImmediate(asset);
}

void AssetManager::AddAssetRefToObject(engine::GameObject* go, const AssetRefPtr& ref) {
  if (!go || !go->IsAlive() || !ref) return;
  AssetRefHelper* helper = go->GetComponent<AssetRefHelper>();
  if (!helper) helper = go->AddComponent<AssetRefHelper>();
  helper->RefAsset(ref);
}

void AssetManager::AddAssetRefToObject(engine::GameObject* go, const engine::Object* asset) {
  if (AssetRefPtr ref = GetAssetRef(asset)) AddAssetRefToObject(go, ref);
}

void AssetManager::RemoveAssetRef(engine::GameObject* go, const engine::Object* asset) {
  AssetRefPtr ref = GetAssetRef(asset);
  if (!ref || !go || !go->IsAlive()) return;
  AssetRefHelper* helper = go->GetComponent<AssetRefHelper>();
  if (helper && helper->refList()) helper->refList()->RemoveRef(ref);
}

void AssetManager::ReplaceObjectAssetRef(engine::GameObject* go, const engine::Object* newAsset,
                                         const engine::Object* oldAsset) {
  if (newAsset == oldAsset || !go) return;
  AddAssetRefToObject(go, newAsset);
  AssetRefHelper* helper = go->IsAlive() ? go->GetComponent<AssetRefHelper>() : nullptr;
  if (helper && helper->refList()) {
    if (AssetRefPtr old = GetAssetRef(oldAsset)) helper->refList()->RemoveRef(old);
  }
}

// --- Caches ---------------------------------------------------------------------------------

void AssetManager::CacheAsset(const AssetHandle& handle) {
  if (handle.isValid()) strongRefs.AddRef(handle.assetRef());
}
void AssetManager::ReleaseCache(const AssetHandle& handle) {
  if (handle.assetRef()) strongRefs.RemoveRef(handle.assetRef());
}
void AssetManager::WeakCache(const AssetHandle& handle) {
  if (handle.isValid()) weakRefs.AddRef(handle.assetRef());
}
void AssetManager::ReleaseWeakCache(const AssetHandle& handle) {
  if (handle.assetRef()) weakRefs.RemoveRef(handle.assetRef());
}

// --- Packages, unloading, scenes ------------------------------------------------------------

AssetHandle AssetManager::LoadContentPackage(const std::string& fullAbPath) {
  return ResolvePath(fullAbPath, AssetType::Package).LoadNow(nullptr);
}

AssetHandle AssetManager::PreloadContentPackage(const std::string& fullAbPath, bool isCache) {
  AssetHandle h = LoadContentPackage(fullAbPath);
  if (h.isValid()) {
    if (isCache)
      CacheAsset(h);
    else
      WeakCache(h);
  }
  return h;
}

void AssetManager::UnloadUnused(bool clearAll) {
  if (clearAll)
    for (auto& [name, web] : webLoaders) web->UnloadUnused(true);
  for (IPackageLoader* l : bundleLoaders) {
    if (clearAll) {
      l->UnloadUnusedTotal();
    } else {
      l->UnloadUnused(-1, -1);
      l->UnloadUnused(-1, -1);
    }
  }
  if (m_editorLoader) m_editorLoader->UnloadUnusedTotal();
}

engine::Routine AssetManager::LoadScene(std::string scenePath, std::string emptySceneName,
                                        bool clearUnused) {
  weakRefs.ClearRef();
  if (!emptySceneName.empty()) {
    engine::AsyncOperation* op =
        engine::SceneManager::LoadSceneAsync(emptySceneName, engine::LoadSceneMode::Single);
    if (op) co_await *op;
  }
  UnloadUnused(clearUnused);
  co_await engine::NextFrame{};
  co_await ResolvePath(scenePath, AssetType::Asset).LoadScene(engine::LoadSceneMode::Single);
}

bool AssetManager::IsLoading(const std::string& path, const std::type_info* type) const {
  return loadingRequests.count(LoadingKey(path, type)) != 0;
}

void AssetManager::OnInit() { AssetRequestHost::SetCurrent(this); }

void AssetManager::OnRelease() {
  loadHandles.clear();
  for (IPackageLoader* l : bundleLoaders) l->Release();
  bundleLoaders.clear();
  if (m_editorLoader) m_editorLoader->Release();
  cloneRefManager.ClearRefs();
  if (AssetRequestHost::Current() == this) AssetRequestHost::SetCurrent(nullptr);
}

// --- Internals ------------------------------------------------------------------------------

LoadHandle& AssetManager::ResolvePath(const std::string& path, AssetType kind) {
  if (auto it = loadHandles.find(path); it != loadHandles.end()) return *it->second;
  for (IPackageLoader* l : bundleLoaders) {
    if (kind == AssetType::Package) {
      const std::string& root = l->rootPath();
      if (root.empty() || path.compare(0, root.size(), root) != 0) continue;
      std::string abPath = path.substr(root.size());
      std::size_t start = abPath.find_first_not_of("/\\");
      abPath = start == std::string::npos ? std::string() : abPath.substr(start);
      auto h = std::make_unique<AbHandle>(l, std::move(abPath), std::string());
      return *loadHandles.emplace(path, std::move(h)).first->second;
    }
    std::string abPath, assetName;
    if (l->GetAbPath(path, abPath, assetName)) {
      auto h = std::make_unique<AbHandle>(l, std::move(abPath), std::move(assetName));
      return *loadHandles.emplace(path, std::move(h)).first->second;
    }
  }
  if (isEditorMode && m_editorLoader) {
    std::string abPath, assetName;
    if (m_editorLoader->GetAbPath(path, abPath, assetName)) {
      auto h =
          std::make_unique<AbHandle>(m_editorLoader.get(), std::move(abPath), std::move(assetName));
      return *loadHandles.emplace(path, std::move(h)).first->second;
    }
  }
  engine::Debug::LogError("path not valid:" + path);
  return m_invalidHandle;
}

bool AssetManager::LoadSync(AssetLoadRequest* req) {
  LoadHandle& h = ResolvePath(req->path(), KindOf(req));
  if (CompleteIfLoaded(h, req)) return false;
  AssetHandle handle = h.LoadNow(req->type());
  bool valid = handle.isValid();
  req->set_assetHandle(std::move(handle));
  req->Complete();
  return valid;
}

bool AssetManager::BeginAsyncLoad(AssetLoadRequest* req) {
  if (req->isUrl()) {
    const std::string group = req->GetDataValue<std::string>(WebLoader::kWebGroupKey, {});
    if (WebLoader* web = GetWebLoader(group)) {
      web->Load(req);
      return true;
    }
    req->set_assetHandle(AssetHandle::invalid);
    req->Complete();
    return false;
  }
  LoadHandle& h = ResolvePath(req->path(), KindOf(req));
  if (CompleteIfLoaded(h, req)) return false;
  return h.BeginLoad(req);
}

void AssetManager::ServeOne(AssetLoadRequest* req, int& counter) {
  if (req->priority() < AssetLoadRequest::Priority_Fast && s_forceMode != ForceMode::ForceAsync) {
    if (LoadSync(req)) ++counter;
    return;
  }
  std::string key = LoadingKey(req->path(), req->type());
  if (auto it = loadingRequests.find(key); it != loadingRequests.end()) {
    it->second->AddOnCompleted([req](AssetLoadRequest* inFlight) {
      req->set_assetHandle(inFlight->assetHandle());
      // A joined web request gets the response bytes too when no object was made of them.
      if (const std::any* bytes = inFlight->GetData(WebLoader::kWebBytesKey))
        req->AttachData(WebLoader::kWebBytesKey, *bytes);
      req->Complete();
    });
    return;
  }
  req->AddOnCompleted([this, key](AssetLoadRequest* done) {
    auto it = loadingRequests.find(key);
    if (it != loadingRequests.end() && it->second == done) loadingRequests.erase(it);
  });
  loadingRequests.emplace(key, req);
  if (BeginAsyncLoad(req)) ++counter;
}

engine::Routine AssetManager::AssetLoadProcess() {
  int counter = 0;
  for (;;) {
    while (!requestQueue.IsEmpty()) {
      if (counter > m_maxLoadCountPerFrame) {
        counter = 0;
        co_await engine::NextFrame{};
        continue;
      }
      ServeOne(requestQueue.Dequeue(), counter);
    }
    co_await engine::NextFrame{};
    counter = 0;
  }
}

engine::Routine AssetManager::AutoClearInvalidAssetRef() {
  for (;;) {
    for (auto it = assetRefs.begin(); it != assetRefs.end();) {
      if (!it->second || !it->second->valid())
        it = assetRefs.erase(it);
      else
        ++it;
    }
    // Unscaled, so the table is kept clean while the game is paused (time scale 0).
    co_await engine::WaitForSecondsRealtime{10};
  }
}

engine::Routine AssetManager::AutoFreeLoadRequets() {
  co_await engine::NextFrame{};
  for (;;) {
    std::vector<AssetLoadRequest*> batch;
    batch.swap(requestsToFree);
    for (AssetLoadRequest* req : batch) AssetLoadRequest::pool().Free(req);
    co_await engine::NextFrame{};
  }
}

}  // namespace assets
