#include "engine/tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

TEST(EaseTest, EasedFractions) {
  AnimationCurve hill{{{0, 0}, {0.5f, 1}, {1, 0}}};
  struct Case {
    Ease ease;
    float t;
    float expect;
  };
  const std::vector<Case> cases = {
      {Ease::Linear, 0.5f, 0.5f},
      {Ease::Linear, 1.5f, 1},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::InQuad, -1, 0},
      {Ease::InOutQuart, 0.25f, 0.03125f},
      {Ease::InOutQuart, 0.5f, 0.5f},
      {Ease::InOutQuart, 0.75f, 0.96875f},
      {Ease::OutBack, 0, 0},
      {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::OutBack, 1, 1},
      {Ease::INTERNAL_Custom, 0.25f, 0.5f},
      {Ease::INTERNAL_Custom, 0.5f, 1},
      {Ease::INTERNAL_Custom, 0.9f, 0.2f},
      // Numbers without their own curve run as linear.
      {Ease::OutBounce, 0.3f, 0.3f},
      {static_cast<Ease>(99), 0.3f, 0.3f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EaseValue(c.ease, c.t, &hill), c.expect, 1e-5)
        << static_cast<int>(c.ease) << " at " << c.t;
  EXPECT_NEAR(EaseValue(Ease::INTERNAL_Custom, 0.3f, nullptr), 0.3f, 1e-6);
  EXPECT_FLOAT_EQ(AnimationCurve{}.Evaluate(0.7f), 0.7f);
  EXPECT_FLOAT_EQ((AnimationCurve{{{0.2f, 3}, {0.4f, 5}}}.Evaluate(0.1f)), 3);
}

class TweenTest : public testing_support::EngineTest {
 protected:
  GameObject* target = GameObject::Create("target");
  std::vector<float> seen;
  std::vector<std::string> calls;
  std::shared_ptr<Tween> Make(float duration) {
    auto t = Tweens::To(
        target, [this](float k) { seen.push_back(k); }, duration);
    t->ease = Ease::Linear;
    t->onPlay = [this] { calls.push_back("play"); };
    t->onComplete = [this] { calls.push_back("complete"); };
    return t;
  }
};

TEST_F(TweenTest, RunsAfterItsDelayOverFrameTime) {
  auto t = Make(0.4f);
  t->delay = 0.2f;
  t->autoKill = false;
  Step(0.1);
  EXPECT_TRUE(seen.empty());
  Step(0.1);  // the delay is over: started, nothing run yet
  EXPECT_EQ(calls, (std::vector<std::string>{"play"}));
  Step(0.2);
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.back(), 0.5f, 1e-5);
  StepFrames(3, 0.2);
  EXPECT_FLOAT_EQ(seen.back(), 1);
  EXPECT_TRUE(t->IsComplete());
  EXPECT_EQ(calls, (std::vector<std::string>{"play", "complete"}));
  // Backwards from the end, then restarted with its delay.
  t->PlayBackwards();
  StepFrames(3, 0.2);
  EXPECT_FLOAT_EQ(seen.back(), 0);
  EXPECT_FALSE(t->IsPlaying());
  t->Restart();
  Step(0.1);
  EXPECT_EQ(calls.size(), 2u);  // still in the delay
  StepFrames(4, 0.2);
  EXPECT_EQ(calls, (std::vector<std::string>{"play", "complete", "play", "complete"}));
}

TEST_F(TweenTest, RewindPauseAndKill) {
  auto t = Make(1);
  StepFrames(3, 0.1);
  t->Rewind();
  EXPECT_FLOAT_EQ(seen.back(), 0);
  StepFrames(3, 0.1);
  EXPECT_FLOAT_EQ(seen.back(), 0);  // rewound tweens wait for a play
  t->Play();
  Step(0.25);
  EXPECT_NEAR(seen.back(), 0.25f, 1e-5);
  t->Pause();
  Step(0.25);
  EXPECT_NEAR(seen.back(), 0.25f, 1e-5);
  EXPECT_EQ(Tweens::Count(), 1);
  Tweens::PlayAll(target);
  StepFrames(4, 0.25);
  EXPECT_EQ(Tweens::Count(), 0);  // killed once complete
  EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, DiesWithItsTarget) {
  auto t = Make(1);
  Step(0.1);
  std::size_t steps = seen.size();
  Object::DestroyImmediate(target);
  StepFrames(3, 0.1);
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(seen.size(), steps);
  EXPECT_EQ(Tweens::Count(), 0);
}

}  // namespace
}  // namespace engine
