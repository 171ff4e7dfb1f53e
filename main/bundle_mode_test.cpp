// The sample scripts, packed by the build into content packages, load and run through the asset
// facade and the Lua host in bundle mode (scrambled packages, the 64-bit Lua folder).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app_const.h"
#include "app/lua_manager.h"
#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "main/packed_content_fixture_test.h"
#include "startup/host_seams.h"

namespace {

namespace fs = std::filesystem;

class BundleModeTest : public main_test::PackedContentTest {
 protected:
  BundleModeTest() : PackedContentTest("bundle_mode_test", false) {}
};

TEST_F(BundleModeTest, TheSampleScriptsRunFromThePackedContent) {
  ASSERT_TRUE(app::AppConst::LuaBundleMode);
  ASSERT_TRUE(app::AppConst::BundleEncyptMode);
  ASSERT_NE(assets::AssetVelotra::Instance(), nullptr);  // registers the loader and Lua source

  m_lua = engine::GameObject::Create("GameManager")->AddComponent<app::LuaManager>();
  ASSERT_TRUE(RunRoutine(m_lua->InitStart(true)));
  EXPECT_EQ(log().Count("Main.lua: Main started"), 1);

  m_lua->RequireFile("Logic/Game");
  m_lua->CallLuaFunc("Game.OnInitOK");
  EXPECT_EQ(log().Count("Logic/Game: Game.OnInitOK"), 1);
  StepFrames(70, 1.0 / 60);
  EXPECT_GE(log().Count("Main.lua: looper beat"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Error, ""), 0)
      << ::testing::PrintToString(log().Messages(engine::LogType::Error));
}

// A hostile bundle list: 2,000 entries that name no package, before the real ones. Each failed
// open is answered in the pass that takes it up, so the Lua host's start-up still ends within
// a few frames with the real scripts running, and each failed entry leaves exactly one line.
TEST_F(BundleModeTest, AListOfManyMissingPackagesStartsWithinAFewFrames) {
  constexpr int kMissing = 2000;
  fs::path list = m_data / "DataPC" / "AssetBundle" / "lua64" / "ab_files.txt";
  std::string real;
  {
    std::ifstream in(list);
    real.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(real.empty());
  {
    std::ofstream out(list, std::ios::trunc);
    for (int i = 0; i < kMissing; ++i) out << "lua64/missing" << i << ".bundle\n";
    out << real;
  }
  ASSERT_NE(assets::AssetVelotra::Instance(), nullptr);

  m_lua = engine::GameObject::Create("GameManager")->AddComponent<app::LuaManager>();
  ASSERT_TRUE(RunRoutine(m_lua->InitStart(true), 5));
  EXPECT_EQ(log().Count("Main.lua: Main started"), 1);
  EXPECT_EQ(log().Count("lua64/missing"), kMissing);
  EXPECT_EQ(log().Count("lua64/missing17.bundle"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Error, "lua64/missing"), kMissing);
}

}  // namespace
