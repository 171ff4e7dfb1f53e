// The script side of the service manager: the chain's callback from a Lua function, the
// writable switches and the read-only version answers.
#include "update/service_manager_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/player_prefs.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "update/service_manager.h"
#include "update/update_platform.h"

namespace update {
namespace {

class ServiceManagerBindingsTest : public testing_support::EngineTest {
 protected:
  ServiceManagerBindingsTest() {
    ServiceManager::ResetForTesting();
    engine::PlayerPrefs::DeleteAll();
    bridge::Binder b(m_state);
    b.BeginModule("");
    RegisterServiceManager(b);
    b.BeginModule("ServiceManager");
    RegisterServiceManagerServiceDelegate(b);
    b.EndModule();
    b.EndModule();
  }
  ~ServiceManagerBindingsTest() override { engine::PlayerPrefs::DeleteAll(); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }

  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(ServiceManagerBindingsTest, ScriptsReadTheAnswersAndWriteOnlyTheSwitches) {
  EXPECT_EQ(Eval("ServiceManager.GetInstance().ResVersionString"), "V0.0.0.0");
  EXPECT_EQ(Eval("ServiceManager.GetInstance().ResVersionInt32"), "-1");
  EXPECT_EQ(Eval("ServiceManager.LocalResVersion"), "10000000");
  // The packaged record (the default one, until the version file is read).
  EXPECT_EQ(Eval("ServiceManager.PackResVersion.Major"), "1");
  EXPECT_EQ(Eval("ServiceManager.PackResVersion.Resource"), "0");
  EXPECT_EQ(Eval("ServiceManager.PackResVersion.Release"), "");
  EXPECT_NE(testing_support::LuaError(m_state, "ServiceManager.PackResVersion.Major = 9"), "");
  EXPECT_EQ(Eval("ServiceManager.FirstInstall"), "QN.FirstInstall");
  EXPECT_EQ(Eval("tostring(ServiceManager.GetInstance():GetServerListInfoBytes())"), "nil");
  ASSERT_TRUE(testing_support::LuaRun(m_state.L(), "ServiceManager.isFirstInstall = true"));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("QN.FirstInstall"), 1);
  EXPECT_EQ(Eval("ServiceManager.isFirstInstall"), "false");
  EXPECT_NE(testing_support::LuaError(m_state, "ServiceManager.GetInstance().DataPath = 'x'"), "");
}

TEST_F(ServiceManagerBindingsTest, TheChainCompletesIntoTheScriptsCallback) {
  // The SDK POST answers at once with a failure: no completion, the callback stays set.
  ASSERT_TRUE(testing_support::LuaRun(m_state.L(), R"(
    codes = {}
    local s = ServiceManager.GetInstance()
    s:FirstLoadServerAddr()
    s:StartLoadServiceConf(function(code) codes[#codes + 1] = code end)
  )"));
  EXPECT_EQ(Eval("#codes"), "0");
  EXPECT_TRUE(static_cast<bool>(ServiceManager::GetInstance().m_OnServiceConfLoaded));
  ServiceManager::GetInstance().m_OnServiceConfLoaded(-22505);
  EXPECT_EQ(Eval("codes[1]"), "-22505");
}

}  // namespace
}  // namespace update
