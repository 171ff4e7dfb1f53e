#include "platform/ylsdk_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/lua_binder.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/application.h"
#include "phone/plugin_registry.h"
#include "platform/native_plugin_tools.h"
#include "platform/ylsdk.h"
#include "testing/log_capture.h"
#include "testing/lua_fixture.h"

namespace platform {
namespace {

class AccountSdkBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SystemInfoFacts facts;
    facts.deviceUniqueIdentifier = "lua-dev";
    engine::SystemInfo::Configure(facts);
    phone::PluginRegistry::Instance().Reset();
    NativePluginTools::ResetForTesting();
    YLSDK::ResetForTesting();
    ProvideAccountSdkLuaBindings();
    app::LuaBinder::Bind(m_state);
  }
  void TearDown() override { WithdrawAccountSdkLuaBindings(); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  bool Run(const std::string& code) { return testing_support::LuaRun(m_state.L(), code); }

  testing_support::LogCapture m_log;
  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(AccountSdkBindingsTest, ScriptsLogInAsGuestThroughThePassport) {
  ASSERT_TRUE(Run(R"(
    local sdk = com.yurtel.sdk.YLSDK.Instance
    answers = {}
    com.yurtel.sdk.YLSDK_Passport.AddPassportHandler(sdk, function(kind, result)
      answers[#answers + 1] = kind .. ":" .. result.Code .. ":" .. result.User.QvId ..
                              ":" .. tostring(result.Message) .. ":" .. tostring(result.User.Facebook)
    end)
    com.yurtel.sdk.YLSDK_Passport.Login(sdk, 1)
  )"));
  EXPECT_EQ(Eval("#answers"), "1");
  EXPECT_EQ(Eval("answers[1]"), "0:0:lua-dev:nil:nil");

  // Records are made and filled from scripts, and give their JSON.
  EXPECT_EQ(Eval(R"((function()
    local u = com.yurtel.sdk.YLSocialUser()
    u.OpenId = "123"; u.Type = 10
    return u:ToJSON()
  end)())"),
            R"({"openId":"123","type":10})");
  EXPECT_EQ(Eval("com.yurtel.plugin.tools.NativePluginTools.getDeviceId()"), "lua-dev");
  EXPECT_EQ(
      Eval(
          "tostring(com.yurtel.sdk.YLSDK_Passport.IsConnected(com.yurtel.sdk.YLSDK.Instance, 10))"),
      "true");
}

// The operations that return at once: each takes what the scripts pass, calls none of its
// handlers, and the map-returning ones give an empty map of the script's own.
TEST_F(AccountSdkBindingsTest, OperationsThatReturnAtOnceTakeTheirArgumentsAndCallNothing) {
  ASSERT_TRUE(Run(R"(
    sdk = com.yurtel.sdk.YLSDK.Instance
    Sdk, Event, Push, Utils = com.yurtel.sdk.YLSDK, com.yurtel.sdk.YLSDK_Event,
                              com.yurtel.sdk.YLSDK_Push, com.yurtel.sdk.YLSDK_Utils
    called = {}
    function handler(name) return function() called[#called + 1] = name end end
  )"));
  const char* calls[] = {
      "sdk:Init({appId = 'x'}, handler('Init'))",
      "sdk:initDeviceFinger('finger', handler('initDeviceFinger'))",
      "sdk:AddExitHandler(handler('AddExitHandler'))",
      "sdk:RestoreAccount('https://a', '{}', handler('RestoreAccount'))",
      "sdk:OpenAccountDelete('https://b', '{}', handler('OpenAccountDelete'))",
      "Event.TraceRTBIEvent(sdk, 'tag', true, {a = 1}, handler('TraceRTBIEvent'))",
      "Push.AddPushDeviceTokenHandler(sdk, handler('AddPushDeviceTokenHandler'))",
      "Push.AddRecvNotificationHandler(sdk, handler('AddRecvNotificationHandler'))",
      "Push.RegistNotifications(sdk, handler('RegistNotifications'))",
      "Utils.AddDeepLinkHandler(sdk, handler('AddDeepLinkHandler'))",
      "Utils.SetHelpshiftConfig(sdk, {k = 'v'})",
      "Utils.ShowSurvey(sdk, 'hash', {}, handler('ShowSurvey'))",
      "Utils.RequestAuthorization(sdk, 0, handler('RequestAuthorization'))",
      "Utils.Authorized(sdk, 0, handler('Authorized'))",
      "Utils.AddHeadsetConnectHandler(sdk, handler('AddHeadsetConnectHandler'))",
      "Utils.AddScreenChangeHandler(sdk, handler('AddScreenChangeHandler'))",
      "Utils.AddSilentModeHandler(sdk, handler('AddSilentModeHandler'))",
      "Utils.AddSilentModeHandler(sdk, nil)",
  };
  for (const char* call : calls) EXPECT_TRUE(Run(call)) << call;
  EXPECT_EQ(Eval("#called"), "0");

  const char* maps[] = {"Event.BIAttrs",        "Event.MBIBasics", "Event.MBIProperties",
                        "Event.ADJAttribution", "Event.AFAttrs",   "Push.PushDeviceAttrs"};
  for (const char* map : maps) {
    SCOPED_TRACE(map);
    ASSERT_TRUE(Run(std::string("m = ") + map + "(sdk)"));
    EXPECT_EQ(Eval("m.Count"), "0");
    EXPECT_EQ(Eval("tostring(m:ContainsKey('device_id'))"), "false");
    // A new map each time: what one caller adds, the next does not see.
    ASSERT_TRUE(Run("m:Add('device_id', 'mine')"));
    EXPECT_EQ(Eval(std::string(map) + "(sdk).Count"), "0");
  }
}

}  // namespace
}  // namespace platform
