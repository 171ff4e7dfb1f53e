// The particle system over the stepped clock: bursts and rates emit, particles move by their
// velocity and die when their lifetime runs out, the stopped notification comes once the last
// one has died, and world simulation places new particles at the system's world position.
#include "engine/particle_system.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

class StopCounter : public MonoBehaviour, public IParticleSystemStopped {
 public:
  void OnParticleSystemStopped() override { ++stops; }
  int stops = 0;
};

class ParticleSystemTest : public testing_support::EngineTest {
 protected:
  ParticleSystemTest() {
    go = GameObject::Create("fx");
    ps = go->AddComponent<ParticleSystem>();
    ps->set_duration(1);
    ps->startLifetime = 0.5f;
    ps->startSpeed = 2;
  }
  GameObject* go = nullptr;
  ParticleSystem* ps = nullptr;
};

TEST_F(ParticleSystemTest, EmitsCountsMovesAndLetsParticlesDie) {
  struct Case {
    int burst;
    float rate;
    int maxParticles;
    int frames;  // of 1/8 s after Play
    int live;
  };
  const std::vector<Case> cases = {
      {5, 0, 1000, 1, 5},  // the burst comes in the first step
      {5, 0, 3, 1, 3},     // cut to the maximum
      {5, 0, 1000, 4, 5},  // lifetime 0.5 s: alive for four steps
      {5, 0, 1000, 5, 0},  // and gone in the fifth
      {0, 8, 1000, 3, 3},  // one per 1/8 s
      {0, 8, 1000, 8, 4},  // the last four are alive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.burst << " " << c.rate << " " << c.frames);
    ps->Clear();
    ps->burstCount = c.burst;
    ps->rateOverTime = c.rate;
    ps->maxParticles = c.maxParticles;
    ps->Play();
    StepFrames(c.frames, 0.125);
    EXPECT_EQ(ps->particleCount(), c.live);
  }

  // Velocity moves a particle by velocity x time; SetParticles writes back and drops the dead.
  ps->Clear();
  ps->burstCount = 1;
  ps->rateOverTime = 0;
  ps->Play();
  Step(0.125);
  Particle p[4];
  ASSERT_EQ(ps->GetParticles(p, 4), 1);
  EXPECT_EQ(p[0].remainingLifetime, 0.5f);
  EXPECT_EQ(p[0].startLifetime, 0.5f);
  p[0].velocity = {8, 0, 0};
  p[0].position = {1, 1, 1};
  ps->SetParticles(p, 1);
  Step(0.125);
  ASSERT_EQ(ps->GetParticles(p, 4), 1);
  EXPECT_EQ(p[0].position.x, 2);
  EXPECT_EQ(p[0].remainingLifetime, 0.375f);
  p[0].remainingLifetime = 0;
  ps->SetParticles(p, 1);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, StoppedComesOnceTheLastParticleDiedAndOnlyWhenAskedFor) {
  auto* counter = go->AddComponent<StopCounter>();
  ps->burstCount = 3;
  ps->stopAction = ParticleSystemStopAction::Callback;
  ps->Play();
  StepFrames(7, 0.125);  // the burst died at 0.5 s; emitting goes on to 1 s
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(counter->stops, 0);
  Step(0.125);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(counter->stops, 1);
  StepFrames(10, 0.125);
  EXPECT_EQ(counter->stops, 1) << "once per stop";

  // Stopped early: the live particles play out first.
  ps->Play();
  Step(0.125);
  ps->Stop();
  StepFrames(3, 0.125);
  EXPECT_EQ(counter->stops, 1);
  Step(0.125);
  EXPECT_EQ(counter->stops, 2);

  ps->stopAction = ParticleSystemStopAction::None;
  ps->Play();
  StepFrames(20, 0.125);
  EXPECT_EQ(counter->stops, 2);
}

TEST_F(ParticleSystemTest, WorldSimulationBornAtTheWorldPositionLocalAtZero) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->set_position({100, 50, 0});
  go->transform()->SetParent(parent->transform(), false);
  go->transform()->set_localPosition({1, 2, 3});
  ps->burstCount = 1;
  for (auto space : {ParticleSystemSimulationSpace::World, ParticleSystemSimulationSpace::Local}) {
    ps->Clear();
    ps->simulationSpace = space;
    ps->startSpeed = 0;
    ps->Play();
    Step(0.1);
    Particle p;
    ASSERT_EQ(ps->GetParticles(&p, 1), 1);
    const bool world = space == ParticleSystemSimulationSpace::World;
    EXPECT_FLOAT_EQ(p.position.x, world ? 101 : 0);
    EXPECT_FLOAT_EQ(p.position.z, world ? 3 : 0);
  }
}

}  // namespace
}  // namespace engine
