#include "foundation/flog_bindings.h"

#include <gtest/gtest.h>

#include <memory>

#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "foundation/log_manager.h"
#include "foundation/log_manager_bindings.h"
#include "testing/engine_fixture.h"

namespace foundation {
namespace {

class LuaFLogTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    LogManager::ResetForTesting();
    m_state = std::make_unique<bridge::LuaState>();
    bridge::Binder b(*m_state);
    b.BeginModule("");
    RegisterFLog(b);
    RegisterLogManager(b);
    b.EndModule();
    m_state->Start();
  }
  void TearDown() override { m_state.reset(); }
  std::unique_ptr<bridge::LuaState> m_state;
};

TEST_F(LuaFLogTest, ScriptsLogThroughTheManagerAndReadItsSwitches) {
  m_state->DoString(R"(
    local m = LogManager.Instance()
    ok = m:IsLogEnabled(1) and LogManager.LogMode_Type_Engine == -1
    m:EnableLog(8, false)
    off = not m:IsLogEnabled(8)
    encoded = FLog.UrlEncode("a b+", "utf-8", true)
  )");
  lua_State* L = m_state->L();
  lua_getglobal(L, "ok");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_getglobal(L, "off");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_getglobal(L, "encoded");
  EXPECT_STREQ(lua_tostring(L, -1), "a%2Bb%2B");
  lua_pop(L, 3);
  // After the release the script's lines go to the engine log.
  LogManager::ReleaseSingle();
  m_state->DoString(R"(FLog.LogWarning(3, "{0} and {1} {2}", {"one", 2, true}))");
  m_state->DoString(R"(FLog.LogError(3, "plain"))");
  EXPECT_EQ(log().Count(engine::LogType::Warning, "[Type3] one and 2 True"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Error, "[Type3] plain"), 1);
}

}  // namespace
}  // namespace foundation
