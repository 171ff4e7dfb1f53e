// The game manager's frame with nothing to do: the frame-rate measure, the network pump, the event
// bus's timed events and the contact poll (budget 1 us), beside a whole engine frame that holds
// only the game manager.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/client_event_manager.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "foundation/log_manager.h"
#include "platform/permission_manager.h"
#include "startup/game_manager.h"
#include "startup/host_seams.h"

namespace {

struct World {
  World() {
    engine::Debug::SetEcho(false);
    app::ResetHostForTesting();
    eng = std::make_unique<engine::Engine>();
    game = engine::GameObject::Create("GameManager")->AddComponent<app::GameManager>();
    app::ClientEventManager::Instance();
    platform::PermissionManager::Instance();
    eng->Step(1.0 / 60);  // Start() and the first frame
  }
  ~World() {
    eng.reset();
    app::ResetHostForTesting();
  }
  std::unique_ptr<engine::Engine> eng;
  app::GameManager* game = nullptr;
};

void BM_GameManagerUpdate(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    w.game->Update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GameManagerUpdate);

void BM_EngineFrameWithTheGameManager(benchmark::State& state) {
  World w;
  for (auto _ : state) w.eng->Step(1.0 / 60);
}
BENCHMARK(BM_EngineFrameWithTheGameManager);

}  // namespace
