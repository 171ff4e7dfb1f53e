// One frame of the asset manager with 1,000 requests queued: the per-frame pass takes only its
// budgeted requests (maxLoadCountPerFrame 4, so 5 counted loads) from the queue, starts their
// loads, and completes the loads started in the frame before (the in-memory loader finishes them
// in its own routine); 5 new requests are queued after each frame so the queue stays at 1,000.
//   budget: <= 2 us of bookkeeping per request served.
// The reference beside it is the same engine frame with the same manager and an empty queue,
// so (frame - empty frame) / served is the manager's share; "per_served" is the whole frame
// divided by the requests served in it, "served" the requests completed per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "assets/asset_manager.h"
#include "assets/fake_package_loader.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {

constexpr int kPaths = 1000;

struct Setup {
  Setup() {
    engine::Debug::SetEcho(false);
    assets::AssetManager::ResetForTesting();
    mgr = assets::AssetManager::Instance();
    auto owned = std::make_unique<assets::FakePackageLoader>("/bench/AssetBundle");
    loader = owned.get();
    loader->reportLoaded = false;
    for (int i = 0; i < kPaths; ++i)
      loader->AddText("Assets/a" + std::to_string(i), "p" + std::to_string(i % 50) + ".bundle");
    mgr->AddBundleLoader(std::move(owned));
  }
  ~Setup() { mgr->Release(); }

  void Queue(int i) {
    mgr->LoadAsync(
        "Assets/a" + std::to_string(i % kPaths), nullptr,
        [this](assets::AssetLoadRequest*) { ++completed; }, nullptr,
        assets::AssetLoadRequest::Priority_Common);
  }

  engine::Engine engine;
  assets::AssetManager* mgr = nullptr;
  assets::FakePackageLoader* loader = nullptr;
  long completed = 0;
};

void BM_AssetManagerFrame(benchmark::State& state) {
  const int queued = static_cast<int>(state.range(0));
  Setup s;
  int next = 0;
  for (int i = 0; i < queued; ++i) s.Queue(next++);
  s.engine.StepFrames(3);
  long before = s.completed;
  for (auto _ : state) {
    long served0 = s.completed;
    s.engine.Step();
    state.PauseTiming();
    for (long i = served0; i < s.completed; ++i) s.Queue(next++);
    state.ResumeTiming();
  }
  double served = static_cast<double>(s.completed - before);
  state.counters["served"] = benchmark::Counter(served, benchmark::Counter::kAvgIterations);
  state.counters["per_served"] =
      benchmark::Counter(served, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AssetManagerFrame)->Arg(1000)->Arg(100000);

void BM_ReferenceEmptyFrame(benchmark::State& state) {
  Setup s;
  s.Queue(0);
  s.engine.StepFrames(3);
  for (auto _ : state) s.engine.Step();
}
BENCHMARK(BM_ReferenceEmptyFrame);

}  // namespace
