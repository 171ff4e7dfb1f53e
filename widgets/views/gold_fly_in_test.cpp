// The coin fly-in over the stepped clock: the count rule, coins that fly free for the explosion
// time and then reach the target (at the emitter's own z) as they die, the pool's hand-out, expiry
// and reuse, the finish call; and the Bézier sampling of particle paths with the path steering.
#include "widgets/views/gold_fly_in_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/keyboard.h"
#include "engine/material.h"
#include "engine/object.h"
#include "engine/particle_system.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"
#include "testing/log_capture.h"
#include "widgets/views/particle_paths.h"

namespace widgets {
namespace {

using engine::GameObject;
using engine::Vector3;

TEST(GoldCountRule, SmallCountsStayOthersShrinkAndAreClamped) {
  const std::vector<std::pair<int, int>> cases = {
      {0, 0}, {20, 20}, {21, 11}, {30, 12}, {100, 19}, {200, 29}, {700, 79}, {710, 80}, {5000, 80}};
  for (auto [asked, each] : cases)
    EXPECT_EQ(GoldParticleSystem::RealParticleNum(asked), each) << asked;
}

// A manager with a pool object and a template effect (inactive) whose three emitters burst 100
// coins of 1 s lifetime in world space, and a burst system.
class GoldFlyInTest : public testing_support::EngineTest {
 protected:
  GoldFlyInTest() {
    GameObject* root = GameObject::Create("coins");
    manager = root->AddComponent<GoldFlyInManager>();
    pool = GameObject::Create("pool");
    GameObject* tmpl = GameObject::Create("gold");
    tmpl->SetActive(false);
    auto* gold = tmpl->AddComponent<GoldParticleSystem>();
    for (int i = 0; i < 3; ++i) {
      GameObject* e = GameObject::Create("fly");
      e->transform()->SetParent(tmpl->transform(), false);
      auto* ps = e->AddComponent<engine::ParticleSystem>();
      ps->burstCount = 100;
      ps->startLifetime = 1;
      ps->startSpeed = 40;
      ps->simulationSpace = engine::ParticleSystemSimulationSpace::World;
      auto* fly = e->AddComponent<ParticleSystemFly>();
      (i == 0   ? gold->m_particleSystemFly_01
       : i == 1 ? gold->m_particleSystemFly_02
                : gold->m_particleSystemFly_03) = fly;
    }
    GameObject* bomb = GameObject::Create("bomb");
    bomb->transform()->SetParent(tmpl->transform(), false);
    gold->m_particleSystem_bomb = bomb->AddComponent<engine::ParticleSystem>();
    manager->m_GPool = pool;
    manager->m_GTemplate = gold;
    origin = GameObject::Create("origin")->transform();
    origin->set_position({10, 20, 0});
    target = GameObject::Create("target")->transform();
    target->set_position({300, 400, 50});
    Step();  // the manager starts
  }
  GoldFlyInManager* manager = nullptr;
  GameObject* pool = nullptr;
  engine::Transform* origin = nullptr;
  engine::Transform* target = nullptr;
};

TEST_F(GoldFlyInTest, CoinsFlyFreeThenReachTheTargetAtTheEmittersZAsTheyDie) {
  GoldParticleSystem* effect = manager->GetGoldParticleSystem();
  ASSERT_NE(effect, nullptr);
  // Handed out: active, emitters and burst switched off until started.
  EXPECT_TRUE(effect->gameObject()->activeSelf());
  EXPECT_FALSE(effect->m_particleSystemFly_01->gameObject()->activeSelf());
  EXPECT_FALSE(effect->m_particleSystem_bomb->gameObject()->activeSelf());

  effect->SetParticleSystem(origin, target, 200);
  EXPECT_EQ(effect->transform()->position().x, 10);
  EXPECT_EQ(effect->transform()->localPosition().z, -200);
  EXPECT_TRUE(effect->m_particleSystem_bomb->isPlaying());
  std::vector<ParticleSystemFly*> flies = {effect->m_particleSystemFly_01.get(),
                                           effect->m_particleSystemFly_02.get(),
                                           effect->m_particleSystemFly_03.get()};
  for (ParticleSystemFly* fly : flies) {
    EXPECT_TRUE(fly->gameObject()->activeSelf());
    EXPECT_EQ(fly->m_System->maxParticles, 29);
    EXPECT_EQ(fly->targetPosition.x, 300);
    EXPECT_EQ(fly->targetPosition.z, -200) << "the emitter's own z";
  }
  const double dt = 1.0 / 64;
  engine::ParticleSystem* ps = flies[0]->m_System.get();
  std::vector<engine::Particle> last;
  for (int frame = 0; frame < 80; ++frame) {
    Step(dt);
    std::vector<engine::Particle> now(static_cast<size_t>(ps->particleCount()));
    ps->GetParticles(now.data(), static_cast<int>(now.size()));
    if (frame == 0) EXPECT_EQ(now.size(), 29u) << "one burst, cut to the count";
    for (const engine::Particle& p : now) {
      const float age = p.startLifetime - p.remainingLifetime;
      if (age <= 0.5f + static_cast<float>(dt)) continue;
      // Steered: at this speed it is on the target when its lifetime runs out.
      Vector3 end = p.position + p.velocity * p.remainingLifetime;
      EXPECT_NEAR(end.x, 300, 1e-2);
      EXPECT_NEAR(end.y, 400, 1e-2);
      EXPECT_NEAR(end.z, -200, 1e-2);
    }
    if (now.empty() && !last.empty()) break;
    last = now;
  }
  EXPECT_EQ(ps->particleCount(), 0);
  ASSERT_EQ(last.size(), 29u);
  // In their last frame the coins are one frame's travel from the target.
  for (const engine::Particle& p : last) {
    Vector3 step = p.velocity * static_cast<float>(dt);
    EXPECT_NEAR(p.position.x + step.x, 300, 1e-2);
    EXPECT_NEAR(p.position.y + step.y, 400, 1e-2);
  }
}

TEST_F(GoldFlyInTest, EffectsExpireToThePoolAfterThreeSecondsAndAreReused) {
  GoldParticleSystem* first = manager->GetGoldParticleSystem();
  GoldParticleSystem* second = manager->GetGoldParticleSystem();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  ASSERT_EQ(manager->items().size(), 2u);
  EXPECT_EQ(manager->items().begin()->second.m_Id, 0);
  EXPECT_EQ(manager->items().rbegin()->second.m_Id, 1);
  EXPECT_EQ(manager->items().begin()->second.m_Time, 3);
  int finished = 0;
  first->onFinish = [&] { ++finished; };
  first->SetParticleSystem(nullptr, target, 10);
  StepFrames(31, 1.0 / 64);  // 0.484 s
  EXPECT_EQ(finished, 0);
  StepFrames(2, 1.0 / 64);
  EXPECT_EQ(finished, 1);
  StepFrames(64, 1.0 / 64);
  EXPECT_EQ(finished, 1) << "once";

  StepFrames(64 * 2, 1.0 / 64);  // past 3 s from hand-out
  EXPECT_TRUE(manager->items().empty());
  for (GoldParticleSystem* g : {first, second}) {
    EXPECT_FALSE(g->gameObject()->activeSelf());
    EXPECT_EQ(g->transform()->parent(), pool->transform());
    EXPECT_EQ(g->transform()->localScale().x, 0) << "parked at scale zero";
  }
  EXPECT_EQ(manager->pool().idleCount(), 2u);
  // First in, first out, with no new copy.
  EXPECT_EQ(manager->GetGoldParticleSystem(), first);
  EXPECT_EQ(manager->GetGoldParticleSystem(), second);
  EXPECT_EQ(manager->items().rbegin()->second.m_Id, 3);

  testing_support::LogCapture log;
  manager->pool().Release(nullptr);
  EXPECT_EQ(log.Count("t is null"), 1);
}

TEST_F(GoldFlyInTest, ALongFinishIsCancelledByTheNextStartOfTheSameEffect) {
  GoldParticleSystem* effect = manager->GetGoldParticleSystem();
  effect->duration = 4;
  int early = 0;
  effect->onFinish = [&] { ++early; };
  effect->SetParticleSystem(origin, target, 10);
  StepFrames(3 * 64 + 2, 1.0 / 64);
  EXPECT_FALSE(effect->gameObject()->activeSelf()) << "released before its finish";
  ASSERT_EQ(manager->GetGoldParticleSystem(), effect);
  effect->duration = 0.5f;
  int late = 0;
  effect->onFinish = [&] { ++late; };
  effect->SetParticleSystem(origin, target, 10);
  StepFrames(5 * 64, 1.0 / 64);
  EXPECT_EQ(early, 0);
  EXPECT_EQ(late, 1);
}

// The desktop driver: a space key-down hands out one effect, parks it under the driver at scale
// one and starts it from the origin (local z -200) with 200 coins, 29 per emitter.
TEST_F(GoldFlyInTest, SpaceKeyStartsOneEffectUnderTheDriver) {
  struct Case {
    const char* name;
    bool press;
    bool withManager;
    bool withOrigin;
    bool fromPool;  // the effect handed out was parked in the pool (scale zero)
    size_t handedOut;
    Vector3 localPosition;
  };
  const std::vector<Case> cases = {
      {"no key", false, true, true, false, 0, {}},
      {"no manager", true, false, true, false, 0, {}},
      // Driver at (100, 50, 0) with scale 2: the origin (10, 20, 0) is local (-45, -15).
      {"origin", true, true, true, false, 1, {-45, -15, -200}},
      {"no origin", true, true, false, false, 1, {0, 0, 0}},
      {"pooled effect", true, true, true, true, 1, {-45, -15, -200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GoldParticleSystem* parked = nullptr;
    if (c.fromPool) {
      parked = manager->GetGoldParticleSystem();
      manager->Recycle(manager->items().rbegin()->second);
      ASSERT_EQ(parked->transform()->localScale().x, 0);
    }
    GameObject* driverObject = GameObject::Create("driver");
    driverObject->transform()->set_position({100, 50, 0});
    driverObject->transform()->set_localScale({2, 2, 2});
    auto* driver = driverObject->AddComponent<GoldFlyIn>();
    if (c.withManager) driver->m_GoldFlyInManager = manager;
    if (c.withOrigin) driver->m_TOrigin = origin;
    driver->m_TTarget = target;
    const size_t before = manager->items().size();
    Step();  // the driver starts
    if (c.press) engine::Keyboard::PressForTesting(engine::KeyCode::Space);
    Step();
    ASSERT_EQ(manager->items().size() - before, c.handedOut);
    Step();
    EXPECT_EQ(manager->items().size() - before, c.handedOut) << "one key-down, one effect";
    if (c.handedOut == 0) {
      EXPECT_EQ(driverObject->transform()->childCount(), 0);
      driverObject->SetActive(false);
      continue;
    }
    GoldParticleSystem* effect = manager->items().rbegin()->second.goldParticleSystem.get();
    ASSERT_NE(effect, nullptr);
    if (c.fromPool) EXPECT_EQ(effect, parked) << "reused, not copied";
    engine::Transform* tf = effect->transform();
    EXPECT_EQ(tf->parent(), driverObject->transform());
    EXPECT_EQ(tf->localScale(), Vector3::one());
    EXPECT_EQ(tf->localRotation(), engine::Quaternion::identity());
    EXPECT_FLOAT_EQ(tf->localPosition().x, c.localPosition.x);
    EXPECT_FLOAT_EQ(tf->localPosition().y, c.localPosition.y);
    EXPECT_FLOAT_EQ(tf->localPosition().z, c.localPosition.z);
    for (ParticleSystemFly* fly :
         {effect->m_particleSystemFly_01.get(), effect->m_particleSystemFly_02.get(),
          effect->m_particleSystemFly_03.get()}) {
      EXPECT_TRUE(fly->m_playing());
      EXPECT_EQ(fly->m_System->maxParticles, 29);
      EXPECT_EQ(fly->targetPosition.x, 300);
    }
    EXPECT_TRUE(effect->m_particleSystem_bomb->isPlaying());
    driverObject->SetActive(false);
  }
}

// --- Bézier sampling and path steering ---------------------------------------------------------

class BezierTest : public testing_support::EngineTest {
 protected:
  engine::Transform* Point(Vector3 p) {
    engine::Transform* t = GameObject::Create("p")->transform();
    t->set_position(p);
    return t;
  }
};

TEST_F(BezierTest, CurvePointsByRepeatedInterpolationWithMissingPointsAsZero) {
  engine::Transform* a = Point({0, 0, 0});
  engine::Transform* b = Point({10, 20, 0});
  engine::Transform* c = Point({20, 0, 4});
  struct Case {
    std::vector<engine::Transform*> points;
    float t;
    Vector3 expect;
  };
  const std::vector<Case> cases = {
      {{a, b, c}, 0.5f, {10, 10, 1}}, {{a, b, c}, 0, {0, 0, 0}},
      {{a, b, c}, 2, {20, 0, 4}},  // clamped
      {{a, b, c}, -1, {0, 0, 0}},     {{a, nullptr, c}, 0.5f, {5, 0, 1}},
      {{b}, 0.3f, {10, 20, 0}},       {{}, 0.5f, {0, 0, 0}},  // no control point at all
  };
  for (const Case& k : cases) {
    Vector3 p = BezierCurvePoint::BezierCurve(k.points, k.t);
    EXPECT_FLOAT_EQ(p.x, k.expect.x) << k.points.size() << " " << k.t;
    EXPECT_FLOAT_EQ(p.y, k.expect.y);
    EXPECT_FLOAT_EQ(p.z, k.expect.z);
  }
}

TEST_F(BezierTest, SampleCountsFollowSinglePrecisionSteps) {
  engine::Transform* a = Point({0, 0, 0});
  engine::Transform* b = Point({10, 20, 0});
  engine::Transform* c = Point({20, 0, 0});
  struct Case {
    std::vector<engine::Transform*> points;
    int vertexCount;
    size_t count;
  };
  const std::vector<Case> cases = {
      {{a, b, c}, 10, 11},
      {{a, b, c}, 16, 18},
      {{a, b, c}, 20, 21},
      {{a, b, c}, 1, 3},         // t 0 and 1, then the end
      {{a, b, c}, 0, 1},         // no step: only the end
      {{a, b, c}, -3, 1},        // a negative step would never reach 1
      {{a, b, nullptr}, 10, 0},  // missing last point
      {{}, 10, 0},               // fewer control points than a curve needs
      {{c}, 4, 6},
  };
  for (const Case& k : cases) {
    std::vector<Vector3> pts = BezierCurvePoint::GetCurvePoints(k.points, k.vertexCount);
    EXPECT_EQ(pts.size(), k.count) << k.points.size() << " points, " << k.vertexCount;
    if (!pts.empty()) EXPECT_EQ(pts.back().x, k.points.back()->position().x);
  }
  // 16 steps: the 17th sample is exactly at t = 1.
  std::vector<Vector3> pts = BezierCurvePoint::GetCurvePoints({a, b, c}, 16);
  EXPECT_FLOAT_EQ(pts[16].x, 20);
  EXPECT_FLOAT_EQ(pts[8].x, 10);
  EXPECT_FLOAT_EQ(pts[8].y, 10);
}

TEST_F(BezierTest, PathParticlesCrossEachSegmentInTimeAndDieAtTheLastWaypoint) {
  struct Case {
    float scaleX;
    float speedX;
  };
  for (const Case& c : {Case{1, 10}, Case{2, 5}}) {
    GameObject* go = GameObject::Create("path");
    go->SetActive(false);
    go->transform()->set_localScale({c.scaleX, 1, 1});
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->burstCount = 1;
    ps->startSpeed = 0;
    ps->startLifetime = 2;
    auto* path = go->AddComponent<ParticlePath>();
    path->Waypoints = {{0, 0, 0}, {10, 0, 0}};
    path->Time = 1;
    go->SetActive(true);
    EXPECT_TRUE(path->IsPath);
    EXPECT_EQ(ps->simulationSpace, engine::ParticleSystemSimulationSpace::World);
    ps->Play();
    StepFrames(2, 0.125);
    EXPECT_EQ(ps->startLifetime, 2) << "Time x waypoints";
    engine::Particle p;
    ASSERT_EQ(ps->GetParticles(&p, 1), 1);
    EXPECT_FLOAT_EQ(p.velocity.x, c.speedX);
    StepFrames(8, 0.125);  // into the second half of its life
    EXPECT_EQ(ps->particleCount(), 0);
  }
  // Nothing to steer: off for good.
  GameObject* bare = GameObject::Create("bare");
  bare->AddComponent<engine::ParticleSystem>();
  EXPECT_FALSE(bare->AddComponent<ParticlePath>()->IsPath);
}

TEST_F(BezierTest, ChipEffectsPlayInTurnAndRenderersTakeTheUILayer) {
  GameObject* chip = GameObject::Create("chip");
  chip->SetActive(false);
  GameObject* start = GameObject::Create("start_02", chip->transform());
  std::vector<engine::ParticleSystem*> systems;
  for (const char* name : {"a", "plain", "b"}) {
    GameObject* go = GameObject::Create(name, start->transform());
    systems.push_back(std::string(name) == "plain" ? nullptr
                                                   : go->AddComponent<engine::ParticleSystem>());
  }
  auto* player = chip->AddComponent<UIChipPlayParticle>();
  chip->SetActive(true);
  ASSERT_EQ(player->m_ListParticles.size(), 3u);
  EXPECT_FALSE(systems[0]->gameObject()->activeSelf()) << "switched off when enabled";
  const std::vector<int> order = {0, 1, 2, 0};  // wraps after the last entry
  for (int expected : order) {
    EXPECT_EQ(player->m_Index, expected);
    player->DoPlayParticles();
    if (engine::ParticleSystem* ps = systems[static_cast<size_t>(expected)]) {
      EXPECT_TRUE(ps->gameObject()->activeSelf());
      EXPECT_TRUE(ps->isPlaying());
    }
  }
  EXPECT_EQ(systems[0]->calls().back(), "Play");
  chip->SetActive(false);
  chip->SetActive(true);
  EXPECT_EQ(player->m_Index, 0) << "restarts when enabled again";

  for (bool recursive : {false, true}) {
    GameObject* root = GameObject::Create("root");
    auto* own = root->AddComponent<engine::ParticleSystemRenderer>();
    auto* below = GameObject::Create("child", root->transform())
                      ->AddComponent<engine::ParticleSystemRenderer>();
    RendeQueueUpdate::SetRendeQueue(root, 12, 3100, recursive);
    EXPECT_EQ(own->sortingLayerName(), "UI");
    EXPECT_EQ(own->sortingOrder(), 12);
    EXPECT_EQ(below->sortingOrder(), recursive ? 12 : 0) << recursive;
  }
}

// The render queue goes to each renderer's own material instance (the shared material keeps its
// queue); a renderer without a material only takes the layer and order.
class RendeQueueTest : public testing_support::EngineTest {};

TEST_F(RendeQueueTest, QueueGoesToOwnInstancesOfTheTreesRenderers) {
  struct Case {
    const char* name;
    bool recursive;
    bool childHasMaterial;
    int childQueue;  // -1: untouched
    int childOrder;
  };
  const std::vector<Case> cases = {
      {"own only", false, true, -1, 0},
      {"whole tree", true, true, 3100, 7},
      {"child without material", true, false, -1, 7},
  };
  engine::Material shared("coin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* root = GameObject::Create("root");
    root->SetActive(false);
    auto* own = root->AddComponent<engine::ParticleSystemRenderer>();
    own->set_sharedMaterial(&shared);
    GameObject* mid = GameObject::Create("plain", root->transform());  // no renderer
    auto* below = GameObject::Create("child", mid->transform())
                      ->AddComponent<engine::ParticleSystemRenderer>();
    if (c.childHasMaterial) below->set_sharedMaterial(&shared);
    auto* update = root->AddComponent<RendeQueueUpdate>();
    update->orderLayer = 7;
    update->recursive = c.recursive;
    root->SetActive(true);
    Step();  // starts: its own fields

    ASSERT_NE(own->sharedMaterial(), &shared) << "an own instance";
    EXPECT_EQ(own->sharedMaterial()->copiedFrom(), &shared);
    EXPECT_EQ(own->sharedMaterial()->renderQueue(), 3100);
    EXPECT_EQ(own->sortingLayerName(), "UI");
    EXPECT_EQ(own->sortingOrder(), 7);
    EXPECT_EQ(shared.renderQueue(), -1) << "the shared material is left alone";
    if (c.childHasMaterial) {
      EXPECT_EQ(below->sharedMaterial()->renderQueue(), c.childQueue);
      EXPECT_EQ(below->sharedMaterial() == &shared, c.childQueue == -1);
    } else {
      EXPECT_EQ(below->sharedMaterial(), nullptr);
    }
    EXPECT_EQ(below->sortingOrder(), c.childOrder);
    EXPECT_EQ(below->sortingLayerName(), c.recursive ? "UI" : "Default");

    // Set again through the instance form: the same instance, a new queue.
    engine::Material* instance = own->sharedMaterial();
    update->SetRendeQueue(2, 4000, false);
    EXPECT_EQ(own->sharedMaterial(), instance);
    EXPECT_EQ(instance->renderQueue(), 4000);
    EXPECT_EQ(own->sortingOrder(), 2);
  }
  RendeQueueUpdate::SetRendeQueue(nullptr, 1, 3100, true);  // nothing for none
}

TEST_F(RendeQueueTest, InstancesGoWithTheirRenderers) {
  engine::Material shared("coin");
  const int before = engine::Material::LiveCount();
  for (int i = 0; i < 100; ++i) {
    GameObject* root = GameObject::Create("root");
    root->AddComponent<engine::ParticleSystemRenderer>()->set_sharedMaterial(&shared);
    RendeQueueUpdate::SetRendeQueue(root, 0, 3100, true);
    engine::Object::Destroy(root);
    Step();
  }
  EXPECT_EQ(engine::Material::LiveCount(), before);
}

}  // namespace
}  // namespace widgets
