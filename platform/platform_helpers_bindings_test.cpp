/*
 * Drives the helper bindings from a single Lua script and checks what came back and which plugin
 * calls were recorded. The fixture provides the slots, binds them to a new Lua state and empties
 * them afterwards, so script, bindings, managers and the recorded phone side are tested as one
 * chain.
 */
#include "platform/platform_helpers_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/lua_binder.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "phone/permission_plugins.h"
#include "phone/plugin_registry.h"
#include "phone/system_share_plugin.h"
#include "platform/battery_manager.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace platform {
namespace {

using phone::PluginRegistry;

class PlatformHelpersBindingsTest : public testing_support::EngineTest {
 protected:
  PlatformHelpersBindingsTest() {
    ProvidePlatformHelpersLuaBindings();
    app::LuaBinder::Bind(m_state);
  }
  ~PlatformHelpersBindingsTest() override { ProvidePlatformHelpersLuaBindings(false); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  bool Run(const std::string& code) { return testing_support::LuaRun(m_state.L(), code); }

  // The loader comes before the state that points to it, so it outlives the state when the fixture
  // is destroyed.
  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(PlatformHelpersBindingsTest, ScriptsReachTheBatteryTheShareSheetTheDeskAndTheCms) {
  // The answer has to be set before the script runs, because GetTemperature asks the reader during
  // the script.
  PluginRegistry::Instance().SetAnswer(phone::PermissionPlugins::kBatteryClass, "GetTemperature",
                                       357);
  ASSERT_TRUE(Run(R"(
    BatteryManager.Init()
    degrees = BatteryManager.GetTemperature()
    raw = BatteryManager.BatteryT
    local share = SingletonBase_SystemShareManager.GetInstance()
    assert(share == SystemShareManager.GetInstance())
    share:StartSystemShare("Join", "Share with")
    SystemShareManager.GetInstance():SendMsg("+15550100", "Come")
    ZendeskManager.SetUserInfo("jane@mail.example", "Jane")
    ZendeskManager.OpenSupport()
    ZendeskManager.OpenHelpCenter()
    local cms = SingletonBase_CMSManager.GetInstance()
    cms:CloseCMSH5()
    lang = CMSManager.GetInstance():LanguageSwitch("de")
    enc = cms:EncryptString("x")
    inited = cms.isInit
  )"));
  // The reading 357 is in tenths of a degree: the script gets 35 with the fraction dropped, and
  // BatteryT keeps the 357.
  EXPECT_EQ(Eval("degrees"), "35");
  EXPECT_EQ(Eval("raw"), "357");
  // The script asked for "de", yet the answer is "en": the call does not pass its argument
  // through.
  EXPECT_EQ(Eval("lang"), "en");
  EXPECT_EQ(Eval("enc"), "");
  EXPECT_EQ(Eval("tostring(inited)"), "false");
  PluginRegistry& plugins = PluginRegistry::Instance();
  EXPECT_EQ(plugins.CallsOf(phone::SystemSharePlugin::kClass, "StartSystemShare").size(), 1u);
  EXPECT_EQ(plugins.CallsOf(phone::SystemSharePlugin::kClass, "SendSMS").size(), 1u);
  // The log line joins the masked address and the name with an underscore. Just the first letter
  // of the part before the at sign is kept.
  EXPECT_EQ(log().Count("j***@mail.example_Jane"), 1);
}

}  // namespace
}  // namespace platform
