#include "assets/scene_res_mgr.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "app/resources_setting.h"
#include "assets/asset_velotra.h"
#include "engine/asset_bundle.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/text_asset.h"

namespace assets {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// A block name names a file inside the block folder: no absolute path, no parent step.
bool StaysInFolder(const std::string& name) {
  std::filesystem::path p(name);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return name.find('\\') == std::string::npos;
}

float Phase(bool end, const engine::AsyncOperation* op, float weight) {
  if (end) return weight;
  return op ? weight * op->progress() : 0.0f;
}

}  // namespace

engine::Routine SceneResMgr::UnloadUnusedAssets() {
  engine::AsyncOperation* op = engine::Resources::UnloadUnusedAssets();
  mUnloadUnuseOperation = op;
  co_await *op;
  // The operation is the engine's until the next unloading starts; read it only while current.
  if (mUnloadUnuseOperation == op) op->set_allowSceneActivation(true);
  mUnloadUnuseEnd = true;
  // Destroyed objects' memory is reclaimed by the engine's frames; there is no collector to run.
}

void SceneResMgr::LoadScene(const std::string& sceneName, SceneDelegate completeFun,
                            std::vector<std::any> args) {
  StartCoroutine(LoadSceneExecute(sceneName, std::move(completeFun), std::move(args)));
}

void SceneResMgr::ReLoad() {
  mLoadSceneOperation = nullptr;
  mUnLoadSceneOperation = nullptr;
  mUnloadUnuseOperation = nullptr;
  mLoadingScene = false;
  mUnLoadSceneEnd = false;
  mUnloadUnuseEnd = false;
  mLoadSceneEnd = false;
}

void SceneResMgr::Clear() {
  ReLoad();
  if (mLoadLevelBatch) mLoadLevelBatch->RemoveReference();
  mLoadLevelBatch.reset();
}

engine::Routine SceneResMgr::LoadSceneExecute(std::string sceneName, SceneDelegate completeFun,
                                              std::vector<std::any> args) {
  if (sceneName == mCurrentSceneName)
    ReLoad();
  else
    Clear();
  mCurrentSceneName = sceneName;
  mLoadingScene = true;
  if (sceneName.empty()) {
    co_await engine::NextFrame{};
    ActionDelegate(sceneName, false, completeFun, args);
    co_return;
  }
  co_await AssetVelotra::LoadScene(sceneName);
  mUnloadUnuseEnd = true;
  // Success is the scene being there, not the routine having ended: a scene no package holds
  // (or a load that could not start) is reported as failed.
  bool loaded = false;
  for (int i = 0; i < engine::SceneManager::sceneCount() && !loaded; ++i) {
    const engine::Scene* scene = engine::SceneManager::GetSceneAt(i);
    // Package scenes are named by the scene, loose ones by their file's path.
    loaded = scene != nullptr && scene->isLoaded() &&
             (scene->name() == sceneName ||
              std::filesystem::path(scene->name()).stem().string() == sceneName);
  }
  if (!loaded) engine::Debug::LogError("SceneResMgr: scene " + sceneName + " was not loaded");
  ActionDelegate(sceneName, loaded, completeFun, args);
}

void SceneResMgr::ActionDelegate(const std::string& sceneName, bool success,
                                 const SceneDelegate& fun, const std::vector<std::any>& args) {
  if (fun) {
    try {
      fun(sceneName, success, args);
    } catch (const std::exception& e) {
      engine::Debug::LogWarning(e.what());
    }
  }
  mLoadingScene = false;
}

bool SceneResMgr::IsCurScene(const std::string& sceneName) const {
  return !mLoadingScene && sceneName == mCurrentSceneName;
}

float SceneResMgr::unloadscene_progress() const {
  return mUnLoadSceneEnd ? 1.0f : (mUnLoadSceneOperation ? mUnLoadSceneOperation->progress() : 0);
}
float SceneResMgr::unloadunuse_progress() const {
  return mUnloadUnuseEnd ? 1.0f : (mUnloadUnuseOperation ? mUnloadUnuseOperation->progress() : 0);
}
float SceneResMgr::loadlevel_progress() const {
  return mLoadSceneEnd ? 1.0f : (mLoadSceneOperation ? mLoadSceneOperation->progress() : 0);
}
float SceneResMgr::loadlbundle_progress() const {
  return mLoadBundleEnd ? 1.0f : (mLoadLevelBatch ? mLoadLevelBatch->progress() : 0);
}

float SceneResMgr::progress() const {
  float batch = mLoadBundleEnd ? 0.3f : (mLoadLevelBatch ? 0.3f * mLoadLevelBatch->progress() : 0);
  return Phase(mUnLoadSceneEnd, mUnLoadSceneOperation, 0.2f) +
         Phase(mUnloadUnuseEnd, mUnloadUnuseOperation, 0.2f) +
         Phase(mLoadSceneEnd, mLoadSceneOperation, 0.3f) + batch;
}

void SceneResMgr::LoadBlock(const std::string& blockName, BlockDelegate fun) {
  if (blockName.empty()) {
    m_BlockName = blockName;
    m_BlockData.reset();
    ActionBlockDelegate(fun, true);
    return;
  }
  if (blockName == m_BlockName && m_BlockData) {
    ActionBlockDelegate(fun, false);
    return;
  }
  StartCoroutine(LoadBlockExecute(blockName, std::move(fun)));
}

engine::Routine SceneResMgr::LoadBlockExecute(std::string blockName, BlockDelegate fun) {
  co_await LoadBlockAsync(blockName);
  ActionBlockDelegate(fun, true);
}

engine::Routine SceneResMgr::LoadBlockAsync(std::string blockName) {
  if (blockName.empty()) co_return;
  m_BlockName = blockName;
  m_BlockData.reset();
  if (app::ResourcesSetting::LoaderType != app::ELoaderType::LoaderType_Local) {
    const std::string lower = Lower(blockName);
    LoaderPtr loader = LoaderManager::Load(
        app::ResourcesSetting::BundleBlockFolder + "/" + lower + "_obs" + ".bundle", nullptr, false,
        EResType::AssetType_Block, app::AssetPathType::Type_RunAssets, false);
    if (!loader) co_return;
    co_await loader->Wating();
    if (loader->error().empty())
      if (auto* text = loader->Load<engine::TextAsset>(lower))
        m_BlockData = std::make_shared<const std::vector<std::uint8_t>>(text->bytes().begin(),
                                                                        text->bytes().end());
    co_return;
  }
  // The name comes from the scripts: it must not lead out of the block folder.
  if (!StaysInFolder(blockName)) {
    engine::Debug::LogError("refused block name:" + blockName);
    co_return;
  }
  std::ifstream in("conf/scene/obs/" + blockName + ".obs", std::ios::binary);
  if (!in) co_return;
  m_BlockData = std::make_shared<const std::vector<std::uint8_t>>(
      (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void SceneResMgr::ActionBlockDelegate(const BlockDelegate& fun, bool reload) {
  if (!fun) return;
  try {
    fun(m_BlockName, m_BlockData, reload);
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(e.what());
  }
}

}  // namespace assets
