/*
 * Takes a request from the pool, completes it and sends it back. Complete reports a valid asset to
 * the current AssetRequestHost, then runs the subscribers and, with autoFree on, calls Free. Free
 * only queues the request with that host, so its fields stay readable until Reset clears them.
 */
#include "assets/asset_load_request.h"

#include <exception>

#include "assets/asset_request_host.h"
#include "engine/log.h"

namespace assets {

AssetRequestHost::~AssetRequestHost() {
  // A host that has already been replaced must not uninstall its successor.
  if (Current() == this) SetCurrent(nullptr);
}

GCPool<AssetLoadRequest>& AssetLoadRequest::pool() {
  static GCPool<AssetLoadRequest> requests;
  return requests;
}

AssetLoadRequest* AssetLoadRequest::Get(bool autoFree) {
  AssetLoadRequest* req = pool().Get();
  req->m_autoFree = autoFree;
  return req;
}

void AssetLoadRequest::Free(AssetLoadRequest* req) {
  if (!req) return;
  if (AssetRequestHost* host = AssetRequestHost::Current()) host->QueueFree(req);
}

int AssetLoadRequest::AddOnCompleted(OnCompleted callback) {
  if (!callback) return 0;
  // Ids start at 1, so the 0 given for an empty callback matches no subscriber. Reset leaves the
  // counter running, which keeps an id from before a reset from removing a later subscriber.
  int id = m_nextSubscription++;
  m_onCompleted.push_back({id, std::move(callback)});
  return id;
}

void AssetLoadRequest::RemoveOnCompleted(int subscription) {
  for (auto it = m_onCompleted.begin(); it != m_onCompleted.end(); ++it) {
    if (it->id == subscription) {
      m_onCompleted.erase(it);
      return;
    }
  }
}

void AssetLoadRequest::AttachData(std::string key, std::any data) {
  m_userData[std::move(key)] = std::move(data);
}

const std::any* AssetLoadRequest::GetData(std::string_view key) const {
  if (m_userData.empty()) return nullptr;
  auto it = m_userData.find(std::string(key));
  return it == m_userData.end() ? nullptr : &it->second;
}

engine::WaitUntil AssetLoadRequest::Wait() {
  // Reset clears m_isDone, so a waiter testing that alone would go on to wait for the next user's
  // load; the changed generation releases it.
  std::uint64_t generation = m_generation;
  return engine::WaitUntil{[this, generation] { return m_isDone || m_generation != generation; }};
}

void AssetLoadRequest::Reset() {
  m_path.clear();
  m_isDone = false;
  m_onCompleted.clear();
  m_priority = Priority_Common;
  m_autoRefObject.reset();
  m_hasAutoRef = false;
  m_userData.clear();
  m_assetHandle = AssetHandle();
  m_type = nullptr;
  m_autoFree = false;
  m_isUrl = false;
  ++m_generation;
}

void AssetLoadRequest::Complete() {
  if (m_isDone) return;
  // Set before the host and the subscribers are called, so a nested Complete returns at once and
  // callbacks already see the request as done.
  m_isDone = true;

  if (m_assetHandle.isValid()) {
    if (AssetRequestHost* host = AssetRequestHost::Current()) {
      host->RecordAsset(m_assetHandle);
      if (m_hasAutoRef) {
        // The owner may have been destroyed since it was set; the asset is then recorded but tied
        // to nothing.
        if (engine::GameObject* go = m_autoRefObject.get()) {
          host->AddAssetRefToObject(go, m_assetHandle.assetRef());
        }
      }
    }
  }

  if (m_onCompleted.empty()) return;

  // The subscribers of this moment, so one may subscribe or unsubscribe from within another.
  // Each runs whatever an earlier one threw: a batch or a joined request waiting further down
  // the list must still hear of the completion.
  std::vector<Subscriber> subscribers = m_onCompleted;
  for (Subscriber& s : subscribers) {
    try {
      s.callback(this);
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    } catch (...) {
      engine::Debug::LogError("AssetLoadRequest: unknown error in a completion callback");
    }
  }

  // The flag is read after the subscribers have run, so one of them can still turn autoFree off
  // and keep the request.
  if (m_autoFree) Free(this);
}

}  // namespace assets
