#include "app/lua_hotfix_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/application_facts.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

class LuaHotfixSettingsTest : public ::testing::Test {
 protected:
  LuaHotfixSettingsTest() {
    engine::ApplicationFacts facts;
    facts.dataPath = m_root.generic_string();
    engine::Application::Configure(facts);
    m_luaDir = m_root.generic_string() + "/client-code/LuaFramework/Lua";
  }
  ~LuaHotfixSettingsTest() override { engine::ResetSeams(); }
  void Touch(const std::string& relative) {
    fs::path p = fs::path(m_luaDir) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "-- script\n";
  }

  testing_support::TempDir m_temp{"lua_hotfix"};
  fs::path m_root = m_temp / "root";  // made by the test where it needs it
  std::string m_luaDir;
  testing_support::LogCapture m_log;
};

TEST_F(LuaHotfixSettingsTest, TheInstanceHoldsTheDefaults) {
  LuaHotfixSettings& s = LuaHotfixSettings::instance();
  EXPECT_EQ(&s, &LuaHotfixSettings::instance());
  EXPECT_EQ(s.shortcut_1, KeyCode::LeftControl);
  EXPECT_EQ(s.shortcut_2, KeyCode::F5);
  EXPECT_TRUE(s.searchFolders.empty());
  EXPECT_FALSE(s.reloadOnlySpecFiles);
  EXPECT_TRUE(s.specFiles.empty());
}

TEST_F(LuaHotfixSettingsTest, SpecFilesUnderAssetsMapToTheLuaFolder) {
  LuaHotfixSettings s;
  s.reloadOnlySpecFiles = true;
  s.searchFolders = {"Logic"};  // not used with spec files
  s.specFiles = {
      "Assets/client-code/LuaFramework/Lua/Logic/Game.lua",
      "Scripts/Other.lua",        // not under "Assets/": skipped
      "Assets/Plugins/Tool.lua",  // under "Assets/" but not the Lua folder: kept as it is
      "assets/client-code/LuaFramework/Lua/x.lua",  // the prefix is case-sensitive
  };
  EXPECT_EQ(s.GetReloadFiles(), (Files{m_luaDir + "/Logic/Game.lua", "Assets/Plugins/Tool.lua"}));
}

TEST_F(LuaHotfixSettingsTest, SearchesLuaFilesRecursively) {
  Touch("Main.lua");
  Touch("Logic/Game.lua");
  Touch("Logic/Deep/Rules.lua");
  Touch("Logic/readme.txt");
  Touch("UI/Panel.lua");
  LuaHotfixSettings s;
  EXPECT_EQ(s.GetReloadFiles(),
            (Files{m_luaDir + "/Logic/Deep/Rules.lua", m_luaDir + "/Logic/Game.lua",
                   m_luaDir + "/Main.lua", m_luaDir + "/UI/Panel.lua"}));
  s.searchFolders = {"UI", "Missing", "Logic"};
  EXPECT_EQ(s.GetReloadFiles(),
            (Files{m_luaDir + "/UI/Panel.lua", m_luaDir + "/Logic/Deep/Rules.lua",
                   m_luaDir + "/Logic/Game.lua"}));
  EXPECT_EQ(m_log.Count(engine::LogType::Warning, "Missing"), 1);
}

TEST_F(LuaHotfixSettingsTest, NoLuaFolderGivesNoFiles) {
  LuaHotfixSettings s;
  EXPECT_TRUE(s.GetReloadFiles().empty());
  EXPECT_EQ(m_log.Count(engine::LogType::Warning, "LuaHotfixSettings"), 1);
}

TEST_F(LuaHotfixSettingsTest, HotfixKeyCombinations) {
  struct Case {
    KeyCode k1, k2;
    std::set<KeyCode> held, down;
    bool pressed;
  };
  using K = KeyCode;
  const Case cases[] = {
      {K::None, K::None, {K::LeftControl, K::F5}, {K::LeftControl, K::F5}, false},
      {K::F5, K::None, {}, {K::F5}, true},
      {K::F5, K::None, {K::F5}, {}, false},  // held from an earlier frame
      {K::None, K::F5, {}, {K::F5}, true},
      {K::LeftControl, K::F5, {K::LeftControl}, {K::F5}, true},
      {K::LeftControl, K::F5, {K::F5}, {K::LeftControl}, true},     // either order
      {K::LeftControl, K::F5, {}, {K::F5}, false},                  // the other key is not held
      {K::LeftControl, K::F5, {K::LeftControl, K::F5}, {}, false},  // nothing went down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.k1) * 10 + static_cast<int>(c.k2));
    std::set<KeyCode> held = c.held, down = c.down;
    // A key that went down is held too.
    held.insert(down.begin(), down.end());
    LuaHotfixSettings::keyInput.Fill({[held](KeyCode k) { return held.count(k) > 0; },
                                      [down](KeyCode k) { return down.count(k) > 0; }});
    LuaHotfixSettings s;
    s.shortcut_1 = c.k1;
    s.shortcut_2 = c.k2;
    EXPECT_EQ(s.HasPressedHotfixKey(), c.pressed);
  }
}

TEST_F(LuaHotfixSettingsTest, WithoutAKeyboardNoKeyIsPressed) {
  EXPECT_FALSE(LuaHotfixSettings::instance().HasPressedHotfixKey());
}

}  // namespace
}  // namespace app
