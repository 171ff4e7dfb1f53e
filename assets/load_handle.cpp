#include "assets/load_handle.h"

#include <vector>

#include "assets/asset_request_host.h"
#include "engine/async_operation.h"
#include "engine/log.h"

namespace assets {

engine::Routine InvalidLoadHandle::LoadScene(engine::LoadSceneMode) { co_return; }

engine::Routine AbHandle::LoadScene(engine::LoadSceneMode mode) {
  // Copies: the routine may outlive the handle's table entry.
  IPackageLoader* packageLoader = loader;
  std::string name = assetName;
  std::shared_ptr<const IPackageLoader::PackageRequest> req =
      packageLoader->LoadPackageAsync(abPath, AssetLoadRequest::Priority_Common);
  co_await engine::WaitUntil{[req] { return req->isDone(); }};

  AssetHandle handle = req->assetHandle();
  std::vector<std::string> scenes = packageLoader->ScenePathsOf(handle.asset());
  if (scenes.empty()) {
    engine::Debug::LogError("load scene failed." + name);
    co_return;
  }
  if (AssetRequestHost* host = AssetRequestHost::Current()) host->WeakCache(handle);
  engine::AsyncOperation* op = engine::SceneManager::LoadSceneAsync(scenes.front(), mode);
  if (op) co_await *op;
}

AssetHandle AbHandle::LoadNowAs(const std::type_info& type) {
  // A typed load always asks for an asset by name; an empty name names no asset.
  if (assetName.empty()) {
    loader->LoadAssetBundle(abPath);
    return AssetHandle::invalid;
  }
  return loader->LoadFromAb(abPath, assetName, &type);
}

}  // namespace assets
