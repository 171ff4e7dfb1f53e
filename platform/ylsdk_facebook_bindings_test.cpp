#include "platform/ylsdk_facebook_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/lua_binder.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/player_prefs.h"
#include "phone/facebook_sdk.h"
#include "platform/ylsdk_bindings.h"
#include "platform/ylsdk_facebook.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

class FacebookBindingsTest : public testing_support::EngineTest {
 protected:
  FacebookBindingsTest() {
    engine::PlayerPrefs::Open(m_dir.str());
    ProvideAccountSdkLuaBindings();
    ProvideFacebookLuaBindings();
    app::LuaBinder::Bind(m_state);
  }
  ~FacebookBindingsTest() override {
    ProvideFacebookLuaBindings(false);
    WithdrawAccountSdkLuaBindings();
    engine::PlayerPrefs::Close();
  }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  bool Run(const std::string& code) { return testing_support::LuaRun(m_state.L(), code); }

  testing_support::TempDir m_dir;
  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(FacebookBindingsTest, ScriptsLogInAndReadThePendingLink) {
  phone::FacebookSdk::SetUser("fb-lua", "Lua Player", "EAAtoken");
  ASSERT_TRUE(Run(R"(
    answers = {}
    YLSDK_facebook.LoginWithFacebook(false, function(kind, result)
      answers[#answers + 1] = kind .. ":" .. result.Code .. ":" .. result.User.Facebook.OpenId
    end)
  )"));
  StepFrames(30);
  EXPECT_EQ(Eval("table.concat(answers, '|')"), "0:0:fb-lua");

  EXPECT_EQ(Eval("YLSDK_facebook.facebook_openid"), "facebook_openid");
  ASSERT_TRUE(Run(R"(
    links = {}
    YLSDK_facebook.GetApplink(function(url) links[#links + 1] = url end)
    YLSDK_facebook.deeplinkURL = "ombrelunescheme://table/3"
    YLSDK_facebook.appLinkCallback()
  )"));
  EXPECT_EQ(Eval("table.concat(links, '|')"), "ombrelunescheme://table/3");
  EXPECT_EQ(YLSDK_facebook::deeplinkURL, "ombrelunescheme://table/3");
}

}  // namespace
}  // namespace platform
