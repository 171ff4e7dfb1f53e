// AssetsLoadBatch: several load requests started together, reported once when all of them have
// completed; PreloadRequest: a batch that also keeps its assets loaded until the next scene load.
//
// Main thread only. The batch borrows its requests (they belong to the request pool); requests
// added with autoFree on are taken over and freed by the batch after its own callback. The
// caller owns the batch: destroying it before it completes releases what it holds and lets its
// taken-over requests free themselves when they complete.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "assets/asset_load_request.h"
#include "engine/routine.h"

namespace engine {
class GameObject;
}

namespace assets {

class AssetsLoadBatch {
 public:
  using OnBatchCompleted = std::function<void(AssetsLoadBatch* batch)>;

  AssetsLoadBatch();
  virtual ~AssetsLoadBatch();
  AssetsLoadBatch(const AssetsLoadBatch&) = delete;
  AssetsLoadBatch& operator=(const AssetsLoadBatch&) = delete;

  // A pooled request with autoFree on, for `path` as `type`, tied to autoRefObject; then added.
  void AddRequest(std::string path, const std::type_info* type,
                  engine::GameObject* autoRefObject = nullptr);
  template <class T>
  void AddRequest(std::string path, engine::GameObject* autoRefObject = nullptr) {
    AddRequest(std::move(path), &typeid(T), autoRefObject);
  }
  // Appends req and subscribes to its completion (after the subscribers it has). An autoFree
  // request is taken over: its autoFree is cleared and the batch frees it after completing.
  void AddRequest(AssetLoadRequest* req);

  // The first request for exactly this path, or null.
  AssetLoadRequest* GetRequest(std::string_view path) const;
  const std::vector<AssetLoadRequest*>& GetRequests() const { return reqs; }

  // Stores the callback, counts the requests as pending and starts each through the asset
  // manager, in order. Requests that complete inside the call count down at once, so the batch
  // may complete before Start returns. A batch without requests is done at once and never calls
  // the callback. Start a batch once.
  void Start(OnBatchCompleted onCompleted);

  bool isDone() const { return pendingCount <= 0; }
  // The waitable step: true while requests are pending.
  bool MoveNext() const { return pendingCount > 0; }
  // For routines: `co_await batch->Wait();`. The batch must outlive the wait.
  engine::WaitUntil Wait() const;

  // Forgets the requests (frees nothing), the callback and the count.
  virtual void Reset();

 protected:
  // Runs when the last request has completed: releases the batch's references, raises the
  // callback, then frees the taken-over requests.
  virtual void OnCompleted();

  OnBatchCompleted onBatchCompleted;
  std::vector<AssetLoadRequest*> reqs;
  int pendingCount = 0;
  std::vector<AssetLoadRequest*> ownedRequests;

 private:
  void OnRequestCompleted(AssetLoadRequest* req);

  // Requests reach the batch through this token; it reads null once the batch is gone.
  std::shared_ptr<AssetsLoadBatch*> m_self;
  // References taken for completed requests and not yet released.
  std::vector<AssetHandle> m_held;
};

class PreloadRequest : public AssetsLoadBatch {
 protected:
  // Puts every request's asset on the asset manager's weak list, then completes as a batch.
  void OnCompleted() override;
};

}  // namespace assets
