// WebLoader: one group of files loaded from web addresses. The asset manager's per-frame pass
// hands it URL requests; the group downloads each URL once through the engine's web requests,
// turns the response into a texture or a text asset (or hands out the raw bytes under
// "__webBytes"), keeps the object under its URL with a record in its own reference table,
// joins requests that arrive while a download runs, and drops objects nobody references after
// a grace period of 30 frames, keeping the recently reused ones.
//
// Main thread only. The group owns the objects it made and the web requests it sent; the
// handles it puts in requests borrow the objects.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_load_request.h"
#include "assets/asset_ref.h"
#include "assets/lru_cache.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/web_request.h"

namespace assets {

class WebLoader {
 public:
  // User-data keys on requests.
  static constexpr const char* kWebGroupKey = "__webGroup";
  static constexpr const char* kWebReqKey = "__webReq";
  static constexpr const char* kWebBytesKey = "__webBytes";
  // Frames an unreferenced object is kept after it was first seen unreferenced.
  static constexpr int kIdleFrames = 30;
  // Seconds between two passes of AutoUnloadUnused.
  static constexpr float kUnloadInterval = 30;

  // The caller's prepared web request (user data "__webReq").
  using WebRequestPtr = std::shared_ptr<engine::WebRequest>;
  // The response bytes (user data "__webBytes"); null after an error.
  using BytesPtr = std::shared_ptr<const std::string>;

  struct WebAssetInfo {
    std::unique_ptr<engine::Object> asset;
    int idleSinceFrame = 0;  // 0 = not marked
  };

  WebLoader() = default;
  ~WebLoader();
  WebLoader(const WebLoader&) = delete;
  WebLoader& operator=(const WebLoader&) = delete;

  void Init(int cacheSize);
  void Load(AssetLoadRequest* req);
  void UnloadUnused(bool clearCache);
  // UnloadUnused(false) at once and then every 30 seconds. Never ends.
  engine::Routine AutoUnloadUnused();

  // Tests and diagnostics.
  bool HasAsset(const std::string& url) const { return webAssets.count(url) != 0; }
  bool IsDownloading(const std::string& url) const { return pendingDownloads.count(url) != 0; }
  int AssetCount() const { return static_cast<int>(webAssets.size()); }
  const LRUCache* Cache() const { return lruCache.get(); }
  AssetRefManager& RefManager() { return webRefManager; }

 private:
  void OnDownloadDone(engine::WebRequest& request);
  // The object made from a finished response for the wanted type, or null.
  static std::unique_ptr<engine::Object> TryCreateAsset(const std::type_info* type,
                                                        const engine::WebRequest& request);
  void AddWebAsset(AssetLoadRequest* req, engine::Object* asset);
  void RemoveWebAsset(const std::string& url);

  AssetRefManager webRefManager{"WebLoader"};
  std::map<std::string, WebAssetInfo> webAssets;
  std::unique_ptr<LRUCache> lruCache;
  std::map<std::string, std::vector<AssetLoadRequest*>> pendingDownloads;
  std::vector<std::string> unloadList;
  // Requests in flight, kept until they complete.
  std::map<engine::WebRequest*, WebRequestPtr> m_sent;
  // Objects destroyed by RemoveWebAsset; freed at the next unloading pass, so raw pointers of
  // the frame can still be tested with IsAlive().
  std::vector<std::unique_ptr<engine::Object>> m_destroyed;
  // Cleared when the group is destroyed, so a late completion does nothing.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace assets
