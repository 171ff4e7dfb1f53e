#include "widgets/media/load_scence.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/resources_setting.h"
#include "assets/scene_res_mgr.h"
#include "engine/async_operation.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "ui/panel_manager.h"

namespace widgets {

namespace {

// While a package load runs, the display stays below 100 so that 100 always means loaded.
constexpr int kLastStepWhileLoading = 99;

}  // namespace

std::set<std::string, std::less<>>& LoadScence::builtInScenes() {
  static std::set<std::string, std::less<>> scenes;
  return scenes;
}

void LoadScence::ResetForTesting() {
  foundation::ComponentSingleton<LoadScence>::ResetForTesting();
  builtInScenes().clear();
  s_builtInScenesReady = false;
}

void LoadScence::LoadGame(const std::string& p_level) {
  HOST_ASSERT_MAIN_THREAD("LoadScence::LoadGame");
  if (!s_builtInScenesReady) {
    const int count = engine::SceneManager::sceneCountInBuildSettings();
    for (int i = 0; i < count; ++i) {
      const std::string path = engine::SceneManager::GetScenePathByBuildIndex(i);
      if (!path.empty()) builtInScenes().insert(std::filesystem::path(path).stem().string());
    }
    s_builtInScenesReady = true;
  }
  if (builtInScenes().contains(p_level) ||
      app::ResourcesSetting::LoaderType != app::ELoaderType::LoaderType_AssetBundle) {
    StartCoroutine(StartLoading_Engine(p_level));
  } else {
    StartCoroutine(StartLoading_Package(p_level));
  }
}

void LoadScence::Push(int display, const std::string& scene) {
  app::ClientEventHelper::PushEvent(GameEventID_LoadingProgress,
                                    {std::any(display), std::any(scene)});
}

void LoadScence::LogLoadingTime(const std::string& scene, double startTime) {
  if (biLogLoading)
    biLogLoading(scene, static_cast<float>(engine::Time::realtimeSinceStartup() - startTime));
}

engine::Routine LoadScence::StartLoading_Engine(std::string scene) {
  int displayProgress = 0;
  int toProgress = 0;
  const double loadingStartTime = engine::Time::realtimeSinceStartup();
  engine::AsyncOperation* op = engine::SceneManager::LoadSceneAsync(scene);
  if (op == nullptr) {
    engine::Debug::LogError("LoadScence: scene '" + scene +
                            "' is not in the application's scene list; nothing is loaded");
    co_return;
  }
  op->set_allowSceneActivation(false);
  while (true) {
    const float p = op->progress();
    if (p < 0.9f) {
      toProgress = static_cast<int>(p * 100);
      if (displayProgress < toProgress) {
        ++displayProgress;
        CheckUIShowAfterSceneLoaded(displayProgress, scene);
        Push(displayProgress, scene);
      }
      co_await m_waitframe;
      continue;
    }
    toProgress = 100;
    if (displayProgress < toProgress) {
      ++displayProgress;
      if (CheckUIShowAfterSceneLoaded(displayProgress, scene)) co_await m_waitframe;
      Push(displayProgress, scene);
      co_await m_waitframe;
      continue;
    }
    op->set_allowSceneActivation(true);
    LogLoadingTime(scene, loadingStartTime);
    co_return;
  }
}

engine::Routine LoadScence::StartLoading_Package(std::string scene) {
  m_isload = false;
  int displayProgress = 0;
  int toProgress = 0;
  const double loadingStartTime = engine::Time::realtimeSinceStartup();
  Push(displayProgress, scene);
  co_await engine::NextFrame{};

  auto load = std::make_shared<PackageLoad>();
  engine::Handle<LoadScence> self(this);
  PackageCompletion done = [self, load](const std::string& name, bool success,
                                        const std::vector<std::any>& args) {
    load->done = true;
    load->success = success;
    if (LoadScence* loader = self.get()) loader->OnLoaded(name, success, args);
  };
  if (loadPackageScene) {
    loadPackageScene(scene, std::move(done));
  } else if (assets::SceneResMgr* res =
                 assets::SceneResMgr::IsReleased() ? nullptr : assets::SceneResMgr::Instance()) {
    res->LoadScene(scene, std::move(done), {});
  } else {
    engine::Debug::LogError("LoadScence: scene '" + scene +
                            "' cannot be loaded: the scene resources are released");
    co_return;
  }

  while (true) {
    if (!load->done) {
      if (displayProgress < kLastStepWhileLoading) {
        ++displayProgress;
        Push(displayProgress, scene);
      }
      co_await engine::NextFrame{};
      continue;
    }
    if (!load->success) {
      engine::Debug::LogError("LoadScence: loading scene '" + scene +
                              "' from its content packages failed");
      co_return;
    }
    toProgress = 100;
    if (displayProgress < toProgress) {
      ++displayProgress;
      while (CheckUIShowAfterSceneLoaded(displayProgress, scene)) co_await engine::NextFrame{};
      Push(displayProgress, scene);
      co_await engine::NextFrame{};
      continue;
    }
    LogLoadingTime(scene, loadingStartTime);
    co_return;
  }
}

bool LoadScence::CheckUIShowAfterSceneLoaded(int displayProgress, const std::string& sceneName) {
  if (sceneName.empty() || displayProgress < 100) return false;
  std::string_view panel;
  if (sceneName == "City") {
    panel = "p_citymainPanel";
  } else if (sceneName == "LaunchGame") {
    panel = "p_loginPanel";
  } else {
    return false;
  }
  app::CsToLuaHelper::GetInstance()->SetStartLuaUI(panel);
  if (ui::PanelManager::IsReleased() || !ui::PanelManager::HasInstance()) return false;
  return ui::PanelManager::Instance()->IsUILoading();
}

void LoadScence::OnLoaded(const std::string& loadName, bool success,
                          const std::vector<std::any>& args) {
  m_isload = true;
}

}  // namespace widgets
