// AssetManager: the one entry point through which assets are loaded by path. It keeps the
// registered package loaders (assets/package_loader.h: the loader of assets/ab_loader.h in the
// client, an in-memory one in tests), resolves a path to the loader and package that hold it,
// loads synchronously on request, and runs a per-frame pass over a priority queue of
// asynchronous requests under a per-frame budget, joining requests for what is already being
// loaded. It records every asset it hands out (table of managed assets) so copies and scene
// objects can hold references on it, owns the free list of finished requests, makes copies tied
// to their template's record, keeps the strong and weak cache lists, unloads unused packages on
// request and loads scenes from packages.
//
// Main thread only. The manager is a component singleton ("!_AssetManager") owned by the engine;
// it owns the loaders registered with it (until it is destroyed) and borrows the requests it is
// given (they belong to the request pool). Handles it returns borrow the loaded objects.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_load_request.h"
#include "assets/asset_ref.h"
#include "assets/asset_request_host.h"
#include "assets/load_handle.h"
#include "assets/package_loader.h"
#include "assets/priority_queue.h"
#include "assets/web_loader.h"
#include "engine/event.h"
#include "engine/game_object.h"
#include "engine/routine.h"
#include "foundation/component_singleton.h"

namespace assets {

enum class ForceMode { None = 0, ForceSync = 1, ForceAsync = 2 };
// Asset: the path names an asset inside a package; Package: the path names a package file.
enum class AssetType { Asset = 0, Package = 1 };

class AssetManager final : public foundation::ComponentSingleton<AssetManager>,
                           public AssetRequestHost {
 public:
  AssetManager() = default;
  ~AssetManager() override;

  // Raised after a loader's shaders were preloaded.
  engine::Event<IPackageLoader*> OnShaderLoaded;

  // --- Registration -----------------------------------------------------------------------

  // Registers a loader (the manager keeps it), starts its unloading and package-queue routines
  // and, outside editor mode, preloads its shaders onto the strong list. A second loader with
  // the same root logs "already has bundle root:" + root and is dropped. Returns the loader
  // kept, or null.
  IPackageLoader* AddBundleLoader(std::unique_ptr<IPackageLoader> abLoader);

  // The loader of the authoring folder's loose files, asked in editor mode after the
  // registered loaders (the manager keeps it; it is no package loader of BundleLoaders). Its
  // package-queue routine starts here. Returns the loader kept.
  IPackageLoader* SetEditorLoader(std::unique_ptr<IPackageLoader> loader);
  IPackageLoader* EditorLoader() const { return m_editorLoader.get(); }

  // True when a registered loader's bundle map holds the path (in editor mode also when the
  // editor loader finds the file).
  bool Contains(const std::string& assetPath) const;

  const std::vector<IPackageLoader*>& BundleLoaders() const { return bundleLoaders; }

  // --- Loading ----------------------------------------------------------------------------

  // Synchronous load; takes no reference of its own (hold the asset through autoRefObject, a
  // copy, a cache list or RefAsset).
  AssetHandle LoadAsset(const std::string& path, const std::type_info* type,
                        engine::GameObject* autoRefObject = nullptr);
  template <class T>
  AssetHandle LoadAsset(const std::string& path, engine::GameObject* autoRefObject = nullptr) {
    return LoadAsset(path, &typeid(T), autoRefObject);
  }

  // A pooled request (autoFree on) for the path, cb its first subscriber, started at once. The
  // caller may use the request only until its completion event has run.
  AssetLoadRequest* LoadAsync(const std::string& path, engine::GameObject* autoRefObject,
                              AssetLoadRequest::OnCompleted cb, const std::type_info* type,
                              int priority = AssetLoadRequest::Priority_Common);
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
  void StartLoad(AssetLoadRequest* req) override;

  int maxLoadCountPerFrame() const { return m_maxLoadCountPerFrame; }
  void set_maxLoadCountPerFrame(int count) { m_maxLoadCountPerFrame = count; }
  // The process-wide force mode.
  static ForceMode forceMode() { return s_forceMode; }
  static void set_forceMode(ForceMode mode) { s_forceMode = mode; }
  bool isEditorMode = false;

  AssetRefList& WeakRefs() { return weakRefs; }
  AssetRefList& StrongRefs() { return strongRefs; }

  // --- Web groups ---------------------------------------------------------------------------

  // Creates the web group `groupName` with a recent-use cache of `cacheSize` URLs and starts its
  // unloading routine. An existing name logs "already has group name:" + name and changes
  // nothing.
  void AddWebLoader(const std::string& groupName, int cacheSize);
  // Queues a web load of a texture (the group is made with capacity 5 when missing). Web loads
  // are never synchronous: a priority of 100 or below throws std::invalid_argument "Load From
  // web not support sync mode." + URL and creates no request.
  AssetLoadRequest* LoadWebTexture(const std::string& group, const std::string& url,
                                   engine::GameObject* autoRefObject,
                                   AssetLoadRequest::OnCompleted cb, int priority);
  // The same for a prepared web request, with no wanted type: the object is made only for a
  // type the caller sets on the request; else the bytes come in "__webBytes".
  AssetLoadRequest* LoadFromWeb(const std::string& group, WebLoader::WebRequestPtr webReq,
                                engine::GameObject* autoRefObject, AssetLoadRequest::OnCompleted cb,
                                int priority);
  WebLoader* GetWebLoader(const std::string& groupName) const;

  // --- Host seam for requests ---------------------------------------------------------------

  void QueueFree(AssetLoadRequest* req) override;
  void RecordAsset(const AssetHandle& handle) override;

  // --- Copies and references ----------------------------------------------------------------

  // The record of a managed asset, or null (an entry whose record went invalid is dropped).
  AssetRefPtr GetAssetRef(const engine::Object* asset);

  // A copy of a managed asset tied to the template's record: through autoRefObject when given,
  // else through a new AssetRefHelper on a scene-object copy, else through the copy's own
  // record in the copy table. An unmanaged object is copied plainly with a warning.
  engine::Object* Clone(engine::Object* asset, engine::GameObject* autoRefObject = nullptr);
  static engine::Object* CloneStatic(engine::Object* asset);

  // A copy of the object template at the path, or null.
  engine::GameObject* LoadObjectClone(const std::string& path);

  // Destroys a copy made by Clone and releases what it holds.
  void DestoryClone(engine::Object* asset);

  // Ties the record to the scene object (once per scene object).
  void AddAssetRefToObject(engine::GameObject* go, const AssetRefPtr& ref) override;
  void AddAssetRefToObject(engine::GameObject* go, const engine::Object* asset);

  void RemoveAssetRef(engine::GameObject* go, const engine::Object* asset);

  // Adds the new asset's record before removing the old one, so a package both share stays
  // loaded throughout.
  void ReplaceObjectAssetRef(engine::GameObject* go, const engine::Object* newAsset,
                             const engine::Object* oldAsset);

  // --- Caches -------------------------------------------------------------------------------

  void CacheAsset(const AssetHandle& handle);
  void ReleaseCache(const AssetHandle& handle);
  void WeakCache(const AssetHandle& handle) override;
  void ReleaseWeakCache(const AssetHandle& handle);

  // --- Packages, unloading, scenes ------------------------------------------------------------

  // The package at a full path (the first loader whose root prefixes it), not entered in the
  // table of managed assets.
  AssetHandle LoadContentPackage(const std::string& fullAbPath);
  AssetHandle PreloadContentPackage(const std::string& fullAbPath, bool isCache);

  void UnloadUnused(bool clearAll);

  // Releases the weak list, loads the empty scene (when named), unloads what is unused, then
  // loads the scene the path names from its package. Run it on a component that the manager
  // outlives (or on the manager).
  engine::Routine LoadScene(std::string scenePath, std::string emptySceneName, bool clearUnused);

  // Tests and diagnostics.
  int ManagedAssetCount() const { return static_cast<int>(assetRefs.size()); }
  bool IsLoading(const std::string& path, const std::type_info* type) const;
  AssetRefManager& CloneRefManager() { return cloneRefManager; }

 protected:
  void OnInit() override;
  void OnRelease() override;

 private:
  // The resolution of a path, cached per path; unresolvable paths are not cached.
  LoadHandle& ResolvePath(const std::string& path, AssetType kind);

  bool LoadSync(AssetLoadRequest* req);
  bool BeginAsyncLoad(AssetLoadRequest* req);
  // One step of the pass over the queue; counts a load against the frame's budget.
  void ServeOne(AssetLoadRequest* req, int& counter);

  // The per-frame pass: serves queued requests until more than the budget were counted, then
  // waits a frame. Never ends.
  engine::Routine AssetLoadProcess();
  // Drops records gone invalid from the table of managed assets, every 10 s of real time. Never
  // ends.
  engine::Routine AutoClearInvalidAssetRef();
  // From the next frame on, returns the requests queued for freeing to the pool once a frame.
  engine::Routine AutoFreeLoadRequets();

  static inline ForceMode s_forceMode = ForceMode::None;

  PriorityQueue<AssetLoadRequest*> requestQueue;
  engine::Coroutine* loadProcessRoutine = nullptr;
  std::unordered_map<int, AssetRefPtr> assetRefs;
  std::vector<IPackageLoader*> bundleLoaders;
  std::unordered_map<std::string, std::unique_ptr<WebLoader>> webLoaders;
  AssetRefList weakRefs;
  AssetRefList strongRefs;
  std::unordered_map<std::string, std::unique_ptr<LoadHandle>> loadHandles;
  AssetRefManager cloneRefManager{"CloneRefManager"};
  int m_maxLoadCountPerFrame = 4;
  std::unordered_map<std::string, AssetLoadRequest*> loadingRequests;
  std::vector<AssetLoadRequest*> requestsToFree;
  engine::Coroutine* freeRoutine = nullptr;

  std::vector<std::unique_ptr<IPackageLoader>> m_ownedLoaders;
  InvalidLoadHandle m_invalidHandle;
  std::unique_ptr<IPackageLoader> m_editorLoader;
  bool m_processStarted = false;
  bool m_freeStarted = false;
};

}  // namespace assets
