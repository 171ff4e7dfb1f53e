#include "widgets/utilities/acceleration_proxy.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/game_object.h"
#include "engine/input.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

class AccelerationProxyTest : public testing_support::EngineTest {
 protected:
  AccelerationProxyTest() {
    engine::Input::Reset();
    go = engine::GameObject::Create("Parallax");
    go->transform()->set_position({2, 3, 5});
    proxy = go->AddComponent<AccelerationProxy>();
    proxy->time = 1;  // straight to the target, to read it
  }
  ~AccelerationProxyTest() override { engine::Input::Reset(); }

  engine::GameObject* go = nullptr;
  AccelerationProxy* proxy = nullptr;
};

// The tilt's offset: x 0.5 gives cx = (0.5 - 0.15) / 0.6 and tx = cx * -1.25, negated for a
// negative tilt and again with XInverse; y is taken at most 0.
TEST_F(AccelerationProxyTest, TiltMovesTowardTheOffsetOfItsStrength) {
  struct Case {
    float ax, ay;
    bool xInverse;
    float dx, dy;
  };
  const float cx = (0.5f - 0.15f) / 0.6f;
  const std::vector<Case> cases = {
      {0.5f, 0.0f, false, cx * -1.25f, 0.0f},
      {0.5f, 0.0f, true, cx * 1.25f, 0.0f},
      {-0.5f, 0.0f, false, cx * 1.25f, 0.0f},
      {0.9f, 0.6f, false, -1.25f, 0.0f},  // above the upper limit; y above 0 counts as 0
      {0.1f, -1.0f, false, 0.0f, 0.75f},  // below the lower limit; y fully tilted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ax);
    proxy->XInverse = c.xInverse;
    proxy->lastAcceleration = {};
    engine::Input::set_acceleration({c.ax, c.ay, 0});
    Step();
    const engine::Vector3 p = go->transform()->position();
    EXPECT_NEAR(p.x, 2 + c.dx, 1e-4);
    EXPECT_NEAR(p.y, 3 + c.dy, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);
  }
  EXPECT_NEAR(cx * -1.25f, -0.729f, 1e-3);
}

TEST_F(AccelerationProxyTest, SmallChangesAreIgnoredAndTheFixedTiltNeedsPlay) {
  engine::Input::set_acceleration({0.5f, 0, 0});
  Step();
  const float x = go->transform()->position().x;
  engine::Input::set_acceleration({0.51f, 0, 0});  // below the sensitivity
  Step();
  EXPECT_FLOAT_EQ(go->transform()->position().x, x);

  proxy->showUI = true;
  proxy->x = 0.75f;
  engine::Input::set_acceleration({0, 0, 0});
  Step();
  EXPECT_FLOAT_EQ(go->transform()->position().x, x) << "not playing: nothing moves";
  proxy->is_play = true;
  Step();
  EXPECT_NEAR(go->transform()->position().x, 2 - 1.25f, 1e-4);
  // The turn: y by cx (1 here), x by cy (0).
  const engine::Vector3 e = AccelerationProxy::EulerAngles(go->transform()->rotation());
  EXPECT_NEAR(e.y, 1, 1e-3);
  EXPECT_NEAR(e.x, 0, 1e-3);

  proxy->Reset(false);
  EXPECT_FALSE(proxy->enable);
  EXPECT_NEAR(proxy->lastPos.x, 2 - 1.25f, 1e-4);
  EXPECT_NEAR(proxy->lastRotation.y, 1, 1e-3);
  Step();
  EXPECT_NEAR(go->transform()->position().x, 2 - 1.25f, 1e-4);
}

TEST(AccelerationProxyEulerTest, AnglesComeBackFromTheirRotation) {
  const std::vector<engine::Vector3> angles = {{10, 20, 30}, {0, 0, 0}, {350, 90.5f, 1}};
  for (const engine::Vector3& a : angles) {
    const engine::Vector3 e = AccelerationProxy::EulerAngles(engine::Quaternion::Euler(a));
    EXPECT_NEAR(e.x, a.x, 1e-2);
    EXPECT_NEAR(e.y, a.y, 1e-2);
    EXPECT_NEAR(e.z, a.z, 1e-2);
  }
}

}  // namespace
}  // namespace widgets
