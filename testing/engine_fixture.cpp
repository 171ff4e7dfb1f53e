#include "testing/engine_fixture.h"

#include <chrono>
#include <thread>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/seam.h"

namespace testing_support {
namespace {
class RoutineRunner : public engine::MonoBehaviour {};
}  // namespace

EngineTest::EngineTest() : m_engine(std::make_unique<engine::Engine>()) { engine::ResetProcess(); }

// The process goes back to its start first: what the engine destroys last must not reach a
// test's hooks, whose captures may be gone, nor raise events a test's ids still name.
EngineTest::~EngineTest() {
  engine::ResetProcess();
  m_engine.reset();
}

void EngineTest::ResetEngine() {
  m_engine.reset();
  m_engine = std::make_unique<engine::Engine>();
}

bool EngineTest::StepFramesUntil(const std::function<bool()>& done, int maxFrames, double dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Step(dt);
  }
  return done();
}

bool EngineTest::StepUntil(const std::function<bool()>& done, double maxSeconds, double dt) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Step(dt);
  }
  return true;
}

bool EngineTest::RunRoutine(engine::Routine routine, int maxFrames, double dt) {
  int frames = 0;
  return Run(
      std::move(routine), [&] { return frames++ < maxFrames; }, dt);
}

bool EngineTest::RunRoutineFor(engine::Routine routine, double maxSeconds, double dt) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  return Run(
      std::move(routine),
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::chrono::steady_clock::now() <= deadline;
      },
      dt);
}

bool EngineTest::Run(engine::Routine routine, const std::function<bool()>& mayStep, double dt) {
  auto* host = engine::GameObject::Create("RoutineRunner")->AddComponent<RoutineRunner>();
  engine::Handle<RoutineRunner> handle(host);
  engine::Coroutine* c = host->StartCoroutine(std::move(routine));
  if (!c) return false;
  // The record lives as long as its host; a routine that destroyed its host has ended with it.
  while (handle && !c->isDone() && !m_engine->hasQuit() && mayStep()) Step(dt);
  if (!handle) return true;
  const bool done = c->isDone();
  engine::Object::DestroyImmediate(handle->gameObject());
  return done;
}

}  // namespace testing_support
