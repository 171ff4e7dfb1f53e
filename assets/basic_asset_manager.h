// BasicAssetManager<Loader, Derived>: the one entry point through which assets are loaded by
// path. It keeps the registered package loaders, resolves a path to the loader and package that
// hold it, loads synchronously on request, and runs a per-frame pass over a priority queue of
// asynchronous requests under a per-frame budget, joining requests for what is already being
// loaded. It records every asset it hands out (table of managed assets) so copies and scene
// objects can hold references on it, owns the free list of finished requests, makes copies tied
// to their template's record, keeps the strong and weak cache lists, unloads unused packages on
// request and loads scenes from packages.
//
// The class is written over its package loader (the loader of assets/ab_loader.h in the client,
// a small fake in tests) and its most derived class (the component singleton's type, so the
// singleton object is named after it: "!_AssetManager"). Loader provides what BasicAbHandle
// needs (assets/load_handle.h) and:
//   const std::string& rootPath() const;
//   bool ContainAsset(const std::string& assetPath);
//   bool GetAbPath(const std::string& assetPath, std::string& abPath, std::string& assetName);
//   bool preloadShader;                     (a field)
//   std::vector<AssetHandle> LoadAllShaders();
//   engine::Routine AutoClear();            engine::Routine ProcessAsyncLoadAb();
//   bool UnloadUnused(int maxUnload, float autoBreakTime);
//   void UnloadUnusedTotal();               void Release();
//
// Main thread only. The manager is a component singleton owned by the engine; it owns the
// loaders registered with it (until it is destroyed) and borrows the requests it is given
// (they belong to the request pool). Handles it returns borrow the loaded objects.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_load_request.h"
#include "assets/asset_ref.h"
#include "assets/asset_ref_helper.h"
#include "assets/asset_request_host.h"
#include "assets/asset_routines.h"
#include "assets/load_handle.h"
#include "assets/priority_queue.h"
#include "engine/asset_bundle.h"
#include "engine/event.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/scene_manager.h"
#include "foundation/component_singleton.h"

namespace assets {

enum class ForceMode { None = 0, ForceSync = 1, ForceAsync = 2 };
// Asset: the path names an asset inside a package; Package: the path names a package file.
enum class AssetType { Asset = 0, Package = 1 };

namespace detail {
// The process-wide force mode, shared by every asset manager instantiation.
inline ForceMode g_forceMode = ForceMode::None;
}  // namespace detail

template <class Loader, class Derived>
class BasicAssetManager : public foundation::ComponentSingleton<Derived>, public AssetRequestHost {
 public:
  using Singleton = foundation::ComponentSingleton<Derived>;
  using Handle = BasicAbHandle<Loader>;
  using LoaderType = Loader;

  BasicAssetManager() = default;
  ~BasicAssetManager() override {
    if (AssetRequestHost::Current() == this) AssetRequestHost::SetCurrent(nullptr);
  }

  // Raised after a loader's shaders were preloaded.
  engine::Event<Loader*> OnShaderLoaded;

  // --- Registration -----------------------------------------------------------------------

  // Registers a loader (the manager keeps it), starts its unloading and package-queue routines
  // and, outside editor mode, preloads its shaders onto the strong list. A second loader with
  // the same root logs "already has bundle root:" + root and is dropped. Returns the loader
  // kept, or null.
  Loader* AddBundleLoader(std::unique_ptr<Loader> abLoader) {
    if (!abLoader) return nullptr;
    for (Loader* l : bundleLoaders) {
      if (l->rootPath() == abLoader->rootPath()) {
        engine::Debug::LogError("already has bundle root:" + abLoader->rootPath());
        return nullptr;
      }
    }
    Loader* loader = abLoader.get();
    m_ownedLoaders.push_back(std::move(abLoader));
    bundleLoaders.push_back(loader);
    this->StartCoroutine(loader->AutoClear());
    this->StartCoroutine(loader->ProcessAsyncLoadAb());
    if (!isEditorMode && loader->preloadShader) {
      for (const AssetHandle& h : loader->LoadAllShaders()) CacheAsset(h);
      OnShaderLoaded.Invoke(loader);
    }
    return loader;
  }

  // True when a registered loader's bundle map holds the path.
  bool Contains(const std::string& assetPath) {
    for (Loader* l : bundleLoaders)
      if (l->ContainAsset(assetPath)) return true;
    return false;
  }

  const std::vector<Loader*>& BundleLoaders() const { return bundleLoaders; }

  // --- Loading ----------------------------------------------------------------------------

  // Synchronous load; takes no reference of its own (hold the asset through autoRefObject, a
  // copy, a cache list or RefAsset).
  AssetHandle LoadAsset(const std::string& path, const std::type_info* type,
                        engine::GameObject* autoRefObject = nullptr) {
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
  template <class T>
  AssetHandle LoadAsset(const std::string& path, engine::GameObject* autoRefObject = nullptr) {
    return LoadAsset(path, &typeid(T), autoRefObject);
  }

  // A pooled request (autoFree on) for the path, cb its first subscriber, started at once. The
  // caller may use the request only until its completion event has run.
  AssetLoadRequest* LoadAsync(const std::string& path, engine::GameObject* autoRefObject,
                              AssetLoadRequest::OnCompleted cb, const std::type_info* type,
                              int priority = AssetLoadRequest::Priority_Common) {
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
  AssetLoadRequest* LoadAssetAsync(const std::string& path, AssetLoadRequest::OnCompleted cb,
                                   const std::type_info* type,
                                   int priority = AssetLoadRequest::Priority_Common) {
    return LoadAsync(path, nullptr, std::move(cb), type, priority);
  }
  template <class T>
  AssetLoadRequest* LoadAssetAsync(const std::string& path, AssetLoadRequest::OnCompleted cb,
                                   int priority = AssetLoadRequest::Priority_Common) {
    return LoadAsync(path, nullptr, std::move(cb), &typeid(T), priority);
  }
  template <class T>
  AssetLoadRequest* LoadAssetAsync(const std::string& path, engine::GameObject* autoRefObject,
                                   AssetLoadRequest::OnCompleted cb,
                                   int priority = AssetLoadRequest::Priority_Common) {
    return LoadAsync(path, autoRefObject, std::move(cb), &typeid(T), priority);
  }

  // Starts a prepared request: at once under ForceSync or a priority of 0 or below, else queued
  // for the per-frame pass (whose first step is in the next frame).
  void StartLoad(AssetLoadRequest* req) override {
    if (!req) return;
    if (detail::g_forceMode == ForceMode::ForceSync ||
        req->priority() <= AssetLoadRequest::Priority_Sync) {
      LoadSync(req);
      return;
    }
    if (!m_processStarted) {
      m_processStarted = true;
      loadProcessRoutine = this->StartCoroutine(AssetLoadProcess(this));
      this->StartCoroutine(AutoClearInvalidAssetRef(this));
    }
    requestQueue.Enqueue(req->priority(), req);
  }

  int maxLoadCountPerFrame() const { return m_maxLoadCountPerFrame; }
  void set_maxLoadCountPerFrame(int count) { m_maxLoadCountPerFrame = count; }
  static ForceMode forceMode() { return detail::g_forceMode; }
  static void set_forceMode(ForceMode mode) { detail::g_forceMode = mode; }
  bool isEditorMode = false;

  AssetRefList& WeakRefs() { return weakRefs; }
  AssetRefList& StrongRefs() { return strongRefs; }

  // --- Host seam for requests ---------------------------------------------------------------

  void QueueFree(AssetLoadRequest* req) override {
    if (!req) return;
    requestsToFree.push_back(req);
    if (!m_freeStarted) {
      m_freeStarted = true;
      freeRoutine = this->StartCoroutine(AutoFreeLoadRequets(this));
    }
  }
  void RecordAsset(const AssetHandle& handle) override {
    if (!handle.isValid()) return;
    assetRefs[handle.asset()->GetInstanceID()] = handle.assetRef();
  }

  // --- Copies and references ----------------------------------------------------------------

  // The record of a managed asset, or null (an entry whose record went invalid is dropped).
  AssetRefPtr GetAssetRef(const engine::Object* asset) {
    if (!asset || !asset->IsAlive()) return nullptr;
    auto it = assetRefs.find(asset->GetInstanceID());
    if (it == assetRefs.end()) return nullptr;
    if (!it->second || !it->second->valid()) {
      assetRefs.erase(it);
      return nullptr;
    }
    return it->second;
  }

  // A copy of a managed asset tied to the template's record: through autoRefObject when given,
  // else through a new AssetRefHelper on a scene-object copy, else through the copy's own
  // record in the copy table. An unmanaged object is copied plainly with a warning.
  engine::Object* Clone(engine::Object* asset, engine::GameObject* autoRefObject = nullptr) {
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
  static engine::Object* CloneStatic(engine::Object* asset) {
    Derived* self = Singleton::Instance();
    return self ? self->Clone(asset) : nullptr;
  }

  // A copy of the object template at the path, or null.
  engine::GameObject* LoadObjectClone(const std::string& path) {
    AssetHandle h = LoadAsset<engine::GameObject>(path);
    if (!h.isValid() || !h.asset()) return nullptr;
    return dynamic_cast<engine::GameObject*>(Clone(h.asset()));
  }

  // Destroys a copy made by Clone and releases what it holds.
  void DestoryClone(engine::Object* asset) {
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

  // Ties the record to the scene object (once per scene object).
  void AddAssetRefToObject(engine::GameObject* go, const AssetRefPtr& ref) override {
    if (!go || !go->IsAlive() || !ref) return;
    AssetRefHelper* helper = go->GetComponent<AssetRefHelper>();
    if (!helper) helper = go->AddComponent<AssetRefHelper>();
    helper->RefAsset(ref);
  }
  void AddAssetRefToObject(engine::GameObject* go, const engine::Object* asset) {
    if (AssetRefPtr ref = GetAssetRef(asset)) AddAssetRefToObject(go, ref);
  }

  void RemoveAssetRef(engine::GameObject* go, const engine::Object* asset) {
    AssetRefPtr ref = GetAssetRef(asset);
    if (!ref || !go || !go->IsAlive()) return;
    AssetRefHelper* helper = go->GetComponent<AssetRefHelper>();
    if (helper && helper->refList()) helper->refList()->RemoveRef(ref);
  }

  // Adds the new asset's record before removing the old one, so a package both share stays
  // loaded throughout.
  void ReplaceObjectAssetRef(engine::GameObject* go, const engine::Object* newAsset,
                             const engine::Object* oldAsset) {
    if (newAsset == oldAsset || !go) return;
    AddAssetRefToObject(go, newAsset);
    AssetRefHelper* helper = go->IsAlive() ? go->GetComponent<AssetRefHelper>() : nullptr;
    if (helper && helper->refList()) {
      if (AssetRefPtr old = GetAssetRef(oldAsset)) helper->refList()->RemoveRef(old);
    }
  }

  // --- Caches -------------------------------------------------------------------------------

  void CacheAsset(const AssetHandle& handle) {
    if (handle.isValid()) strongRefs.AddRef(handle.assetRef());
  }
  void ReleaseCache(const AssetHandle& handle) {
    if (handle.assetRef()) strongRefs.RemoveRef(handle.assetRef());
  }
  void WeakCache(const AssetHandle& handle) override {
    if (handle.isValid()) weakRefs.AddRef(handle.assetRef());
  }
  void ReleaseWeakCache(const AssetHandle& handle) {
    if (handle.assetRef()) weakRefs.RemoveRef(handle.assetRef());
  }

  // --- Packages, unloading, scenes ------------------------------------------------------------

  // The package at a full path (the first loader whose root prefixes it), not entered in the
  // table of managed assets.
  AssetHandle LoadContentPackage(const std::string& fullAbPath) {
    return ResolvePath(fullAbPath, AssetType::Package).LoadNow(nullptr);
  }
  AssetHandle PreloadContentPackage(const std::string& fullAbPath, bool isCache) {
    AssetHandle h = LoadContentPackage(fullAbPath);
    if (h.isValid()) {
      if (isCache)
        CacheAsset(h);
      else
        WeakCache(h);
    }
    return h;
  }

  void UnloadUnused(bool clearAll) {
    for (Loader* l : bundleLoaders) {
      if (clearAll) {
        l->UnloadUnusedTotal();
      } else {
        l->UnloadUnused(-1, -1);
        l->UnloadUnused(-1, -1);
      }
    }
  }

  // Releases the weak list, loads the empty scene (when named), unloads what is unused, then
  // loads the scene the path names from its package.
  engine::Routine LoadScene(std::string scenePath, std::string emptySceneName, bool clearUnused) {
    return LoadSceneRoutine(this, std::move(scenePath), std::move(emptySceneName), clearUnused);
  }

  // Tests and diagnostics.
  int ManagedAssetCount() const { return static_cast<int>(assetRefs.size()); }
  bool IsLoading(const std::string& path, const std::type_info* type) const {
    return loadingRequests.count(LoadingKey(path, type)) != 0;
  }
  AssetRefManager& CloneRefManager() { return cloneRefManager; }

 protected:
  void OnInit() override { AssetRequestHost::SetCurrent(this); }

  void OnRelease() override {
    loadHandles.clear();
    for (Loader* l : bundleLoaders) l->Release();
    bundleLoaders.clear();
    cloneRefManager.ClearRefs();
    if (AssetRequestHost::Current() == this) AssetRequestHost::SetCurrent(nullptr);
  }

 private:
  // The resolution of a path, cached per path; unresolvable paths are not cached.
  LoadHandle& ResolvePath(const std::string& path, AssetType kind) {
    if (auto it = loadHandles.find(path); it != loadHandles.end()) return *it->second;
    for (Loader* l : bundleLoaders) {
      if (kind == AssetType::Package) {
        const std::string& root = l->rootPath();
        if (root.empty() || path.compare(0, root.size(), root) != 0) continue;
        std::string abPath = path.substr(root.size());
        std::size_t start = abPath.find_first_not_of("/\\");
        abPath = start == std::string::npos ? std::string() : abPath.substr(start);
        auto h = std::make_unique<Handle>(l, std::move(abPath), std::string());
        return *loadHandles.emplace(path, std::move(h)).first->second;
      }
      std::string abPath, assetName;
      if (l->GetAbPath(path, abPath, assetName)) {
        auto h = std::make_unique<Handle>(l, std::move(abPath), std::move(assetName));
        return *loadHandles.emplace(path, std::move(h)).first->second;
      }
    }
    engine::Debug::LogError("path not valid:" + path);
    return m_invalidHandle;
  }

  static AssetType KindOf(const AssetLoadRequest* req) {
    return req->type() && *req->type() == typeid(engine::AssetBundle) ? AssetType::Package
                                                                      : AssetType::Asset;
  }

  // Requests are joined only when they want the same path as the same type: a texture and a
  // sprite of one path are two loads.
  static std::string LoadingKey(const std::string& path, const std::type_info* type) {
    std::string key = path;
    key.push_back('\0');
    if (type) key += type->name();
    return key;
  }

  // Completes the request with what its path's handle has already loaded; false when nothing.
  static bool CompleteIfLoaded(LoadHandle& h, AssetLoadRequest* req) {
    AssetHandle loaded;
    if (!h.TryGetLoaded(loaded)) return false;
    req->set_assetHandle(std::move(loaded));
    req->Complete();
    return true;
  }

  bool LoadSync(AssetLoadRequest* req) {
    LoadHandle& h = ResolvePath(req->path(), KindOf(req));
    if (CompleteIfLoaded(h, req)) return false;
    AssetHandle handle = h.LoadNow(req->type());
    bool valid = handle.isValid();
    req->set_assetHandle(std::move(handle));
    req->Complete();
    return valid;
  }

  bool BeginAsyncLoad(AssetLoadRequest* req) {
    if (req->isUrl()) {
      // No web groups are registered in this host: the request completes with the invalid
      // handle.
      req->set_assetHandle(AssetHandle::invalid);
      req->Complete();
      return false;
    }
    LoadHandle& h = ResolvePath(req->path(), KindOf(req));
    if (CompleteIfLoaded(h, req)) return false;
    return h.BeginLoad(req);
  }

  // One step of the pass over the queue; true when the frame's budget is used up.
  void ServeOne(AssetLoadRequest* req, int& counter) {
    if (req->priority() < AssetLoadRequest::Priority_Fast &&
        detail::g_forceMode != ForceMode::ForceAsync) {
      if (LoadSync(req)) ++counter;
      return;
    }
    std::string key = LoadingKey(req->path(), req->type());
    if (auto it = loadingRequests.find(key); it != loadingRequests.end()) {
      it->second->AddOnCompleted([req](AssetLoadRequest* inFlight) {
        req->set_assetHandle(inFlight->assetHandle());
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

  static engine::Routine AssetLoadProcess(BasicAssetManager* self) {
    return detail::RunLoadPass([self] { return self->requestQueue.IsEmpty(); },
                               [self] { return self->m_maxLoadCountPerFrame; },
                               [self](int& counter) {
                                 AssetLoadRequest* req = self->requestQueue.Dequeue();
                                 self->ServeOne(req, counter);
                               });
  }

  static engine::Routine AutoClearInvalidAssetRef(BasicAssetManager* self) {
    return detail::RunEvery(10, [self] {
      for (auto it = self->assetRefs.begin(); it != self->assetRefs.end();) {
        if (!it->second || !it->second->valid())
          it = self->assetRefs.erase(it);
        else
          ++it;
      }
    });
  }

  static engine::Routine AutoFreeLoadRequets(BasicAssetManager* self) {
    return detail::RunEachFrame(1, [self] {
      std::vector<AssetLoadRequest*> batch;
      batch.swap(self->requestsToFree);
      for (AssetLoadRequest* req : batch) AssetLoadRequest::pool().Free(req);
    });
  }

  static engine::Routine LoadSceneRoutine(BasicAssetManager* self, std::string scenePath,
                                          std::string emptySceneName, bool clearUnused) {
    return detail::RunSceneLoad([self] { self->weakRefs.ClearRef(); }, std::move(emptySceneName),
                                [self, clearUnused] { self->UnloadUnused(clearUnused); },
                                [self, scenePath] {
                                  return self->ResolvePath(scenePath, AssetType::Asset)
                                      .LoadScene(engine::LoadSceneMode::Single);
                                });
  }

  PriorityQueue<AssetLoadRequest*> requestQueue;
  engine::Coroutine* loadProcessRoutine = nullptr;
  std::unordered_map<int, AssetRefPtr> assetRefs;
  std::vector<Loader*> bundleLoaders;
  AssetRefList weakRefs;
  AssetRefList strongRefs;
  std::unordered_map<std::string, std::unique_ptr<LoadHandle>> loadHandles;
  AssetRefManager cloneRefManager{"CloneRefManager"};
  int m_maxLoadCountPerFrame = 4;
  std::unordered_map<std::string, AssetLoadRequest*> loadingRequests;
  std::vector<AssetLoadRequest*> requestsToFree;
  engine::Coroutine* freeRoutine = nullptr;

  std::vector<std::unique_ptr<Loader>> m_ownedLoaders;
  InvalidLoadHandle m_invalidHandle;
  bool m_processStarted = false;
  bool m_freeStarted = false;
};

}  // namespace assets
