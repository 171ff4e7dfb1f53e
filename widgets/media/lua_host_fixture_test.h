// The fixture of the media components' tests: the engine, a fresh client event bus and a Lua host
// (a LuaManager on a kept object "GameManager", reached through CsToLuaHelper's hook) whose global
// "ShowPanel" records the panels asked for. Lua() runs a chunk in it; Shown() answers the panels
// asked for since the last call, joined by ",". The application's data folder is the fixture's
// temporary folder m_dir (its packaged files under "StreamingAssets").
#pragma once

#include <string>
#include <string_view>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/lua_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"

namespace widgets {

class LuaHostTest : public testing_support::EngineTest {
 protected:
  LuaHostTest() {
    app::ClientEventManager::ResetForTesting();
    engine::ApplicationFacts facts;
    facts.dataPath = m_dir.str();
    facts.settings = {{"AppConst", {{"LuaBundleMode", false}}}};
    engine::Application::Configure(facts);
    app::AppConst::ApplyProfile();
    app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    app::ResourcesPath::Reset();
    engine::GameObject* host = engine::GameObject::Create("GameManager");
    engine::Object::DontDestroyOnLoad(host);  // scene loads must not take the scripts away
    m_lua = host->AddComponent<app::LuaManager>();
    RunRoutine(m_lua->InitStart(true));
    Lua("shown = {} function ShowPanel(name) shown[#shown + 1] = name end");
    app::CsToLuaHelper::host.Fill({[this] { return m_lua; }, [] { return true; }, nullptr});
  }
  ~LuaHostTest() override {
    app::CsToLuaHelper::host.Reset();
    app::ResourcesSetting::Reset();
    app::ResourcesPath::Reset();
    app::AppConst::Reset();
    engine::Application::Reset();
  }

  bool Lua(std::string_view chunk) { return testing_support::LuaRun(m_lua->lua()->L(), chunk); }
  std::string Shown() {
    std::string out = testing_support::LuaEval(m_lua->lua()->L(), "table.concat(shown, ',')");
    Lua("shown = {}");
    return out;
  }

  testing_support::TempDir m_dir{"media"};
  app::LuaManager* m_lua = nullptr;
};

}  // namespace widgets
