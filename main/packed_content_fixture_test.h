// A test over the content the build packs (HOST_BUNDLE_ROOT): a fresh data folder holding the
// packages as installed content, the application configured over it and the host's seams
// reset; at the end the Lua host, the asset facade and the asset manager are released and the
// host reset again. `m_extraReset` runs after that reset, before the application's.
//
// Main thread only (the engine's tests).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/lua_manager.h"
#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "startup/host_seams.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace main_test {

class PackedContentTest : public testing_support::EngineTest {
 protected:
  // With `installSeams`, the start-up's seams are installed as the program does.
  explicit PackedContentTest(const std::string& name, bool installSeams)
      : m_temp(name), m_data(m_temp.path()) {
    app::ResetHostForTesting();
    namespace fs = std::filesystem;
    fs::create_directories(m_data / "DataPC");
    fs::copy(HOST_BUNDLE_ROOT, m_data / "DataPC" / "AssetBundle", fs::copy_options::recursive);
    engine::ApplicationFacts facts;
    facts.persistentDataPath = m_data.string();
    facts.dataPath = (m_data / "app").string();
    engine::Application::Configure(facts);
    if (installSeams) app::InstallSeams();
    app::ResourcesSetting::SetPlatform(engine::Application::platform());
  }
  ~PackedContentTest() override {
    if (m_lua) engine::Object::DestroyImmediate(m_lua->gameObject());
    if (assets::AssetVelotra* v = assets::AssetVelotra::Instance()) v->Release();
    if (assets::AssetManager* m = assets::AssetManager::Instance()) m->Release();
    app::ResetHostForTesting();
    if (m_extraReset) m_extraReset();
  }

  testing_support::TempDir m_temp;
  std::filesystem::path m_data;
  engine::Handle<app::LuaManager> m_lua;
  std::function<void()> m_extraReset;
};

}  // namespace main_test
