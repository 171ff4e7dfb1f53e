#include "main/host_program.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/app_const.h"
#include "app/startup/app_facade.h"
#include "app/startup/game_manager.h"
#include "engine/application.h"
#include "engine/component.h"
#include "engine/device_profile.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "platform/age_gate_scene.h"

namespace host_main {
namespace {

std::atomic<bool>* g_stop = nullptr;

extern "C" void OnStopSignal(int signal) {
  if (g_stop != nullptr && !g_stop->exchange(true)) return;
  std::signal(signal, SIG_DFL);  // a second signal: stop at once
  std::raise(signal);
}

// Says once a second that the frame loop is running, so the program shows what it does.
class HostHeartbeat : public engine::MonoBehaviour {
 public:
  void Update() override {
    if (engine::Time::realtimeSinceStartup() - m_lastReport < 1.0) return;
    m_lastReport = engine::Time::realtimeSinceStartup();
    engine::Debug::Log("pokerclient: frame " + std::to_string(engine::Time::frameCount()) + ", " +
                       std::to_string(engine::Time::realtimeSinceStartup()).substr(0, 5) + " s");
  }
  void OnApplicationQuit() override { engine::Debug::Log("pokerclient: quitting"); }

 private:
  double m_lastReport = 0;
};

// Runs the application frame's start-up: the first scene's stand-in for the launcher of the
// start-up flow, which takes this over with the hot update before it.
class StartUpRunner : public engine::MonoBehaviour {
 public:
  void Start() override { StartCoroutine(app::AppFacade::Instance().StartUp()); }
};

void EnsureFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) engine::Debug::LogError("pokerclient: cannot create " + folder + ": " + ec.message());
}

}  // namespace

void InstallStopSignals(std::atomic<bool>* stop) {
  g_stop = stop;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void IgnoreBrokenPipe() {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

int Run(std::span<const std::string_view> args, std::atomic<bool>* stop) {
  engine::LaunchConfig config;
  if (engine::Status resolved = engine::ResolveLaunchConfig(args, config); !resolved) {
    std::fprintf(stderr, "pokerclient: %s\n\n%.*s", resolved.message().c_str(),
                 static_cast<int>(engine::CommandLineUsage().size()),
                 engine::CommandLineUsage().data());
    return 2;
  }
  if (config.options.help) {
    std::fwrite(engine::CommandLineUsage().data(), 1, engine::CommandLineUsage().size(), stdout);
    return 0;
  }
  engine::ApplyLaunchConfig(config);
  app::AppConst::ApplyProfile();  // the constants' overrides from the device profile
  EnsureFolder(engine::Application::persistentDataPath());
  EnsureFolder(engine::Application::temporaryCachePath());

  engine::Engine engine;
  engine::Application::SetQuitHandler([&engine] { engine.RequestQuit(); });
  engine::PlayerPrefs::Open(engine::Application::persistentDataPath());

  engine::Debug::Log("pokerclient: platform " +
                     std::string(engine::RuntimePlatformName(engine::Application::platform())) +
                     ", app " + engine::Application::dataPath() + ", data " +
                     engine::Application::persistentDataPath());

  // The first scene: the heartbeat, the age gate and the application frame's start-up, which
  // the gate activates once it has decided the mode (never in Blocked mode).
  engine::SceneManager::RegisterScene(std::string(kFirstScene), [] {
    engine::GameObject::Create("HostHeartbeat")->AddComponent<HostHeartbeat>();
    engine::GameObject* startUp = engine::GameObject::Create("StartUp");
    startUp->AddComponent<StartUpRunner>();
    platform::AgeGateScene::Build({startUp});
  });
  engine::SceneManager::LoadScene(kFirstScene);

  const int fps =
      engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : 30;
  std::int64_t frames =
      engine.RunRealtime(fps, config.options.frames, config.options.seconds, stop);

  // A store that works in memory only (unwritable, locked or unreadable file) saves nothing.
  const bool saved = engine::PlayerPrefs::Save();
  engine::PlayerPrefs::Close();
  engine::Application::SetQuitHandler(nullptr);
  engine::Debug::Log("pokerclient: quit cleanly after " + std::to_string(frames) + " frames; " +
                     (saved ? "settings saved" : "settings not saved (kept in memory only)"));
  return 0;
}

}  // namespace host_main
