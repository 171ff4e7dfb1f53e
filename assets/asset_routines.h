// The resumable routines of the asset manager, its loaders' stand-ins and the asset facade,
// compiled once here over plain callbacks (coroutine bodies stay out of templates and inline
// functions, which one of our compilers cannot emit with debug information).
//
// Main thread only. Each routine owns the callbacks it is given; what they borrow must outlive
// the routine (the component it runs on).
#pragma once

#include <functional>
#include <string>

#include "engine/routine.h"

namespace assets::detail {

// The per-frame load pass: while `isEmpty` is false, serve(counter) takes one request; once the
// counter exceeds budget() it is set to 0 and the pass waits a frame. An empty queue waits a
// frame with the counter at 0. Never ends.
engine::Routine RunLoadPass(std::function<bool()> isEmpty, std::function<int()> budget,
                            std::function<void(int& counter)> serve);
// work() at once and then every `seconds` of scaled time. Never ends.
engine::Routine RunEvery(double seconds, std::function<void()> work);
// Waits `firstWait` frames, then work() once per frame. Never ends.
engine::Routine RunEachFrame(int firstWait, std::function<void()> work);
// releaseWeak(); the empty scene (when named, single mode) and its load; unload(); one frame;
// then the routine sceneLoad() gives.
engine::Routine RunSceneLoad(std::function<void()> releaseWeak, std::string emptySceneName,
                             std::function<void()> unload,
                             std::function<engine::Routine()> sceneLoad);
// Runs `inner`, then after().
engine::Routine RunThen(engine::Routine inner, std::function<void()> after);

// A routine written as steps: each call of step() says how to go on.
struct Step {
  enum Kind { Again, NextFrame, Until, End } kind = Again;
  std::function<bool()> until;
};
engine::Routine RunSteps(std::function<Step()> step);

}  // namespace assets::detail
