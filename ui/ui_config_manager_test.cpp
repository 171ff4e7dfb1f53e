#include "ui/ui_config_manager.h"

#include <gtest/gtest.h>

#include "app/app_const.h"
#include "app/lua_manager.h"

#include "testing/engine_fixture.h"

namespace ui {
namespace {

class UIConfigManagerTest : public testing_support::EngineTest {
 protected:
  ~UIConfigManagerTest() override { UIConfigManager::GetInstance()->ResetForTesting(); }
  UIConfigManager& config() { return *UIConfigManager::GetInstance(); }
};

TEST_F(UIConfigManagerTest, WithoutConfigurationEveryAccessLogsAndAnswersTheDefaults) {
  config().ResetForTesting();
  EXPECT_EQ(config().inspection_frequency(), 10);
  EXPECT_EQ(config().canvas_count(), 4);
  EXPECT_EQ(config().canvas_depth(), 10);
  EXPECT_EQ(config().GetPanelInfo("p_aPanel"), nullptr);
  EXPECT_EQ(config().GetFuncInfo(0), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error,
                        "UIConfigManager.uiInfo.get mUIInfo is null. Please use before Init"),
            5);
}

TEST_F(UIConfigManagerTest, PanelAndRuleLookups) {
  auto info = std::make_shared<UIConfigManager::UIInfo>();
  info->canvas_count = 3;
  info->default_data = std::make_shared<UIPanelInfo>();
  info->default_data->name = "default";
  info->panel_list = std::make_shared<UIPanelInfoList>();
  for (int t : {1, 2}) {
    auto p = std::make_shared<UIPanelInfo>();
    p->name = "p_aPanel";
    p->func_type = t;
    info->panel_list->panel_info.push_back(p);
  }
  info->func_list = std::make_shared<UIFuncList>();
  auto rule = std::make_shared<UIFuncInfo>();
  rule->func_type = 7;
  info->func_list->func_info.push_back(rule);
  config().Init(info);

  struct Case {
    const char* name;
    std::shared_ptr<UIPanelInfo> expected;
  };
  for (const Case& c : {Case{"p_aPanel", info->panel_list->panel_info[0]},  // first record wins
                        Case{"p_APanel", info->default_data},               // case-sensitive
                        Case{"p_otherPanel", info->default_data}, Case{"", nullptr}})
    EXPECT_EQ(config().GetPanelInfo(c.name), c.expected) << c.name;
  EXPECT_EQ(config().GetFuncInfo(7), rule);
  EXPECT_EQ(config().GetFuncInfo(8), nullptr);
  EXPECT_EQ(config().canvas_count(), 3);
  EXPECT_EQ(config().inspection_frequency(), 10);
}

// The folder names of the Lua package lists are the ones the Lua host picks from.
TEST(CommonSettingTest, TheLuaFoldersAreTheLuaHostsChoices) {
  const bool byteMode = app::AppConst::LuaByteMode;
  app::AppConst::LuaByteMode = false;
  EXPECT_EQ(app::LuaManager::ChooseLuaFolder(), CommonSetting::BundleLuaFolder);
  app::AppConst::LuaByteMode = true;
  EXPECT_EQ(app::LuaManager::ChooseLuaFolder(), sizeof(void*) == 8
                                                    ? CommonSetting::BundleLuaFolder64
                                                    : CommonSetting::BundleLuaFolder32);
  app::AppConst::LuaByteMode = byteMode;
  EXPECT_STREQ(CommonSetting::BundleLuaFolder64, "lua64");
  EXPECT_STREQ(CommonSetting::BundleLuaFolder32, "lua32");
}

}  // namespace
}  // namespace ui
