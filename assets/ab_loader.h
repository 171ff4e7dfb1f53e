// AbLoader: the package loader of one package root (a folder of content packages built together,
// with its bundle map and its package manifest). It opens packages on demand together with every
// package they depend on, synchronously or in the background, keeps a table of the packages it
// has opened, hands out assets taken from them with reference records (assets/asset_ref.h), and
// unloads the packages nobody holds, a few at a time (AutoClear).
//
//   AbLoader loader;
//   loader.encyptFileStreamCtor = [](const std::string& p) {
//     return std::make_shared<EncyptBundleStream>(p);
//   };
//   loader.Init(root, 25);
//   AssetHandle h = loader.LoadFromAb("ui/login.bundle", "assets/ui/login.png", nullptr);
//
// Records: a package's record lives in bundleRefManager, an asset's in assetRefManager, linked to
// its package's record, so the first holder of an asset also holds its package. A package holds
// one reference on each of its dependencies' records while it is loaded.
//
// Main thread only. The engine's completion callbacks arrive on the main thread. The loader owns
// its tables; packages and assets are the engine's objects, borrowed through the handles handed
// out. The asset manager starts the two routines (AutoClear, ProcessAsyncLoadAb) on its component
// and releases the loader before it goes; a routine or engine callback that outlives the loader
// finds it gone and does nothing to it.
//
// Bad input: a package path that would leave the package root, a package file that is missing,
// truncated, has a bad header or a wrong first byte, or a manifest that names a missing package
// is logged and loads nothing (an invalid handle); the loader goes on.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "assets/asset_bundle_map.h"
#include "assets/asset_load_request.h"
#include "assets/asset_ref.h"
#include "assets/lru_cache.h"
#include "assets/package_loader.h"
#include "assets/priority_queue.h"
#include "engine/asset_bundle.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/stream.h"

namespace assets {

class AbLoader final : public IPackageLoader {
 public:
  // The engine's content-package class (what package handles hold).
  using Package = engine::AssetBundle;

  // True when the package may enter the recent-use cache.
  using CheckCache = std::function<bool(const std::string& abPath)>;
  // Opens the package file at a full path as a stream (closed, with its status() saying why, when
  // the file cannot be opened; a creator that throws is caught and logged).
  using FileStreamEncyptCreator =
      std::function<std::shared_ptr<engine::Stream>(const std::string&)>;
  // Wraps downloaded package bytes in a stream.
  using MemoryStreamEncyptCreator = std::function<std::shared_ptr<engine::Stream>(
      std::shared_ptr<const std::vector<std::uint8_t>>)>;

  // Assets handed out from one package, by asset name.
  using AssetTable = std::unordered_map<std::string, engine::Handle<engine::Object>>;

  // One opened package.
  class AbInfo {
   public:
    // Null when the package could not be opened (or has been unloaded).
    engine::AssetBundle* package() const { return m_package.get(); }
    void set_package(engine::AssetBundle* package) { m_package = package; }

    // References this package holds on its dependencies' records; made on the first one.
    std::unique_ptr<AssetRefList> dependRefs;
    // Frame of the last synchronous use (or of creation).
    int lastUseFrame = 0;
    // Frame at which the unloader first found the package idle; 0 = not marked.
    int idleSinceFrame = 0;
    // The stream the package was opened from, when a creator made one.
    std::shared_ptr<engine::Stream> stream;
    // Assets handed out from this package, by asset name; made on the first one.
    std::unique_ptr<AssetTable> loadedAssets;

   private:
    engine::Handle<engine::AssetBundle> m_package;
  };
  using AbInfoPtr = std::shared_ptr<AbInfo>;

  // The background load of one package, shared by everybody waiting for it.
  class InternalAsyncAbLoadRequest {
   public:
    using Callback = std::function<void(const AbInfoPtr&)>;

    std::string abPath;
    // Everybody waiting for this package, called in the order they were added.
    std::vector<Callback> completed;
    AbInfoPtr record;
    // Priority of the request that created the load; smaller is more urgent.
    int priority = AssetLoadRequest::Priority_Common;
    // The engine's open, once started.
    std::shared_ptr<engine::AssetBundleCreateRequest> operation;
    // Direct dependencies not yet finished.
    int pendingDepends = 0;
    AbLoader* loader = nullptr;
    // The package's own file has been opened (or failed to).
    bool selfLoaded = false;
    // The open was started (by the per-frame pass, or early by a synchronous load).
    bool started = false;
    bool finished = false;

    void OnDependLoaded(const AbInfoPtr& dependency);
    void MarkSelfLoaded();
    void CheckDone();
  };
  using InternalLoadPtr = std::shared_ptr<InternalAsyncAbLoadRequest>;

  // What LoadAssetBundleAsync hands out; a routine may wait on it (`co_await req->Wait();`).
  class AsyncAbLoadRequest final : public PackageRequest {
   public:
    bool isDone() const override { return m_done; }
    // The package and its record once done; the invalid handle before, or when it failed.
    const AssetHandle& assetHandle() const override { return m_assetHandle; }
    // The waitable step: true while not done.
    bool MoveNext() const { return !m_done; }
    // Not done, the invalid handle.
    void Reset() {
      m_done = false;
      m_assetHandle = AssetHandle::invalid;
    }
    engine::WaitUntil Wait() {
      return engine::WaitUntil{[this] { return m_done; }};
    }

   private:
    friend class AbLoader;
    bool m_done = false;
    AssetHandle m_assetHandle;
  };
  using AsyncAbLoadRequestPtr = std::shared_ptr<AsyncAbLoadRequest>;
  using AsyncAbCompleted = std::function<void(AsyncAbLoadRequest*)>;

  // When set, every package open and unload is logged.
  static inline bool OUTPUT_LOG = false;

  AbLoader();
  ~AbLoader() override;
  AbLoader(const AbLoader&) = delete;
  AbLoader& operator=(const AbLoader&) = delete;

  const std::string& rootPath() const override { return m_rootPath; }
  // The root's last path segment; also the name of the manifest package.
  const std::string& LoaderName() const { return m_LoaderName; }
  bool IsLoadFromWeb() const { return m_IsLoadFromWeb; }

  // Reads the bundle map of `path` (a file error throws std::system_error to the caller) and the
  // manifest package named like the root folder; false (error "Load Manifest failed." + root)
  // when the manifest cannot be loaded.
  bool Init(const std::string& path, int lruSize);

  // The web form of Init: the root is a URL; the bundle map ("<root>/bundle_map.txt") and the
  // manifest package ("<root>/<last segment>") are fetched, and from then on packages are
  // downloaded ("<root>/<package path>") instead of opened from files; synchronous loads of
  // packages not yet loaded are refused. A manifest that cannot be fetched or read logs
  // "Load Manifest failed." (+ root when the package is missing) and leaves the loader without
  // one. A routine that outlives the loader does nothing more to it.
  engine::Routine InitFromWeb(std::string path, int lruSize);

  // Every package name of the manifest (empty before Init).
  std::vector<std::string> GetAllAssetBundles() const;
  // The bundle map names a package for `assetPath` (without extension).
  bool ContainAsset(std::string_view assetPath) const override;
  bool GetAbPath(std::string_view assetPath, std::string& abPath,
                 std::string& assetName) const override;

  // The package (and its dependencies) opened synchronously; invalid when it cannot be opened.
  AssetHandle LoadAssetBundle(const std::string& abPath) override;
  // The asset `assetName` of the package, loaded as `type` (null = whatever the entry holds);
  // the package itself when assetName is empty. Invalid on failure.
  AssetHandle LoadFromAb(const std::string& abPath, const std::string& assetName,
                         const std::type_info* type) override;
  // Always an asset by name, loaded as T.
  template <class T>
  AssetHandle LoadFromAb(const std::string& abPath, const std::string& assetName) {
    return LoadAssetAs(abPath, assetName, &typeid(T));
  }
  // The package (empty assetName) or an asset already handed out from it, without loading.
  bool TryGetLoaded(const std::string& abPath, const std::string& assetName,
                    AssetHandle& assetHandle) override;
  // The package is loaded and its record holds references.
  bool HasBundleRef(const std::string& abPath) const;
  // Every shader of the package "shader/shader.bundle", with its record.
  std::vector<AssetHandle> LoadAllShaders() override;
  bool PreloadsShaders() const override { return preloadShader; }

  // Opens the package and its dependencies in the background. When all are there (possibly at
  // once, inside this call) the request's handle and done flag are set, then `completed` runs.
  AsyncAbLoadRequestPtr LoadAssetBundleAsync(const std::string& abPath, AsyncAbCompleted completed,
                                             int priority);
  // Loads the asset (or the package, for an empty name) for `req`, which is completed exactly
  // once, now or later, its handle set on success. True when the load was started or done;
  // false when the package could not be opened at once and nothing was started (`req` is then
  // already completed, invalid).
  bool LoadFromAbAsync(const std::string& abPath, const std::string& assetName,
                       AssetLoadRequest* req) override;
  // LoadAssetBundleAsync without a completion callback.
  std::shared_ptr<const PackageRequest> LoadPackageAsync(const std::string& abPath,
                                                         int priority) override {
    return LoadAssetBundleAsync(abPath, nullptr, priority);
  }
  // The scenes of a content package (none for any other object).
  std::vector<std::string> ScenePathsOf(const engine::Object* package) const override;
  // Starts queued package loads, at most maxAsyncLoadAbCountPerFrame a frame; runs forever.
  engine::Routine ProcessAsyncLoadAb() override;

  // One unloading pass: at most maxUnload unloads (<= 0: no limit), stopped once the time spent
  // unloading exceeds autoBreakTime milliseconds (<= 0: no limit). True when the pass worked
  // through all its candidates.
  bool UnloadUnused(int maxUnload, float autoBreakTime) override;
  // Unloads every unreferenced package without an asset load in flight; true when there was none.
  bool UnloadUnusedStep();
  // Steps until nothing is left (at most 100 steps).
  void UnloadUnusedTotal() override;
  // The gradual unloading routine: a bounded pass, then a frame's wait (more to do) or
  // autoUnloadFullUnloadInterval seconds of real time (done); runs forever.
  engine::Routine AutoClear() override;

  // Forgets every reference and unloads every package and the manifest.
  void Release() override;

  // Settings.
  int autoUnloadMaxCount = 5;
  float autoUnloadMaxMilliSecUse = 3;
  float autoUnloadFullUnloadInterval = 5;
  int fastAsyncLoadAbCountPerFrame = 0;
  int maxAsyncLoadAbCountPerFrame = -1;
  bool preloadShader = true;
  CheckCache checkCache;
  FileStreamEncyptCreator encyptFileStreamCtor;
  MemoryStreamEncyptCreator encyptMemoryStreamCtor;

  // Inspection (tests, the asset manager).
  const AbInfo* GetLoadedAb(const std::string& abPath) const;
  int LoadedAbCount() const { return static_cast<int>(loadedAbs.size()); }
  bool IsAsyncLoading(const std::string& abPath) const {
    return asyncLoadingAbs.count(abPath) != 0;
  }
  // Asynchronous asset loads of the package still in flight.
  int LoadingAssetCount(const std::string& abPath) const;
  const LRUCache& lruCache() const { return *m_lruCache; }
  AssetRefManager& assetRefManager() { return *m_assetRefManager; }
  AssetRefManager& bundleRefManager() { return *m_bundleRefManager; }
  const AssetBundleMap& bundleMap() const { return m_bundleMap; }
  engine::AssetBundleManifest* manifest() const { return m_manifest.get(); }

 private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };
  template <class V>
  using Table = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

  void ResetLoader(const std::string& root, int lruSize);
  // The full path of a package, or empty (error logged) when the name would leave the root.
  std::string GetAbFullPath(std::string_view name) const;
  const std::vector<std::string>& GetDepends(const std::string& abPath);
  bool MayCache(const std::string& abPath) const { return !checkCache || checkCache(abPath); }

  engine::AssetBundle* LoadAb(const std::string& abPath);
  AbInfoPtr LoadAbWithDepends(const std::string& abPath, int depth);
  AbInfoPtr OpenAb(const std::string& abPath, int depth, bool& alreadyLoaded);
  AssetRefPtr LinkAssetRef(const std::string& assetName, engine::Object* asset,
                           engine::AssetBundle* package);
  AssetHandle LoadAssetAs(const std::string& abPath, const std::string& assetName,
                          const std::type_info* type);
  AssetHandle PackageHandle(engine::AssetBundle* package);

  // `chain` holds the packages whose dependencies are being requested, outermost first.
  void LoadAbAsync(const std::string& abPath, InternalAsyncAbLoadRequest::Callback callback,
                   int priority, int depth, std::vector<std::string>& chain);
  void StartAbLoad(const InternalLoadPtr& load);
  void StartFileAbLoad(const InternalLoadPtr& load);
  void StartWebAbLoad(const InternalLoadPtr& load);
  // The package in downloaded bytes (through the memory-stream creator when there is one),
  // named with its path; null (error logged) when the bytes do not make a package.
  engine::AssetBundle* OpenDownloadedAb(const std::string& abPath, const std::string& bytes);
  void FinishAbLoad(InternalAsyncAbLoadRequest& load);
  void LoadAssetFromAbAsync(const std::string& abPath, engine::AssetBundle* package,
                            const std::string& assetName, AssetLoadRequest* req);
  void EndAssetLoad(const std::string& abPath);

  bool HasAbRef(const AbInfo& info) const;
  bool UnloadAb(const std::string& abPath);

  static engine::Routine ProcessAsyncLoadAbLoop(std::weak_ptr<AbLoader*> life);
  static engine::Routine AutoClearLoop(std::weak_ptr<AbLoader*> life);
  static engine::Routine InitFromWebLoop(std::weak_ptr<AbLoader*> life, std::string path,
                                         int lruSize);

  std::string m_rootPath;
  std::string m_LoaderName;
  engine::Handle<engine::AssetBundleManifest> m_manifest;
  engine::Handle<engine::AssetBundle> m_manifestPackage;
  Table<AbInfoPtr> loadedAbs;
  AssetBundleMap m_bundleMap;
  // Packages with asynchronous asset loads in flight, with how many.
  Table<int> loadingAssetAbs;
  Table<std::vector<std::string>> dependsCache;
  std::unique_ptr<AssetRefManager> m_assetRefManager;
  std::unique_ptr<AssetRefManager> m_bundleRefManager;
  std::unique_ptr<LRUCache> m_lruCache;
  int m_lruSize = 0;
  bool released = false;
  PriorityQueue<InternalLoadPtr> asyncAbQueue;
  Table<InternalLoadPtr> asyncLoadingAbs;
  int syncOpenCount = 0;
  int syncOpenFrame = 0;
  bool m_IsLoadFromWeb = false;
  std::vector<std::string> unloadList;
  // Read by routines and engine callbacks: expired once the loader is gone.
  std::shared_ptr<AbLoader*> m_life;
};

}  // namespace assets
