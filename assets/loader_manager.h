// The older loading layer beside the asset manager: one Loader per URL or path (a content
// package from local storage, an engine built-in resource, or a web request), shared by all who
// ask for that path and reference-counted; LoaderBatch groups loaders under one completion with
// the caller's parameters; LoaderManager keeps the loaders waiting, loading and loaded, runs at
// most 10 at a time and starts waiting ones by resource type, then the most recent request.
//
// The manager is found through LoaderManager::GetInstance(), the component registered with
// Register(). No start-up step registers one in this client: without it, Load and LoadBatchAsset
// log "LoaderManager is not registered" and give null instead of failing on a missing manager.
//
// Main thread only; the routines run on the manager's component. Loaders and batches are shared
// (std::shared_ptr) between the manager, batches and callers; assets they hand out are the
// engine's and borrowed.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/resources_setting.h"
#include "engine/asset_bundle.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/web_request.h"

namespace engine {
class Texture2D;
}

namespace assets {

enum class EResType {
  AssetType_Default = 0,
  AssetType_Audio = 1,
  AssetType_Particle = 2,
  AssetType_Character = 3,
  AssetType_Player = 4,
  AssetType_UI = 5,
  AssetType_Icon = 6,
  AssetType_Texture = 7,
  AssetType_TextAsset = 8,
  AssetType_Atlas = 9,
  AssetType_Block = 10,
  AssetType_Scene = 11,
  AssetType_Cinema = 12,
  AssetType_Spine = 13,
  AssetType_Vedio = 14,
  AssetType_Object = 15,
};

class LoaderManager;
class Loader;
class LoaderBatch;
using LoaderPtr = std::shared_ptr<Loader>;
using LoaderBatchPtr = std::shared_ptr<LoaderBatch>;
using LoaderComplete = std::function<void(Loader*)>;
using BatchComplete = std::function<void(LoaderBatch*)>;

class Loader : public std::enable_shared_from_this<Loader> {
 public:
  virtual ~Loader() = default;

  bool isDone() const { return m_IsDone; }
  int refCount() const { return m_RefCount; }
  // Stores the count; at 0 or less the loader may be destroyed.
  void set_refCount(int count);
  const std::string& error() const { return m_strError; }
  bool allowDelete() const { return m_AllowDelete; }

  bool unloadAllLoadedObjects = false;
  std::string url;
  std::int64_t nPRI = 0;
  EResType resType = EResType::AssetType_Default;
  app::AssetPathType pathType = app::AssetPathType::Type_Default;

  virtual float progress() const = 0;
  virtual std::string text() const = 0;
  virtual engine::Texture2D* texture() const = 0;
  virtual engine::Object* audioClip() const = 0;
  virtual engine::Object* MainObject() const = 0;
  virtual engine::Routine BeginLoad() = 0;
  virtual engine::Object* Instantiate() = 0;
  virtual engine::Object* Load(const std::string& name) = 0;
  virtual std::vector<engine::Object*> LoadAll() = 0;
  virtual void UnLoad(bool unloadAll) {}
  template <class T>
  T* Load(const std::string& name) {
    return dynamic_cast<T*>(Load(name));
  }
  template <class T>
  T* Instantiate() {
    return dynamic_cast<T*>(Instantiate());
  }
  virtual void Clear();

  void AddReference();
  void RemoveReference();
  // Ends once the loader is done, checking once per frame.
  engine::Routine Wating();

  // The completion event: run once when the load finishes (the manager's own handler first).
  void AddComplete(LoaderComplete handler) { m_completeHandler.push_back(std::move(handler)); }

 protected:
  void ActionComplete();
  void DestoryLoader();

  bool m_IsDone = false;
  int m_RefCount = 0;
  std::string m_strError;
  bool m_AllowDelete = false;

 private:
  std::vector<LoaderComplete> m_completeHandler;
};

// A content package from the local package folder (scrambled packages when the application's
// BundleEncyptMode is on).
class BundleLoader final : public Loader {
 public:
  BundleLoader();
  engine::AssetBundle* assetBundle() const { return m_AssetBundle.get(); }
  float progress() const override { return 1; }
  std::string text() const override { return {}; }
  engine::Texture2D* texture() const override { return nullptr; }
  engine::Object* audioClip() const override { return nullptr; }
  engine::Object* MainObject() const override;
  engine::Routine BeginLoad() override;
  engine::Object* Instantiate() override;
  engine::Object* Load(const std::string& name) override;
  std::vector<engine::Object*> LoadAll() override;
  void UnLoad(bool unloadAll) override;
  void Clear() override;

 private:
  engine::Handle<engine::AssetBundle> m_AssetBundle;
  bool m_Loaded = false;
  std::vector<engine::Handle<engine::Object>> m_LoadedObjs;
};

// An engine built-in resource named by the url. This engine builds none in, so the load ends
// with "ResLoad Failed".
class ResourceLoader final : public Loader {
 public:
  ResourceLoader();
  float progress() const override { return m_IsDone ? 1.0f : 0.0f; }
  std::string text() const override;
  engine::Texture2D* texture() const override;
  engine::Object* audioClip() const override { return nullptr; }
  engine::Object* MainObject() const override { return mLoadObject.get(); }
  engine::Routine BeginLoad() override;
  engine::Object* Instantiate() override;
  engine::Object* Load(const std::string& name) override { return mLoadObject.get(); }
  std::vector<engine::Object*> LoadAll() override;

 private:
  engine::Handle<engine::Object> mLoadObject;
};

// A GET request for the url (time-out 3 s); a package when the response is one.
class WebRequestLoader final : public Loader {
 public:
  WebRequestLoader();
  ~WebRequestLoader() override;
  engine::AssetBundle* assetBundle() const { return m_AssetBundle.get(); }
  float progress() const override;
  std::string text() const override;
  engine::Texture2D* texture() const override;
  engine::Object* audioClip() const override { return nullptr; }
  engine::Object* MainObject() const override;
  engine::Routine BeginLoad() override;
  engine::Object* Instantiate() override;
  engine::Object* Load(const std::string& name) override;
  std::vector<engine::Object*> LoadAll() override;
  void UnLoad(bool unloadAll) override;
  void Clear() override;

 private:
  engine::AssetBundle* Package();

  std::unique_ptr<engine::WebRequest> m_CurRequest;
  engine::Handle<engine::AssetBundle> m_AssetBundle;
  std::unique_ptr<engine::Texture2D> m_Texture;
  bool m_Loaded = false;
  std::vector<engine::Handle<engine::Object>> m_LoadedObjs;
};

class LoaderBatch : public std::enable_shared_from_this<LoaderBatch> {
 public:
  static LoaderBatchPtr CreateBatch(const std::vector<std::string>& paths,
                                    BatchComplete completeFun, bool unloadAllLoadedObjects,
                                    EResType resType, app::AssetPathType pathType, bool isurl,
                                    const std::vector<std::any>& arms);

  bool isDone() const;
  bool isError() const;
  int assetCount() const { return static_cast<int>(m_LoaderList.size()); }
  int completeCount() const;
  float progress() const;
  int refCount() const { return m_RefCount; }
  void set_refCount(int count);
  const std::vector<std::any>& batchParams() const { return m_BatchParams; }

  void AddReference() { set_refCount(m_RefCount + 1); }
  void RemoveReference() { set_refCount(m_RefCount - 1); }
  // Lowers each loader's count by one.
  void Reset();
  engine::Routine Wating();
  Loader* GetAsset(int index) const;
  template <class T>
  T GetParameter(int index) const {
    if (index < 0 || index >= static_cast<int>(m_BatchParams.size())) return T{};
    const T* v = std::any_cast<T>(&m_BatchParams[static_cast<std::size_t>(index)]);
    return v ? *v : T{};
  }
  void LoadAll();
  void LoadAllDeps();
  void ForceUnLoadMainLoader();

 private:
  void CheckComplete(Loader* loader);
  void CutAssetRefCount();

  std::vector<std::any> m_BatchParams;
  std::vector<LoaderPtr> m_LoaderList;
  int m_RefCount = 0;
  std::vector<BatchComplete> m_completeHandler;
  bool callCompleted = false;
};

class LoaderManager final : public engine::MonoBehaviour {
 public:
  static constexpr int kMaxCount = 10;

  // The registered manager, or null.
  static LoaderManager* GetInstance() { return s_instance.get(); }
  // Registers the manager under "LoaderManager" (null unregisters).
  static void Register(LoaderManager* manager) { s_instance = manager; }

  // The shared loader of `path`; null for an empty path or without a registered manager.
  static LoaderPtr Load(const std::string& path, LoaderComplete completeFun,
                        bool unloadAllLoadedObjects, EResType resType, app::AssetPathType pathType,
                        bool isurl);
  static LoaderBatchPtr LoadBatchAsset(const std::vector<std::string>& paths,
                                       BatchComplete completeFun, bool unloadAllLoadedObjects,
                                       EResType resType, app::AssetPathType pathType, bool isurl,
                                       const std::vector<std::any>& arms);

  int maxCount() const { return m_MaxCount; }
  void set_maxCount(int) {}  // the limit is fixed

  void DestoryLoaded(Loader* loader);

  // Tests and diagnostics.
  int WaitingCount() const { return static_cast<int>(m_LoaderWating.size()); }
  int LoadingCount() const { return static_cast<int>(m_LoaderLoading.size()); }
  int LoadedCount() const { return static_cast<int>(m_LoaderLoaded.size()); }

 private:
  LoaderPtr LoadShared(const std::string& path, LoaderComplete completeFun,
                       bool unloadAllLoadedObjects, EResType resType, app::AssetPathType pathType,
                       bool isurl);
  LoaderPtr FindLoader(const std::string& path, app::AssetPathType pathType,
                       bool unloadAllLoadedObjects, bool isurl);
  void LoadNext(Loader* loader);
  void BeginLoader(const LoaderPtr& loader);
  engine::Routine CallBackLater(LoaderPtr loader, LoaderComplete completeFun);

  static inline engine::Handle<LoaderManager> s_instance;

  std::vector<LoaderPtr> m_LoaderWating;
  std::vector<LoaderPtr> m_LoaderLoading;
  std::vector<LoaderPtr> m_LoaderLoaded;
  std::int64_t m_PRI = 0;
  int m_MaxCount = kMaxCount;
};

}  // namespace assets
