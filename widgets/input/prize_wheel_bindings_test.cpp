// The prize wheel from Lua: its phases, curves and end angle set by script, a spin over fixed
// steps, the finish handler, and the pointer's fields.
#include "widgets/input/prize_wheel_bindings.h"

#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "widgets/input/input_lua_fixture_test.h"
#include "widgets/input/spin_arrow.h"
#include "widgets/input/spin_root.h"

namespace widgets {
namespace {

using testing_input::InputLuaTest;

TEST_F(InputLuaTest, ScriptsConfigureSpinAndHearTheWheelStop) {
  engine::Time::set_fixedDeltaTime(0.02);
  auto* wheel = engine::GameObject::Create("wheel")->AddComponent<SpinRoot>();
  auto* arrow = engine::GameObject::Create("arrow")->AddComponent<SpinArrow>();
  auto* lights = engine::GameObject::Create("lights")->AddComponent<engine::Animator>();
  Global("wheel", wheel);
  Global("arrow", arrow);
  Global("lights", lights);
  Run(R"(
    stopped = 0
    wheel.speeds = {6}
    wheel.aniCurves = {{{0, 1}, {1, 1}}}
    wheel.durations = {0.2}
    wheel.ratio = 3
    wheel.outlightAni = lights
    wheel.EndAngle = -45
    wheel:SetOnFinishCallback(SpinRoot.OnFinishCallback(function() stopped = stopped + 1 end))
    wheel:StartSpin()
    arrow.spinRoot = wheel
    arrow.isStart = false
  )");
  EXPECT_EQ(Eval("wheel.EndAngle"), "-675");
  EXPECT_EQ(Eval("wheel.curState"), "1");
  EXPECT_EQ(Eval("#wheel.aniCurves .. ',' .. wheel.aniCurves[1][2][1]"), "1,1");
  EXPECT_EQ(arrow->spinRoot.get(), wheel);
  EXPECT_FLOAT_EQ(wheel->ratio, 3);
  ASSERT_TRUE(StepFramesUntil([&] { return Eval("stopped") == "1"; }, 2000, 0.02));
  EXPECT_EQ(Eval("wheel.curState"), "0");
  EXPECT_NEAR(wheel->LocalZAngle(), 45, 0.41);
  EXPECT_LT(lights->speed(), 1);
  EXPECT_EQ(Eval("wheel:GetSpinSpeed() < 0.4"), "true");
}

}  // namespace
}  // namespace widgets
