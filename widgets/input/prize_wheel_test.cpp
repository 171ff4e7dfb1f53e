// The prize wheel over fixed physics steps: its phases, its deceleration onto the end angle, the
// finish, and the pointer's flick as pegs pass it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/physics2d.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "testing/engine_fixture.h"
#include "widgets/input/spin_arrow.h"
#include "widgets/input/spin_root.h"

namespace widgets {
namespace {

engine::AnimationCurve Flat(float v) { return {{{0, v}, {1, v}}}; }

class PrizeWheelTest : public testing_support::EngineTest {
 protected:
  PrizeWheelTest() {
    engine::Time::set_fixedDeltaTime(0.02);
    wheel = engine::GameObject::Create("wheel")->AddComponent<SpinRoot>();
    wheel->set_enabled(false);  // the tests run the physics steps themselves
  }
  // Physics steps until the wheel leaves `state` (at most `limit`); how many ran.
  int StepsWhile(SpinRoot::SpinState state, int limit = 100000) {
    int n = 0;
    while (wheel->curState == state && n < limit) {
      wheel->FixedUpdate();
      ++n;
    }
    return n;
  }
  SpinRoot* wheel = nullptr;
};

TEST_F(PrizeWheelTest, PhasesTurnTheWheelByTheirCurveTimesTheirSpeedEachStep) {
  // Phase 0: 2 s at 3 degrees per step; phase 1: 0.1 s at the curve's 0.5 times 4.
  wheel->speeds = {3, 4};
  wheel->aniCurves = {Flat(1), Flat(0.5f)};
  wheel->durations = {2, 0.1f};
  wheel->StartSpin();
  EXPECT_EQ(wheel->curState, SpinRoot::SpinState::Start);
  std::vector<float> angles;
  int turning = 0, lastIndex = 0;
  while (wheel->curState == SpinRoot::SpinState::Start && wheel->startIndex == 0) {
    const float before = wheel->LocalZAngle();
    wheel->FixedUpdate();
    if (wheel->LocalZAngle() != before) ++turning;
    lastIndex = wheel->startIndex;
  }
  // 2 s of 0.02 s steps, the step at t = 2 included as far as float sums reach it.
  EXPECT_GE(turning, 100);
  EXPECT_LE(turning, 101);
  EXPECT_EQ(lastIndex, 1);
  EXPECT_EQ(wheel->startTime, 0);  // the step that changes phase does not turn
  EXPECT_NEAR(wheel->LocalZAngle(), std::fmod(3.0f * turning, 360.0f), 1e-3);
  EXPECT_FLOAT_EQ(wheel->GetSpinSpeed(), 3);
  const float atPhase1 = wheel->LocalZAngle();
  wheel->FixedUpdate();
  EXPECT_FLOAT_EQ(wheel->GetSpinSpeed(), 2);
  EXPECT_NEAR(wheel->LocalZAngle(), atPhase1 + 2, 1e-3);
}

TEST_F(PrizeWheelTest, DecelerationStopsJustPastTheEndAngleAndShowsIt) {
  struct Case {
    float endAngle;
    float stored;
    float shown;
  };
  const Case cases[] = {
      {90, -630, 90},   {-90, -630, 90},  // the sign is dropped
      {0, -720, 0},     {359.5f, -360.5f, 359.5f},
      {1530, -630, 90},  // beyond one turn: the angle it shows, not a target above the wheel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endAngle);
    wheel->transform()->set_localRotation(engine::Quaternion::identity());
    wheel->speeds = {10};
    wheel->aniCurves = {Flat(1)};
    wheel->durations = {1};
    wheel->set_EndAngle(c.endAngle);
    EXPECT_FLOAT_EQ(wheel->EndAngle(), c.stored);
    wheel->StartSpin();
    StepsWhile(SpinRoot::SpinState::Start);
    const int reduceSteps = StepsWhile(SpinRoot::SpinState::Reduce);
    EXPECT_GT(reduceSteps, 10);  // one to three turns of deceleration
    EXPECT_EQ(wheel->curState, SpinRoot::SpinState::None);
    EXPECT_LT(wheel->curAngle, c.stored);
    EXPECT_GE(wheel->curAngle, c.stored - 0.4f - 1e-3f);
    float shown = std::fmod(wheel->LocalZAngle() - c.shown + 360.0f + 180.0f, 360.0f) - 180.0f;
    EXPECT_NEAR(shown, -0.2f, 0.21f);
  }
}

TEST_F(PrizeWheelTest, EachReduceStepSlowsByTheRatioAndNeverSpeedsUp) {
  auto* lights = engine::GameObject::Create("lights")->AddComponent<engine::Animator>();
  lights->set_speed(1);
  wheel->outlightAni = lights;
  wheel->speeds = {5};
  wheel->aniCurves = {Flat(1)};
  wheel->durations = {0};
  wheel->set_EndAngle(0);  // -720
  wheel->StartSpin();
  wheel->FixedUpdate();  // t = 0 <= 0: one turning step at 5 degrees
  const float start = wheel->LocalZAngle();
  EXPECT_FLOAT_EQ(start, 5);
  wheel->FixedUpdate();  // past the phase: the first reduce step runs at once
  ASSERT_EQ(wheel->curState, SpinRoot::SpinState::Reduce);
  // k = 0.02 * 1.5 = 0.03; the step (5 + 720) * 0.03 = 21.75 exceeds the speed 5: capped.
  EXPECT_FLOAT_EQ(wheel->curAngle, 0);
  EXPECT_FLOAT_EQ(wheel->GetSpinSpeed(), 5);
  EXPECT_FLOAT_EQ(lights->speed(), 1 + (0.3f - 1) * 0.03f);
  // Once the eased step falls below the speed, the speed follows it.
  StepsWhile(SpinRoot::SpinState::Reduce, 1);
  float previous = wheel->GetSpinSpeed();
  for (int i = 0; i < 50 && wheel->curState == SpinRoot::SpinState::Reduce; ++i) {
    wheel->FixedUpdate();
    EXPECT_LE(wheel->GetSpinSpeed(), previous + 1e-4f);
    previous = wheel->GetSpinSpeed();
  }
}

TEST_F(PrizeWheelTest, FinishIsRaisedOncePerHandlerOnTheNextFrameAndNotForADestroyedWheel) {
  int finished = 0;
  auto handler = [&] { ++finished; };
  wheel->SetOnFinishCallback(handler);
  wheel->SetOnFinishCallback(handler);
  wheel->SetOnFinishCallback(nullptr);
  auto spinToEnd = [&] {
    wheel->speeds = {1};
    wheel->aniCurves = {Flat(1)};
    wheel->durations = {0.04f};
    wheel->set_EndAngle(300);
    wheel->StartSpin();
    StepsWhile(SpinRoot::SpinState::Start);
    StepsWhile(SpinRoot::SpinState::Reduce);
  };
  spinToEnd();
  EXPECT_EQ(finished, 0);
  StepFrames(2);
  EXPECT_EQ(finished, 2);

  spinToEnd();
  engine::Object::DestroyImmediate(wheel->gameObject());
  StepFrames(3);
  EXPECT_EQ(finished, 2);
}

TEST_F(PrizeWheelTest, PhaseListsOfUnequalLengthRunOnlyThePhasesAllOfThemHave) {
  wheel->StartSpin();  // no phase at all: refused
  EXPECT_EQ(wheel->curState, SpinRoot::SpinState::None);
  EXPECT_EQ(log().Count("SpinRoot.StartSpin: the wheel has no speed phase"), 1);

  wheel->speeds = {2, 7, 9};
  wheel->aniCurves = {Flat(1), Flat(1)};
  wheel->durations = {0.02f};
  wheel->set_EndAngle(10);
  wheel->StartSpin();
  StepsWhile(SpinRoot::SpinState::Start);
  EXPECT_EQ(wheel->startIndex, 0);  // one phase: the durations have one
  EXPECT_FLOAT_EQ(wheel->GetSpinSpeed(), 2);
  // A script that empties a list during the spin sends it to its deceleration.
  wheel->durations = {1, 1};
  wheel->StartSpin();
  wheel->FixedUpdate();
  wheel->durations.clear();
  wheel->FixedUpdate();
  EXPECT_EQ(wheel->curState, SpinRoot::SpinState::Reduce);
}

TEST_F(PrizeWheelTest, PointerFlicksWhenAnotherPegEntersAndSwingsBack) {
  auto* arrow = engine::GameObject::Create("arrow")->AddComponent<SpinArrow>();
  arrow->spinRoot = wheel;
  wheel->speeds = {4};
  wheel->aniCurves = {Flat(1)};
  wheel->durations = {1};
  wheel->StartSpin();
  wheel->FixedUpdate();
  ASSERT_FLOAT_EQ(wheel->GetSpinSpeed(), 4);
  auto peg = [](int index) {
    engine::GameObject* go = engine::GameObject::Create("peg" + std::to_string(index));
    go->AddComponent<SpinColider>()->index = index;
    return go->AddComponent<engine::Collider2D>();
  };
  engine::Collider2D* peg1 = peg(1);
  engine::Collider2D* peg2 = peg(2);
  engine::Physics2D::SendTrigger(arrow->gameObject(), peg1, true);
  EXPECT_TRUE(arrow->isStart);
  ASSERT_TRUE(arrow->sequence);
  EXPECT_FLOAT_EQ(arrow->sequence->duration, 0.125f);  // 1 / 4 * 0.5
  // The steps: 60 over 0.125 s, -6 over 0.5 s, 3 over 0.25 s, 0 over 0.2 s.
  std::vector<float> durations;
  auto last = arrow->sequence;
  durations.push_back(last->duration);
  for (int frame = 0; frame < 200 && arrow->isStart; ++frame) {
    Step(1.0 / 100);
    if (arrow->sequence != last) {
      last = arrow->sequence;
      durations.push_back(last->duration);
    }
  }
  EXPECT_EQ(durations, (std::vector<float>{0.125f, 0.5f, 0.25f, 0.2f}));
  EXPECT_FALSE(arrow->isStart);
  EXPECT_NEAR(engine::Quaternion::Angle(arrow->transform()->localRotation(),
                                        engine::Quaternion::identity()),
              0, 1e-3);

  // Leaving peg 1 and touching it again does not flick; peg 2 does.
  engine::Physics2D::SendTrigger(arrow->gameObject(), peg1, false);
  EXPECT_EQ(arrow->triggerIndex, 1);
  engine::Physics2D::SendTrigger(arrow->gameObject(), peg1, true);
  EXPECT_FALSE(arrow->isStart);
  engine::Physics2D::SendTrigger(arrow->gameObject(), peg2, true);
  EXPECT_TRUE(arrow->isStart);
  // A still wheel: the first step is bounded by the second step's length.
  EXPECT_FLOAT_EQ(SpinArrow::FirstStepSeconds(0), 0.5f);
  EXPECT_FLOAT_EQ(SpinArrow::FirstStepSeconds(-0.5f), 0.5f);
  EXPECT_FLOAT_EQ(SpinArrow::FirstStepSeconds(-10), 0.05f);
}

}  // namespace
}  // namespace widgets
