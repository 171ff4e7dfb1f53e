#include "assets/lua_package_source.h"

#include <typeinfo>

#include "assets/asset_manager.h"

namespace assets {

std::shared_ptr<app::ILuaBundleBatch> LuaPackageSource::StartBatch(
    std::vector<app::LuaBundleRequest> requests) {
  AssetManager* mgr = AssetManager::Instance();
  if (!mgr) return app::LuaBundleSource::FailedBatch(std::move(requests));
  auto result = std::make_shared<LuaPackageBatch>();
  result->m_batch = std::make_unique<AssetsLoadBatch>();
  for (app::LuaBundleRequest& r : requests) {
    AssetLoadRequest* req = AssetLoadRequest::Get(true);
    req->set_path(r.path);
    req->set_type(&typeid(engine::AssetBundle));
    req->AttachData("filePath", r.filePath);
    result->m_filePaths.push_back(r.filePath);
    result->m_batch->AddRequest(req);
  }
  result->m_packages.resize(result->m_filePaths.size());
  if (requests.empty()) {
    result->m_done = true;
    return result;
  }
  std::weak_ptr<LuaPackageBatch> weak = result;
  result->m_batch->Start([weak](AssetsLoadBatch* b) {
    if (AssetManager* m = AssetManager::Instance())
      for (AssetLoadRequest* r : b->GetRequests()) m->CacheAsset(r->assetHandle());
    if (auto live = weak.lock()) live->Complete(b);
  });
  return result;
}

}  // namespace assets
