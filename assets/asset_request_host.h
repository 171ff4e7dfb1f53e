// AssetRequestHost: what load requests and batches need of the asset manager (starting a
// request, recording a handed-out asset, tying a reference to a scene object, the weak cache and
// the free list). The asset manager implements it and installs itself while it lives (the seam
// AssetRequestHost.current, filled by that manager); without an installed host, requests are
// neither recorded nor pooled again.
//
// Main thread only. The host is borrowed; whoever installs it uninstalls it before it goes.
#pragma once

#include "assets/asset_ref.h"
#include "engine/seam.h"

namespace engine {
class GameObject;
}

namespace assets {

class AssetLoadRequest;

class AssetRequestHost {
 public:
  virtual ~AssetRequestHost();

  // Starts a prepared request (queued or loaded at once).
  virtual void StartLoad(AssetLoadRequest* req) = 0;
  // Takes a finished request back; it returns to the request pool on a later frame.
  virtual void QueueFree(AssetLoadRequest* req) = 0;
  // Enters a handed-out asset in the table of managed assets (instance id to record).
  virtual void RecordAsset(const AssetHandle& handle) = 0;
  // Ties the record to the scene object through its AssetRefHelper.
  virtual void AddAssetRefToObject(engine::GameObject* go, const AssetRefPtr& ref) = 0;
  // Holds the record on the weak list until the next scene load.
  virtual void WeakCache(const AssetHandle& handle) = 0;

  // The installed host (null before the asset manager exists, after it was released).
  static inline engine::Seam<AssetRequestHost*> current{"AssetRequestHost.current", nullptr};

  // The installed host, or null.
  static AssetRequestHost* Current() { return *current; }
  // Installs `host` (null uninstalls).
  static void SetCurrent(AssetRequestHost* host) {
    if (host != nullptr)
      current.Fill(host);
    else
      current.Reset();
  }
};

}  // namespace assets
