// Budgets of the engine core, each beside its plain reference in the same run:
//   a frame over 10,000 components with an Update   <= 25 ns per Update call
//     (reference: a virtual call over 10,000 heap objects);
//   10,000 routines each waiting one frame           <= 100 ns per resumption
//     (reference: resuming 10,000 bare coroutine handles);
//   creating and destroying an object with a component <= 1 us
//     (reference: new/delete of a comparable set of structs).
// The "per_item" counter is the time per component call, per resumption or per object.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace {

constexpr int kCount = 10000;

benchmark::Counter PerItem(double itemsPerIteration) {
  return benchmark::Counter(itemsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

class Ticker : public engine::MonoBehaviour {
 public:
  int ticks = 0;
  void Update() override { ++ticks; }
};

class Quiet : public engine::MonoBehaviour {};

void BM_FrameOf10kUpdates(benchmark::State& state) {
  engine::Engine e;
  for (int i = 0; i < kCount; ++i) engine::GameObject::Create("t")->AddComponent<Ticker>();
  e.Step();  // starts them
  for (auto _ : state) e.Step();
  state.counters["per_item"] = PerItem(kCount);
}
BENCHMARK(BM_FrameOf10kUpdates);

void BM_FrameOf10kWithoutCallbacks(benchmark::State& state) {
  engine::Engine e;
  for (int i = 0; i < kCount; ++i) engine::GameObject::Create("q")->AddComponent<Quiet>();
  e.Step();
  for (auto _ : state) e.Step();
  state.counters["per_item"] = PerItem(kCount);
}
BENCHMARK(BM_FrameOf10kWithoutCallbacks);

struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
};
struct PlainTicker : PlainBase {
  int ticks = 0;
  char payload[48] = {};  // about the size of a component
  void Update() override { ++ticks; }
};

void BM_Reference_VirtualCallOver10k(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainBase>> objects;
  for (int i = 0; i < kCount; ++i) objects.push_back(std::make_unique<PlainTicker>());
  benchmark::DoNotOptimize(objects.data());
  for (auto _ : state) {
    for (auto& o : objects) o->Update();
    benchmark::ClobberMemory();
  }
  state.counters["per_item"] = PerItem(kCount);
}
BENCHMARK(BM_Reference_VirtualCallOver10k);

engine::Routine EveryFrame(int* ticks) {
  for (;;) {
    co_await engine::NextFrame{};
    ++*ticks;
  }
}

class Host : public engine::MonoBehaviour {};

void BM_10kRoutinesWaitingOneFrame(benchmark::State& state) {
  engine::Engine e;
  auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
  int ticks = 0;
  for (int i = 0; i < kCount; ++i) host->StartCoroutine(EveryFrame(&ticks));
  for (auto _ : state) e.Step();
  benchmark::DoNotOptimize(ticks);
  state.counters["per_item"] = PerItem(kCount);
}
BENCHMARK(BM_10kRoutinesWaitingOneFrame);

struct BareTask {
  struct promise_type {
    BareTask get_return_object() {
      return {std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  std::coroutine_handle<promise_type> handle;
};

BareTask BareEveryFrame(int* ticks) {
  for (;;) {
    co_await std::suspend_always{};
    ++*ticks;
  }
}

void BM_Reference_Resume10kBareHandles(benchmark::State& state) {
  int ticks = 0;
  std::vector<std::coroutine_handle<>> handles;
  for (int i = 0; i < kCount; ++i) handles.push_back(BareEveryFrame(&ticks).handle);
  for (auto _ : state) {
    for (auto h : handles) h.resume();
  }
  benchmark::DoNotOptimize(ticks);
  for (auto h : handles) h.destroy();
  state.counters["per_item"] = PerItem(kCount);
}
BENCHMARK(BM_Reference_Resume10kBareHandles);

// The engine reclaims destroyed objects at the end of a frame; step every so often.
constexpr int kObjectsPerFrame = 256;

void BM_CreateAndDestroyImmediate(benchmark::State& state) {
  engine::Engine e;
  int n = 0;
  for (auto _ : state) {
    engine::GameObject* go = engine::GameObject::Create("bench");
    go->AddComponent<Quiet>();
    engine::Object::DestroyImmediate(go);
    if (++n % kObjectsPerFrame == 0) e.Step();
  }
  state.counters["per_item"] = PerItem(1);
}
BENCHMARK(BM_CreateAndDestroyImmediate);

void BM_CreateAndDestroyAtEndOfFrame(benchmark::State& state) {
  engine::Engine e;
  int n = 0;
  for (auto _ : state) {
    engine::GameObject* go = engine::GameObject::Create("bench");
    go->AddComponent<Ticker>();
    engine::Object::Destroy(go);
    if (++n % kObjectsPerFrame == 0) e.Step();
  }
  state.counters["per_item"] = PerItem(1);
}
BENCHMARK(BM_CreateAndDestroyAtEndOfFrame);

// Roughly what a game object with a transform and one component is: a named node with a list
// of parts, two parts, and a place in a list of roots.
struct PlainPart {
  virtual ~PlainPart() = default;
  void* owner = nullptr;
  bool flags[6] = {};
  int slots[3] = {-1, -1, -1};
};
struct PlainTransformPart : PlainPart {
  PlainTransformPart* parent = nullptr;
  std::vector<PlainTransformPart*> children;
  float placement[10] = {};
};
struct PlainNode {
  std::string name;
  std::vector<PlainPart*> parts;
  ~PlainNode() {
    for (PlainPart* p : parts) delete p;
  }
};

void BM_Reference_NewDeleteComparableStructs(benchmark::State& state) {
  std::vector<PlainNode*> roots;
  for (auto _ : state) {
    auto* node = new PlainNode{"bench", {}};
    node->parts.reserve(2);
    node->parts.push_back(new PlainTransformPart());
    node->parts.push_back(new PlainPart());
    roots.push_back(node);
    benchmark::DoNotOptimize(node);
    roots.pop_back();
    delete node;
  }
  state.counters["per_item"] = PerItem(1);
}
BENCHMARK(BM_Reference_NewDeleteComparableStructs);

}  // namespace
