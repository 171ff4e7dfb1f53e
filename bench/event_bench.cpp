// The event bus: an immediate push delivered to 10 handlers (time per handler call).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/client_event_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "foundation/log_manager.h"

namespace {

using app::ClientEvent;
using app::ClientEventManager;
using app::EventDelegate;

struct Handler {
  int calls = 0;
  void OnEvent(ClientEvent& e) { calls += e.GetLength() + 1; }
};

struct World {
  World() {
    engine::Debug::SetEcho(false);
    foundation::LogManager::ResetForTesting();
    ClientEventManager::ResetForTesting();
    eng = std::make_unique<engine::Engine>();
  }
  ~World() {
    ClientEventManager::ResetForTesting();
    foundation::LogManager::ResetForTesting();
    eng.reset();
  }
  std::unique_ptr<engine::Engine> eng;
};

void Report(benchmark::State& state, int handlers) {
  state.counters["per_handler"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * handlers,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PushImmediateEvent10Methods(benchmark::State& state) {
  World world;
  ClientEventManager* bus = ClientEventManager::instance();
  Handler handlers[10];
  for (Handler& h : handlers) bus->RegisterEvent(1, EventDelegate::Bind<&Handler::OnEvent>(&h));
  for (auto _ : state) bus->PushImmediateEvent(1);
  benchmark::DoNotOptimize(handlers[9].calls);
  Report(state, 10);
}
BENCHMARK(BM_PushImmediateEvent10Methods);

void BM_PushImmediateEvent10MethodsOneArgument(benchmark::State& state) {
  World world;
  ClientEventManager* bus = ClientEventManager::instance();
  Handler handlers[10];
  for (Handler& h : handlers) bus->RegisterEvent(1, EventDelegate::Bind<&Handler::OnEvent>(&h));
  for (auto _ : state) bus->PushImmediateEvent(1, {true});
  benchmark::DoNotOptimize(handlers[9].calls);
  Report(state, 10);
}
BENCHMARK(BM_PushImmediateEvent10MethodsOneArgument);

void BM_PushImmediateEvent10Callables(benchmark::State& state) {
  World world;
  ClientEventManager* bus = ClientEventManager::instance();
  Handler handlers[10];
  for (Handler& h : handlers) {
    bus->RegisterEvent(1,
                       EventDelegate::FromCallable(
                           &h, &h, [&h](ClientEvent& e) { h.OnEvent(e); }, "handler", "OnEvent"));
  }
  for (auto _ : state) bus->PushImmediateEvent(1);
  benchmark::DoNotOptimize(handlers[9].calls);
  Report(state, 10);
}
BENCHMARK(BM_PushImmediateEvent10Callables);

}  // namespace
