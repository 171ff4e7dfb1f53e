#include "main/host_program.h"

#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

#include "app/app_const.h"
#include "engine/application.h"
#include "engine/component.h"
#include "engine/device_profile.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "engine/ui/ui_components.h"
#include "platform/age_gate_scene.h"
#include "platform/app_link_object.h"
#include "startup/app_facade.h"
#include "startup/host_seams.h"
#include "update/system_language.h"
#include "update/ui_update_info_panel.h"
#include "update/update_controller.h"
#include "update/update_proxy.h"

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

// The first scene's UI root: "Canvas" with the root "Canvas0" of the lowest layer, under which
// the start-up proxy places the update screen.
void CreateUIRoot() {
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->set_layer(5);
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::RectTransform>()->sizeDelta = {1280, 720};
  engine::GameObject* layer0 = engine::GameObject::Create("Canvas0", canvas->transform());
  layer0->set_layer(5);
  auto* rect = layer0->AddComponent<engine::RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
}

// One line of the update flow's timeline: the state (or the screen operation) and its arguments,
// a message id or a dialog's code followed by its built-in text.
std::string TimelineLine(const update::ScreenReport& report) {
  std::string line = "update: ";
  line += report.operation == "UpdateCtrlState" ? std::string(update::StateName(report.state))
                                                : report.operation;
  for (std::size_t i = 0; i < report.args.size(); ++i) {
    const update::UpdateArg& arg = report.args[i];
    line += ' ';
    if (const int* n = std::get_if<int>(&arg)) {
      line += std::to_string(*n);
      std::string text;
      if (report.args.size() == 1)
        text = update::SystemLanguage::GetSystemLang(*n);
      else if (i == 1)
        text = update::SystemLanguage::GetErrorMsg(*n);
      if (!text.empty()) line += " \"" + text + "\"";
    } else if (const std::string* t = std::get_if<std::string>(&arg)) {
      line += "\"" + *t + "\"";
    } else if (std::holds_alternative<update::UpdateAction>(arg)) {
      line += "<action>";
    } else {
      line += "<none>";
    }
  }
  return line;
}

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

bool ReleaseUnusedGnuTls() {
  static bool released = false;
  if (released) return false;
  // Looked up, not linked: the program has no GnuTLS dependency of its own.
  auto* deinit = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "gnutls_global_deinit"));
  if (!deinit) return false;
  released = true;
  deinit();
  return true;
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

  // The seams the start-up fills and the registry, before the first scene: the update flow uses
  // the seams, and the registry's quit watcher releases what was started when the program quits
  // during the update flow.
  app::InstallSeams();
  app::AppFacade::Instance();
  // The update flow's states and progress, as they reach the update screen.
  update::screenTap.Fill(
      [](const update::ScreenReport& report) { engine::Debug::Log(TimelineLine(report)); });
  // The first scene: the heartbeat, the UI root, the update screen, the age gate and the
  // start-up proxy, which the gate activates once it has decided the mode (never in Blocked
  // mode); the proxy runs the update flow and then hands over to the application frame.
  engine::SceneManager::RegisterScene(std::string(kFirstScene), [] {
    engine::GameObject::Create("HostHeartbeat")->AddComponent<HostHeartbeat>();
    CreateUIRoot();
    update::UIUpdateInfoPanel* screen = update::CreateUpdateScreen();
    engine::GameObject* startUp = engine::GameObject::Create("UpdateProxy");
    startUp->SetActive(false);  // the proxy begins (asks for the address) when the gate says so
    startUp->AddComponent<update::UpdateProxy>()->mUpdateObj = screen->gameObject();
    platform::AgeGateScene::Build({startUp});
    engine::GameObject::Create("AppLinkObject")->AddComponent<platform::AppLinkObject>();
  });
  // The empty scene that the asset system passes through between two package scenes.
  engine::SceneManager::RegisterScene("empty", [] {});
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
