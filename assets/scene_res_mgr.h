// SceneResMgr: loads scenes through the asset facade (calling back with the name, success and
// the caller's arguments) and loads scene block data: from the block package through the loader
// manager with content packages, from "conf/scene/obs/<name>.obs" in editor mode.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); the block bytes
// are shared with the callbacks that receive them.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/loader_manager.h"
#include "engine/async_operation.h"
#include "engine/routine.h"
#include "foundation/component_singleton.h"

namespace assets {

class SceneResMgr : public foundation::ComponentSingleton<SceneResMgr> {
 public:
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
  using SceneDelegate =
      std::function<void(const std::string& loadName, bool success, const std::vector<std::any>&)>;
  using BlockDelegate = std::function<void(const std::string& blockName, Bytes bytes, bool reload)>;

  void LoadScene(const std::string& sceneName, SceneDelegate completeFun,
                 std::vector<std::any> args);
  void Clear();
  void ReLoad();
  bool IsCurScene(const std::string& sceneName) const;
  void LoadBlock(const std::string& blockName, BlockDelegate fun);

  // The engine's unloading of unused assets as a phase of its own: keeps the operation as the
  // unload-unused progress source, waits for it, allows its activation and sets the phase's end
  // flag. Nothing in this class starts it; a scene load's owner may.
  engine::Routine UnloadUnusedAssets();

  float progress() const;
  bool is_loading() const { return mLoadingScene; }
  const std::string& currentSceneName() const { return mCurrentSceneName; }

 private:
  engine::Routine LoadSceneExecute(std::string sceneName, SceneDelegate completeFun,
                                   std::vector<std::any> args);
  void ActionDelegate(const std::string& sceneName, bool success, const SceneDelegate& fun,
                      const std::vector<std::any>& args);
  engine::Routine LoadBlockExecute(std::string blockName, BlockDelegate fun);
  engine::Routine LoadBlockAsync(std::string blockName);
  void ActionBlockDelegate(const BlockDelegate& fun, bool reload);

  float unloadscene_progress() const;
  float unloadunuse_progress() const;
  float loadlevel_progress() const;
  float loadlbundle_progress() const;

  std::string mCurrentSceneName;
  bool mLoadingScene = false;
  engine::AsyncOperation* mLoadSceneOperation = nullptr;
  engine::AsyncOperation* mUnLoadSceneOperation = nullptr;
  engine::AsyncOperation* mUnloadUnuseOperation = nullptr;
  LoaderBatchPtr mLoadLevelBatch;
  bool mUnLoadSceneEnd = false;
  bool mUnloadUnuseEnd = false;
  bool mLoadSceneEnd = false;
  bool mLoadBundleEnd = false;
  std::string m_BlockName;
  Bytes m_BlockData;
};

}  // namespace assets
