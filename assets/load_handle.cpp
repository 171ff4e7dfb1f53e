#include "assets/load_handle.h"

namespace assets {
namespace detail {
namespace {
engine::Routine Nothing() { co_return; }
}  // namespace

engine::Routine LoadPackageScene(std::function<bool()> isDone, std::function<AssetHandle()> result,
                                 std::function<std::vector<std::string>(engine::Object*)> scenesOf,
                                 std::string assetName, engine::LoadSceneMode mode) {
  engine::WaitUntil packageDone{std::move(isDone)};
  co_await std::move(packageDone);

  AssetHandle handle = result();
  std::vector<std::string> scenes = scenesOf(handle.asset());
  if (scenes.empty()) {
    engine::Debug::LogError("load scene failed." + assetName);
    co_return;
  }
  if (AssetRequestHost* host = AssetRequestHost::Current()) host->WeakCache(handle);
  engine::AsyncOperation* op = engine::SceneManager::LoadSceneAsync(scenes.front(), mode);
  if (op) co_await *op;
}

}  // namespace detail

engine::Routine InvalidLoadHandle::LoadScene(engine::LoadSceneMode) { return detail::Nothing(); }

}  // namespace assets
