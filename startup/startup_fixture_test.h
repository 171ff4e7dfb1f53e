// StartupTest: a fresh engine per test over a temporary persistent folder holding the scripts of
// the search-path mode, with the host's seams, singletons and statics reset before and after
// (ResetHostForTesting).
// Main thread only.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/app_const.h"
#include "app/resources_setting.h"
#include "engine/application_facts.h"
#include "startup/host_seams.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace app {

class StartupTest : public testing_support::EngineTest {
 protected:
  StartupTest() {
    ResetHostForTesting();
    engine::ApplicationFacts facts;
    facts.persistentDataPath = m_root.string();
    facts.dataPath = (m_root / "app").string();
    facts.settings = {{"AppConst", {{"LuaBundleMode", false}}}};
    engine::Application::Configure(facts);
    ResourcesSetting::SetPlatform(engine::Application::platform());
    AppConst::ApplyProfile();  // as the program does: the switches come from the profile
  }
  ~StartupTest() override {
    ResetEngine();  // quits nothing; destroys the managers while the registry still exists
    ResetHostForTesting();
  }

  void WriteScript(const std::string& name, std::string_view text) {
    std::filesystem::path path = m_root / "DataPC" / "lua" / name;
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

  testing_support::TempDir m_temp{"startup_test"};
  std::filesystem::path m_root = m_temp.path();
};

}  // namespace app
