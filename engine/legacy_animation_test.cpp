#include "engine/legacy_animation.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

// An object with an Animation holding "slide" (x from 0 to 10 over a second, once) and "spin"
// (looping, no curve).
class LegacyAnimationTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    testing_support::EngineTest::SetUp();
    object = GameObject::Create("mover");
    animation = object->AddComponent<Animation>();
    auto slide = std::make_shared<AnimationClip>("slide", 1.0f, false);
    slide->SetLocalPositionCurve({{0, {0, 0, 0}}, {1, {10, 0, 0}}});
    animation->AddClip(slide, "slide");
    animation->AddClip(std::make_shared<AnimationClip>("spin", 0.5f, true), "spin");
  }
  float X() const { return object->transform()->localPosition().x; }

  GameObject* object = nullptr;
  Animation* animation = nullptr;
};

TEST_F(LegacyAnimationTest, PlayAdvancesTheStateAndAppliesItsCurveUntilTheEnd) {
  ASSERT_TRUE(animation->Play("slide"));
  AnimationState* slide = animation->GetState("slide");
  ASSERT_NE(slide, nullptr);
  EXPECT_TRUE(slide->enabled);
  EXPECT_EQ(slide->weight, 1);
  StepFrames(30, 1.0 / 60);
  EXPECT_NEAR(slide->time, 0.5f, 1e-3);
  EXPECT_NEAR(X(), 5, 1e-2);
  StepFrames(60, 1.0 / 60);
  // A clip played once stops at its last frame.
  EXPECT_FALSE(animation->isPlaying());
  EXPECT_FLOAT_EQ(X(), 10);
  EXPECT_EQ(animation->playing(), "");
}

TEST_F(LegacyAnimationTest, PlayStopsTheOtherStatesAndAnUnknownNameChangesNothing) {
  ASSERT_TRUE(animation->Play("spin"));
  ASSERT_TRUE(animation->Play("slide"));
  EXPECT_FALSE(animation->GetState("spin")->enabled);
  EXPECT_EQ(animation->playing(), "slide");
  EXPECT_FALSE(animation->Play("fly"));
  EXPECT_EQ(animation->playing(), "slide");
  EXPECT_EQ(animation->GetState("fly"), nullptr);
}

TEST_F(LegacyAnimationTest, SampleAppliesTheStateAtItsTimeAndADisabledStateStaysStill) {
  ASSERT_TRUE(animation->Play("slide"));
  AnimationState* slide = animation->GetState("slide");
  slide->time = 0.25f;
  animation->Sample();
  EXPECT_FLOAT_EQ(X(), 2.5f);
  slide->enabled = false;
  StepFrames(20);
  EXPECT_FLOAT_EQ(X(), 2.5f);
  EXPECT_FLOAT_EQ(slide->time, 0.25f);
}

TEST_F(LegacyAnimationTest, EnabledStatesBlendByWeight) {
  auto up = std::make_shared<AnimationClip>("up", 1.0f, true);
  up->SetLocalPositionCurve({{0, {0, 4, 0}}});
  animation->AddClip(up, "up");
  ASSERT_TRUE(animation->Play("slide"));
  AnimationState* slide = animation->GetState("slide");
  AnimationState* rise = animation->GetState("up");
  slide->time = 1;
  rise->enabled = true;
  rise->weight = 3;
  animation->Sample();
  EXPECT_FLOAT_EQ(X(), 2.5f);
  EXPECT_FLOAT_EQ(object->transform()->localPosition().y, 3);
}

TEST_F(LegacyAnimationTest, LoopingStateWrapsAndACopyHasItsOwnStates) {
  ASSERT_TRUE(animation->Play("spin"));
  StepFrames(45, 1.0 / 60);  // 0.75 s of a 0.5 s loop
  EXPECT_TRUE(animation->isPlaying());
  EXPECT_NEAR(animation->GetState("spin")->time, 0.25f, 1e-3);

  GameObject* copy = Object::Instantiate(object);
  Animation* other = copy->GetComponent<Animation>();
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other->GetState("slide"), nullptr);
  other->GetState("slide")->time = 0.9f;
  EXPECT_FLOAT_EQ(animation->GetState("slide")->time, 0);
}

}  // namespace
}  // namespace engine
