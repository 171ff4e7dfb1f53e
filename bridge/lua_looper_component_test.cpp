#include "bridge/lua_looper_component.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/time.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace bridge {
namespace {

class LuaLooperComponentTest : public testing_support::EngineTest {
 protected:
  std::string Str(const char* expr) { return testing_support::LuaEval(m_State.L(), expr); }
  ScriptLoader m_Loader{false};
  LuaState m_State{&m_Loader};
};

TEST_F(LuaLooperComponentTest, ForwardsTheEngineFramesWithTheirTimes) {
  m_State.DoString(R"(
    calls = {}
    function Update(dt, unscaled) calls[#calls + 1] = string.format('U%.2f/%.2f', dt, unscaled) end
    function LateUpdate() calls[#calls + 1] = 'L' end
    function FixedUpdate(step) calls[#calls + 1] = string.format('F%.2f', step) end
  )");
  auto* looper = engine::GameObject::Create("Looper")->AddComponent<LuaLooperComponent>();
  looper->SetLuaState(&m_State);
  engine::Time::set_timeScale(0.5);
  Step(0.1);  // 0.05 of scaled time: two fixed steps of 0.02
  EXPECT_EQ(Str("table.concat(calls, ' ')"), "F0.02 F0.02 U0.05/0.10 L");
  EXPECT_TRUE(log().Lines().empty());
}

TEST_F(LuaLooperComponentTest, DestroyStopsAtOnce) {
  m_State.DoString("frames = 0 function Update() frames = frames + 1 end");
  auto* looper = engine::GameObject::Create("Looper")->AddComponent<LuaLooperComponent>();
  engine::Handle<LuaLooperComponent> handle(looper);
  looper->SetLuaState(&m_State);
  Step();
  looper->Destroy();
  EXPECT_FALSE(looper->IsRunning());
  Step();
  EXPECT_EQ(Str("frames"), "1");
  EXPECT_FALSE(handle);
}

TEST_F(LuaLooperComponentTest, ADisposedStateIsNotDriven) {
  auto* looper = engine::GameObject::Create("Looper")->AddComponent<LuaLooperComponent>();
  looper->SetLuaState(&m_State);
  m_State.Dispose();
  EXPECT_FALSE(looper->IsRunning());
  StepFrames(2);
  EXPECT_TRUE(log().Lines().empty());
}

}  // namespace
}  // namespace bridge
