#include "assets/assets_load_batch.h"

#include "assets/asset_request_host.h"
#include "engine/log.h"

namespace assets {

AssetsLoadBatch::AssetsLoadBatch() : m_self(std::make_shared<AssetsLoadBatch*>(this)) {}

AssetsLoadBatch::~AssetsLoadBatch() {
  *m_self = nullptr;
  if (pendingCount <= 0) return;
  // Gone before completing: release what the batch holds, and let the requests it took over
  // free themselves (those already done are freed now).
  for (const AssetHandle& h : m_held) h.RleaseAssetRef();
  for (AssetLoadRequest* req : ownedRequests) {
    if (req->isDone()) {
      AssetLoadRequest::Free(req);
    } else {
      req->set_autoFree(true);
    }
  }
}

void AssetsLoadBatch::AddRequest(std::string path, const std::type_info* type,
                                 engine::GameObject* autoRefObject) {
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  req->set_path(std::move(path));
  req->set_type(type);
  req->set_autoRefObject(autoRefObject);
  AddRequest(req);
}

void AssetsLoadBatch::AddRequest(AssetLoadRequest* req) {
  if (!req) return;
  reqs.push_back(req);
  std::weak_ptr<AssetsLoadBatch*> self = m_self;
  req->AddOnCompleted([self](AssetLoadRequest* done) {
    if (auto alive = self.lock()) {
      if (AssetsLoadBatch* batch = *alive) batch->OnRequestCompleted(done);
    }
  });
  if (req->autoFree()) {
    req->set_autoFree(false);
    ownedRequests.push_back(req);
  }
}

AssetLoadRequest* AssetsLoadBatch::GetRequest(std::string_view path) const {
  for (AssetLoadRequest* req : reqs) {
    if (req->path() == path) return req;
  }
  return nullptr;
}

void AssetsLoadBatch::Start(OnBatchCompleted onCompleted) {
  onBatchCompleted = std::move(onCompleted);
  pendingCount = static_cast<int>(reqs.size());
  // A copy: a request completing inside the loop may run code that changes the batch.
  std::vector<AssetLoadRequest*> toStart = reqs;
  for (AssetLoadRequest* req : toStart) {
    if (AssetRequestHost* host = AssetRequestHost::Current()) {
      host->StartLoad(req);
    } else {
      engine::Debug::LogError("AssetsLoadBatch.Start: no asset manager for " + req->path());
      req->Complete();
    }
  }
}

engine::WaitUntil AssetsLoadBatch::Wait() const {
  return engine::WaitUntil{[this] { return pendingCount <= 0; }};
}

void AssetsLoadBatch::Reset() {
  ownedRequests.clear();
  reqs.clear();
  onBatchCompleted = nullptr;
  pendingCount = 0;
  m_held.clear();
}

void AssetsLoadBatch::OnRequestCompleted(AssetLoadRequest* req) {
  --pendingCount;
  const AssetHandle& handle = req->assetHandle();
  if (handle.isValid()) {
    handle.RefAsset();
    m_held.push_back(handle);
  }
  if (pendingCount < 1) OnCompleted();
}

void AssetsLoadBatch::OnCompleted() {
  // The references taken as each request completed (requests were not reset meanwhile: the
  // batch holds the taken-over ones, and handles are kept here, not read back).
  std::vector<AssetHandle> held;
  held.swap(m_held);
  for (const AssetHandle& h : held) h.RleaseAssetRef();

  if (onBatchCompleted) {
    // A copy: the callback may reset or refill the batch.
    OnBatchCompleted callback = onBatchCompleted;
    try {
      callback(this);
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    } catch (...) {
      engine::Debug::LogError("AssetsLoadBatch: unknown error in the completion callback");
    }
  }

  std::vector<AssetLoadRequest*> owned;
  owned.swap(ownedRequests);
  for (AssetLoadRequest* req : owned) AssetLoadRequest::Free(req);
}

void PreloadRequest::OnCompleted() {
  if (AssetRequestHost* host = AssetRequestHost::Current()) {
    for (AssetLoadRequest* req : reqs) host->WeakCache(req->assetHandle());
  }
  AssetsLoadBatch::OnCompleted();
}

}  // namespace assets
