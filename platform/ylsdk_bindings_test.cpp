#include "platform/ylsdk_bindings.h"

#include <gtest/gtest.h>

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
  void TearDown() override {
    WithdrawAccountSdkLuaBindings();
    YLSDK::ResetForTesting();
    phone::PluginRegistry::Instance().Reset();
    engine::Application::Reset();
  }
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

}  // namespace
}  // namespace platform
