// Budget of the coin fly-in, beside its reference in the same run:
//   a frame with one coin effect flying 201 coins (three emitters of 67: 580 asked)   <= 2x
//     (reference: the same frame moving 201 transforms along precomputed points by hand).
// Both run whole engine frames; "per_item" is the frame's time per coin or per transform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/particle_system.h"
#include "engine/transform.h"
#include "widgets/views/gold_fly_in_manager.h"

namespace {

constexpr int kAsked = 580;
constexpr int kCoins = 3 * 67;
constexpr int kPoints = 64;

benchmark::Counter PerItem(double itemsPerIteration) {
  return benchmark::Counter(itemsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

void BM_FrameWith201CoinsFlying(benchmark::State& state) {
  engine::Engine e;
  engine::GameObject* root = engine::GameObject::Create("gold");
  auto* gold = root->AddComponent<widgets::GoldParticleSystem>();
  for (int i = 0; i < 3; ++i) {
    engine::GameObject* go = engine::GameObject::Create("fly");
    go->transform()->SetParent(root->transform(), false);
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->burstCount = 1000;
    ps->startLifetime = 1e7f;  // flying for the whole run
    ps->simulationSpace = engine::ParticleSystemSimulationSpace::World;
    auto* fly = go->AddComponent<widgets::ParticleSystemFly>();
    (i == 0   ? gold->m_particleSystemFly_01
     : i == 1 ? gold->m_particleSystemFly_02
              : gold->m_particleSystemFly_03) = fly;
  }
  gold->explosionTime = 0;  // every coin steered from the first frame on
  engine::Transform* target = engine::GameObject::Create("target")->transform();
  target->set_position({300, 400, 0});
  gold->SetParticleSystem(nullptr, target, kAsked);
  e.Step();
  e.Step();
  int live = 0;
  for (auto* fly : {gold->m_particleSystemFly_01.get(), gold->m_particleSystemFly_02.get(),
                    gold->m_particleSystemFly_03.get()})
    live += fly->m_System->particleCount();
  if (live != kCoins) state.SkipWithError("unexpected coin count");
  for (auto _ : state) e.Step();
  state.counters["per_item"] = PerItem(kCoins);
}
BENCHMARK(BM_FrameWith201CoinsFlying);

// Moves its transforms to the next of their precomputed points each frame.
class HandMover : public engine::MonoBehaviour {
 public:
  std::vector<engine::Transform*> items;
  std::vector<std::vector<engine::Vector3>> points;
  int frame = 0;
  void Update() override {
    const auto k = static_cast<size_t>(frame++ % kPoints);
    for (size_t i = 0; i < items.size(); ++i) items[i]->set_position(points[i][k]);
  }
};

void BM_FrameMoving201TransformsByHand(benchmark::State& state) {
  engine::Engine e;
  auto* mover = engine::GameObject::Create("mover")->AddComponent<HandMover>();
  engine::Transform* parent = engine::GameObject::Create("coins")->transform();
  for (int i = 0; i < kCoins; ++i) {
    engine::Transform* t = engine::GameObject::Create("coin")->transform();
    t->SetParent(parent, false);
    mover->items.push_back(t);
    std::vector<engine::Vector3> path;
    for (int k = 0; k < kPoints; ++k) {
      const float a = static_cast<float>(i + k) * 0.1f;
      path.push_back({std::cos(a) * 100 + static_cast<float>(k), std::sin(a) * 100, 0});
    }
    mover->points.push_back(std::move(path));
  }
  e.Step();
  for (auto _ : state) e.Step();
  state.counters["per_item"] = PerItem(kCoins);
}
BENCHMARK(BM_FrameMoving201TransformsByHand);

}  // namespace
