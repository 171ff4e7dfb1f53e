#include "engine/tween_path.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

class TweenPathTest : public testing_support::EngineTest {};

TEST_F(TweenPathTest, MovesThroughItsWaypointsAtAConstantSpeedFromWhereItStands) {
  GameObject* go = GameObject::Create("Mover");
  go->transform()->set_position({0, 0, 0});
  auto* path = go->AddComponent<TweenPath>();
  path->wps = {{10, 0, 0}, {10, 30, 0}};  // 40 units: the corner at a quarter
  path->duration = 4;
  path->easeType = Ease::Linear;
  EXPECT_EQ(path->tween(), nullptr);
  Step(0);  // starts
  ASSERT_NE(path->tween(), nullptr);
  struct Case {
    int frames;  // of 0.25 s
    Vector3 at;
  };
  const Case cases[] = {{2, {5, 0, 0}}, {2, {10, 0, 0}}, {6, {10, 15, 0}}, {20, {10, 30, 0}}};
  for (const Case& c : cases) {
    StepFrames(c.frames, 0.25);
    const Vector3 p = go->transform()->position();
    EXPECT_NEAR(p.x, c.at.x, 1e-3);
    EXPECT_NEAR(p.y, c.at.y, 1e-3);
  }
  EXPECT_TRUE(path->tween()->IsComplete());
}

TEST_F(TweenPathTest, NoTweenWithoutWaypointsOrAutoPlay) {
  auto* empty = GameObject::Create("Empty")->AddComponent<TweenPath>();
  auto* manual = GameObject::Create("Manual")->AddComponent<TweenPath>();
  manual->wps = {{1, 0, 0}};
  manual->autoPlay = false;
  Step();
  EXPECT_EQ(empty->tween(), nullptr);
  EXPECT_EQ(manual->tween(), nullptr);
  EXPECT_EQ(Tweens::Count(), 0);
}

}  // namespace
}  // namespace engine
