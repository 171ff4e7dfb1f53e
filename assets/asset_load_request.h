// AssetLoadRequest: the pooled unit of every asynchronous asset load. Take one with Get(), fill
// it in, hand it to the asset manager's StartLoad, and learn of the result through its completion
// event or by waiting on it from a routine (`co_await req->Wait();`).
//
// Main thread only. Requests belong to the static pool (pool()); Get() lends one out and Free()
// hands it back through the asset manager's free list, which resets it one or more frames later.
// A request with autoFree on goes back after its completion event: its subscribers may use it
// only while they run.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/asset_ref.h"
#include "assets/gc_pool.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace assets {

class AssetLoadRequest : public IGCPool {
 public:
  // Loaded at once, never queued.
  static constexpr int Priority_Sync = 0;
  // Lowest value the per-frame pass starts asynchronously; below it loads synchronously there.
  static constexpr int Priority_Fast = 100;
  // Default priority of a new or reset request.
  static constexpr int Priority_Common = 1000;
  // From here on the package loader never takes its same-frame shortcut.
  static constexpr int Priority_Slow = 2000;
  // Top of the scale: an engine load gets the engine priority Priority_Max - priority.
  static constexpr int Priority_Max = 10000;

  using OnCompleted = std::function<void(AssetLoadRequest* req)>;

  AssetLoadRequest() = default;
  AssetLoadRequest(const AssetLoadRequest&) = delete;
  AssetLoadRequest& operator=(const AssetLoadRequest&) = delete;

  // A request from the pool (a new one when it is empty), all fields at their defaults but
  // autoFree.
  static AssetLoadRequest* Get(bool autoFree);
  // Hands the request to the asset manager's free list; does nothing when no asset manager is
  // installed (the request is then not pooled again).
  static void Free(AssetLoadRequest* req);
  // The request pool.
  static GCPool<AssetLoadRequest>& pool();

  // The asset path, or the URL of a web request.
  const std::string& path() const { return m_path; }
  void set_path(std::string path) { m_path = std::move(path); }
  // The path when this is a web request, else empty.
  std::string url() const { return m_isUrl ? m_path : std::string(); }
  // Sets the path and marks the request as a web request.
  void set_url(std::string url) {
    m_path = std::move(url);
    m_isUrl = true;
  }
  bool isUrl() const { return m_isUrl; }
  void set_isUrl(bool isUrl) { m_isUrl = isUrl; }

  // Wanted asset type; null = whatever the package holds under the name.
  const std::type_info* type() const { return m_type; }
  void set_type(const std::type_info* type) { m_type = type; }

  int priority() const { return m_priority; }
  void set_priority(int priority) { m_priority = priority; }

  // Scene object the loaded asset's reference is tied to on completion; null once destroyed.
  engine::GameObject* autoRefObject() const { return m_autoRefObject.get(); }
  void set_autoRefObject(engine::GameObject* go) {
    m_autoRefObject = go;
    m_hasAutoRef = go != nullptr && go->IsAlive();
  }
  bool hasAutoRef() const { return m_hasAutoRef; }

  bool autoFree() const { return m_autoFree; }
  void set_autoFree(bool autoFree) { m_autoFree = autoFree; }

  bool isDone() const { return m_isDone; }
  // The loaded object, null until done or on failure.
  engine::Object* asset() const { return m_assetHandle.asset(); }
  const AssetHandle& assetHandle() const { return m_assetHandle; }
  void set_assetHandle(AssetHandle handle) { m_assetHandle = std::move(handle); }

  // Completion subscribers, called in subscription order; the result removes the subscriber.
  int AddOnCompleted(OnCompleted callback);
  void RemoveOnCompleted(int subscription);
  bool HasOnCompleted() const { return !m_onCompleted.empty(); }

  // User data by key (the map is made on the first AttachData).
  void AttachData(std::string key, std::any data);
  // The stored value, or null when nothing is attached under the key.
  const std::any* GetData(std::string_view key) const;
  // The value when present and of type T, else null.
  template <class T>
  const T* GetData(std::string_view key) const {
    const std::any* v = GetData(key);
    return v ? std::any_cast<T>(v) : nullptr;
  }
  // The value when present (and of type T), else defaultValue.
  template <class T>
  T GetDataValue(std::string_view key, T defaultValue) const {
    const T* v = GetData<T>(key);
    return v ? *v : std::move(defaultValue);
  }

  // The waitable step: true while the request is not done.
  bool MoveNext() const { return !m_isDone; }
  // For routines: `co_await req->Wait();` resumes once the request is done (or, should it have
  // gone back to the pool meanwhile, once it was reset).
  engine::WaitUntil Wait();

  // Back to the defaults: no path, not done, no subscribers, priority 1000, no reference object,
  // no user data, the invalid handle, no type, autoFree and isUrl off.
  void Reset() override;

  // Completes the request once (later calls do nothing): records a valid asset with the asset
  // manager and ties it to autoRefObject, then raises the completion event. Every subscriber
  // runs; an exception from one is logged at error level and the others still run. With
  // autoFree set the request is freed afterwards; without subscribers it is not freed.
  // Called by the asset manager and the loaders.
  void Complete();

 private:
  struct Subscriber {
    int id;
    OnCompleted callback;
  };

  std::string m_path;
  AssetHandle m_assetHandle;
  const std::type_info* m_type = nullptr;
  bool m_isDone = false;
  int m_priority = Priority_Common;
  engine::Handle<engine::GameObject> m_autoRefObject;
  bool m_hasAutoRef = false;
  bool m_autoFree = false;
  bool m_isUrl = false;
  std::vector<Subscriber> m_onCompleted;
  int m_nextSubscription = 1;
  std::unordered_map<std::string, std::any> m_userData;
  // Counts resets, so a waiter can tell its request was recycled.
  std::uint64_t m_generation = 0;
};

}  // namespace assets
