#include "engine/camera.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/screen_space.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

class CameraTest : public testing_support::EngineTest {
 protected:
  CameraTest() {
    ApplicationFacts facts;
    facts.screenWidth = 1000;
    facts.screenHeight = 2000;
    Application::Configure(facts);
  }
  ~CameraTest() override { Application::Reset(); }
};

TEST_F(CameraTest, OrthographicProjectionRoundTripsAndCentresTheCamera) {
  auto* cam = GameObject::Create("ui")->AddComponent<Camera>();
  cam->orthographicSize = 10;  // 20 units high: 100 pixels per unit
  cam->transform()->set_position({1, 2, -10});
  Vector3 s = cam->WorldToScreenPoint({1, 2, 0});
  EXPECT_FLOAT_EQ(s.x, 500);
  EXPECT_FLOAT_EQ(s.y, 1000);
  s = cam->WorldToScreenPoint({2, 0, 0});
  EXPECT_FLOAT_EQ(s.x, 600);
  EXPECT_FLOAT_EQ(s.y, 800);
  EXPECT_FLOAT_EQ(s.z, 10);
  const Vector3 back = cam->ScreenToWorldPoint(s);
  EXPECT_FLOAT_EQ(back.x, 2);
  EXPECT_FLOAT_EQ(back.y, 0);
  EXPECT_FLOAT_EQ(back.z, 0);
}

TEST_F(CameraTest, MainCameraIsTheEnabledOneNamedSo) {
  EXPECT_EQ(Camera::main(), nullptr);
  GameObject::Create("other")->AddComponent<Camera>();
  auto* main = GameObject::Create("Main Camera")->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), main);
  main->set_enabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ScreenPointInARectangleFollowsItsPositionAndScale) {
  auto* cam = GameObject::Create("ui")->AddComponent<Camera>();
  cam->orthographicSize = 10;
  GameObject* parent = GameObject::Create("parent");
  auto* rect = parent->AddComponent<RectTransform>();
  parent->transform()->set_position({0, 5, 0});
  parent->transform()->set_localScale({0.01f, 0.01f, 1});
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(
      rect, RectTransformUtility::WorldToScreenPoint(cam, {0, 4, 0}), cam, local));
  EXPECT_NEAR(local.x, 0, 1e-3);
  EXPECT_NEAR(local.y, -100, 1e-3);  // one unit below, a hundredth of a unit per local unit
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, {}, cam, local));
  // Without a camera, world units are pixels.
  ASSERT_TRUE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {3, 5}, nullptr, local));
  EXPECT_NEAR(local.x, 300, 1e-3);
  EXPECT_NEAR(local.y, 0, 1e-3);
}

}  // namespace
}  // namespace engine
