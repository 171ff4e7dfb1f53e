// EngineTest: a gtest fixture with a fresh engine per test and the engine's log captured.
// The whole process goes back to its start when the fixture is made and again when it goes, before
// the engine (engine::ResetProcess(): every registered state, then every seam), so a test that
// fills a seam or sets a process-wide value need not put it back.
//
// Main thread only. The fixture owns the engine and the capture; the log capture outlives the
// engine, so lines logged while the engine tears down are captured too.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/engine.h"
#include "engine/routine.h"
#include "testing/log_capture.h"

namespace testing_support {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  engine::Engine& engine() { return *m_engine; }
  LogCapture& log() { return m_log; }

  // One frame of `dt` seconds.
  void Step(double dt = 1.0 / 60) { m_engine->Step(dt); }
  void StepFrames(int frames, double dt = 1.0 / 60) { m_engine->StepFrames(frames, dt); }

  // Steps frames of `dt` until `done` holds (checked before each frame); false when it still
  // does not after `maxFrames` frames. For what the frame loop alone finishes.
  bool StepFramesUntil(const std::function<bool()>& done, int maxFrames, double dt = 1.0 / 60);
  // Steps frames of `dt` with a short real pause before each until `done` holds; false when it
  // still does not after `maxSeconds` of real time. For what other threads finish (loopback
  // I/O, workers) and the frame loop then delivers.
  bool StepUntil(const std::function<bool()>& done, double maxSeconds = 10, double dt = 1.0 / 60);

  // Starts the routine on a helper object and steps frames of `dt` until it has ended; false
  // when it is still running after `maxFrames` frames (it is stopped then). The helper object is
  // destroyed at the end.
  bool RunRoutine(engine::Routine routine, int maxFrames = 1000, double dt = 1.0 / 60);
  // The same for a routine that waits for real I/O (web requests, loopback servers): frames are
  // stepped as by StepUntil until it ends or `maxSeconds` of real time have passed.
  bool RunRoutineFor(engine::Routine routine, double maxSeconds = 10, double dt = 1.0 / 60);

  // Replaces the engine by a fresh one (the old one is destroyed first).
  void ResetEngine();

 private:
  // Runs the routine while `mayStep` allows another frame.
  bool Run(engine::Routine routine, const std::function<bool()>& mayStep, double dt);

  LogCapture m_log;
  std::unique_ptr<engine::Engine> m_engine;
};

}  // namespace testing_support
