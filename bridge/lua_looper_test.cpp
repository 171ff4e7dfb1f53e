#include "bridge/lua_looper.h"

#include <gtest/gtest.h>

#include "testing/log_capture.h"
#include "testing/lua_fixture.h"

namespace bridge {
namespace {

class LuaLooperTest : public ::testing::Test {
 protected:
  std::string Str(const char* expr) { return testing_support::LuaEval(state_.L(), expr); }
  void Frame(double dt, double unscaled, int fixedSteps) {
    for (int i = 0; i < fixedSteps; ++i) looper_.FixedUpdate(0.02);
    looper_.Update(dt, unscaled);
    looper_.LateUpdate();
  }

  testing_support::LogCapture log_;
  ScriptLoader loader_{false};
  LuaState state_{&loader_};
  LuaLooper looper_{state_};
};

TEST_F(LuaLooperTest, CallsTheScriptEntriesWhenTheyExist) {
  Frame(0.016, 0.016, 1);  // nothing defined yet: silent
  EXPECT_TRUE(log_.Lines().empty());
  state_.DoString(R"(
    calls = {}
    function Update(dt, unscaled) calls[#calls + 1] = string.format('U%.3f/%.3f', dt, unscaled) end
    function LateUpdate() calls[#calls + 1] = 'L' end
    function FixedUpdate(step) calls[#calls + 1] = string.format('F%.2f', step) end
  )");
  Frame(0.5, 0.25, 2);
  EXPECT_EQ(Str("table.concat(calls, ' ')"), "F0.02 F0.02 U0.500/0.250 L");
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_EQ(state_.LuaGetTop(), 0);
}

TEST_F(LuaLooperTest, AnErrorIsLoggedWithItsTraceAndTheNextFrameRuns) {
  state_.DoString(R"(
    frames = 0
    function Update(dt) frames = frames + 1; if frames == 1 then local t = nil; t.boom = 1 end end
    function LateUpdate() late = (late or 0) + 1 end
  )");
  Frame(0.1, 0.1, 0);
  auto errors = log_.Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("LuaLooper: Update"), std::string::npos);
  EXPECT_NE(errors[0].find("attempt to index"), std::string::npos);
  EXPECT_NE(errors[0].find("stack traceback"), std::string::npos);
  Frame(0.1, 0.1, 0);
  EXPECT_EQ(Str("frames"), "2");
  EXPECT_EQ(Str("late"), "2");  // the late update of the failing frame still ran
  EXPECT_EQ(log_.Messages(engine::LogType::Error).size(), 1u);
  EXPECT_EQ(state_.LuaGetTop(), 0);
}

TEST_F(LuaLooperTest, FreesQueuedReferencesAfterLateUpdate) {
  state_.DoString("function F() end");
  state_.Collect();
  { LuaFunction held = state_.GetFunction("F"); }
  EXPECT_EQ(state_.core()->QueuedCount(), 1u);
  looper_.Update(0.1, 0.1);
  EXPECT_EQ(state_.core()->QueuedCount(), 1u);
  looper_.LateUpdate();
  EXPECT_EQ(state_.core()->QueuedCount(), 0u);
}

TEST_F(LuaLooperTest, DoesNothingAfterDestroyOrDispose) {
  state_.DoString("n = 0 function Update() n = n + 1 end");
  looper_.Destroy();
  Frame(0.1, 0.1, 1);
  EXPECT_EQ(Str("n"), "0");
  LuaLooper second(state_);
  state_.Dispose();
  second.Update(0.1, 0.1);
  second.LateUpdate();
  second.FixedUpdate(0.02);
  EXPECT_FALSE(second.IsRunning());
}

}  // namespace
}  // namespace bridge
