// StartupTest: a fresh engine per test over a temporary persistent folder holding the scripts of
// the search-path mode, with the start-up's singletons and hooks forgotten before and after.
// Main thread only.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/app_const.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "app/startup/game_manager.h"
#include "engine/application_facts.h"
#include "testing/engine_fixture.h"

namespace app {

class StartupTest : public testing_support::EngineTest {
 protected:
  StartupTest() {
    GameManager::ResetStartupForTesting();
    root_ = std::filesystem::temp_directory_path() /
            ("startup_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_));
    std::filesystem::create_directories(root_);
    engine::ApplicationFacts facts;
    facts.persistentDataPath = root_.string();
    facts.dataPath = (root_ / "app").string();
    facts.settings = {{"AppConst", {{"LuaBundleMode", false}}}};
    engine::Application::Configure(facts);
    ResourcesPath::Reset();
    ResourcesSetting::Reset();
    ResourcesSetting::SetPlatform(engine::Application::platform());
    AppConst::Reset();
    AppConst::ApplyProfile();  // as the program does: the switches come from the profile
  }
  ~StartupTest() override {
    ResetEngine();  // quits nothing; destroys the managers while the registry still exists
    GameManager::ResetStartupForTesting();
    ResourcesPath::Reset();
    ResourcesSetting::Reset();
    AppConst::Reset();
    engine::Application::Reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  void WriteScript(const std::string& name, std::string_view text) {
    std::filesystem::path path = root_ / "DataPC" / "lua" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  void WriteSampleScripts() {
    WriteScript("Main.lua", "function Main() Debugger.Log('main ran') end");
    WriteScript("Logic/Game.lua",
                "Game = {}\n"
                "function Game.OnInitOK() Debugger.Log('game init ok') end\n"
                "function Game.OnApplicationPause(p) Debugger.Log('paused ' .. tostring(p)) end\n"
                "return Game");
  }

  // Index of the first captured line containing `text`; -1 when none.
  int LineOf(std::string_view text) {
    auto lines = log().Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].message.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  static inline int counter_ = 0;
  std::filesystem::path root_;
};

}  // namespace app
