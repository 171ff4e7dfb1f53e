#include "assets/asset_routines.h"

#include <utility>

#include "engine/async_operation.h"
#include "engine/scene_manager.h"

namespace assets::detail {

engine::Routine RunLoadPass(std::function<bool()> isEmpty, std::function<int()> budget,
                            std::function<void(int& counter)> serve) {
  int counter = 0;
  for (;;) {
    while (!isEmpty()) {
      if (counter > budget()) {
        counter = 0;
        co_await engine::NextFrame{};
        continue;
      }
      serve(counter);
    }
    co_await engine::NextFrame{};
    counter = 0;
  }
}

engine::Routine RunEvery(double seconds, std::function<void()> work) {
  for (;;) {
    work();
    co_await engine::WaitForSeconds{seconds};
  }
}

engine::Routine RunEachFrame(int firstWait, std::function<void()> work) {
  for (int i = 0; i < firstWait; ++i) co_await engine::NextFrame{};
  for (;;) {
    work();
    co_await engine::NextFrame{};
  }
}

engine::Routine RunSceneLoad(std::function<void()> releaseWeak, std::string emptySceneName,
                             std::function<void()> unload,
                             std::function<engine::Routine()> sceneLoad) {
  releaseWeak();
  if (!emptySceneName.empty()) {
    engine::AsyncOperation* op =
        engine::SceneManager::LoadSceneAsync(emptySceneName, engine::LoadSceneMode::Single);
    if (op) co_await *op;
  }
  unload();
  co_await engine::NextFrame{};
  engine::Routine load = sceneLoad();
  co_await std::move(load);
}

engine::Routine RunThen(engine::Routine inner, std::function<void()> after) {
  co_await std::move(inner);
  after();
}

engine::Routine RunSteps(std::function<Step()> step) {
  for (;;) {
    Step s = step();
    switch (s.kind) {
      case Step::Again:
        break;
      case Step::NextFrame:
        co_await engine::NextFrame{};
        break;
      case Step::Until: {
        engine::WaitUntil wait{std::move(s.until)};
        co_await std::move(wait);
        break;
      }
      case Step::End:
        co_return;
    }
  }
}

}  // namespace assets::detail
