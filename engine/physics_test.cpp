#include "engine/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

class PhysicsTest : public testing_support::EngineTest {
 protected:
  // A box on `layer` at `position`; the object is named after it.
  BoxCollider* Box(const std::string& name, Vector3 position, int layer, Vector3 size = {1, 1, 1}) {
    GameObject* go = GameObject::Create(name);
    go->set_layer(layer);
    go->transform()->set_position(position);
    auto* c = go->AddComponent<BoxCollider>();
    c->size = size;
    return c;
  }

  static std::string Names(const std::vector<RaycastHit>& hits) {
    std::string out;
    for (const RaycastHit& h : hits)
      out += (out.empty() ? "" : ",") + h.collider->gameObject()->name();
    return out;
  }
};

TEST_F(PhysicsTest, RaysHitTheBoxesOfTheirLayersNearestFirst) {
  Box("ground", {0, 0, 0}, 9, {10, 2, 10});  // top at y = 1
  Box("crate", {2, 3, 0}, 10);               // top at y = 3.5
  Box("ghost", {0, 5, 0}, 4);
  Box("far", {50, 0, 0}, 9);
  BoxCollider* off = Box("off", {2, 6, 0}, 10);
  off->set_enabled(false);
  GameObject* hidden = Box("hidden", {2, 7, 0}, 10)->gameObject();
  hidden->SetActive(false);

  const Vector3 down{0, -1, 0};
  const int both = (1 << 9) | (1 << 10);
  struct Case {
    const char* what;
    Vector3 origin;
    Vector3 direction;
    float maxDistance;
    int mask;
    const char* hits;
    float firstY;
  };
  const Case cases[] = {
      {"straight down through two layers", {2, 100, 0}, down, 200, both, "crate,ground", 3.5f},
      {"the mask leaves a layer out", {2, 100, 0}, down, 200, 1 << 9, "ground", 1},
      {"only the ground under the centre", {0, 100, 0}, down, 200, both, "ground", 1},
      {"all layers take the ghost too", {0, 100, 0}, down, 200, ~0, "ghost,ground", 5.5f},
      {"too short to reach", {2, 100, 0}, down, 90, both, "", 0},
      {"beside every box", {20, 100, 0}, down, 200, ~0, "", 0},
      {"pointing away", {2, 100, 0}, {0, 1, 0}, 200, both, "", 0},
      {"starting inside a box hits it at once", {0, 0, 0}, down, 200, 1 << 9, "ground", 0},
      {"sideways, unnormalised", {-100, 0, 0}, {5, 0, 0}, 200, 1 << 9, "ground,far", 0},
      {"a zero direction hits nothing", {2, 100, 0}, {0, 0, 0}, 200, ~0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<RaycastHit> hits =
        Physics::RaycastAll(c.origin, c.direction, c.maxDistance, c.mask);
    EXPECT_EQ(Names(hits), c.hits);
    if (!hits.empty()) EXPECT_FLOAT_EQ(hits.front().point.y, c.firstY);
  }
}

TEST_F(PhysicsTest, BoxesFollowTheirObjectsScaleAndCentre) {
  BoxCollider* c = Box("step", {0, 0, 0}, 0);
  c->center = {0, 1, 0};
  c->transform()->set_localScale({2, 2, 2});  // centre at y = 2, half height 1
  std::vector<RaycastHit> hits = Physics::RaycastAll({0.5f, 10, 0}, {0, -1, 0}, 20);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_FLOAT_EQ(hits[0].point.y, 3);
  EXPECT_FLOAT_EQ(hits[0].distance, 7);
  // A destroyed collider is hit no more.
  Object::Destroy(c->gameObject());
  Step();
  EXPECT_TRUE(Physics::RaycastAll({0.5f, 10, 0}, {0, -1, 0}, 20).empty());
}

}  // namespace
}  // namespace engine
