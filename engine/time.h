// Time: the frame clock of the current engine.
//
// Main thread only. Values advance once per frame, at its start (Engine::Step): the stepped time
// in tests, the measured time in the real-time loop. Inside FixedUpdate, time() and deltaTime()
// give the fixed-step clock (fixedTime() and fixedDeltaTime()).
#pragma once

namespace engine {

class Time {
 public:
  // Frames begun so far (1 during the first frame).
  static int frameCount();
  // Scaled time since start-up, at the start of this frame.
  static double time();
  // Scaled duration of this frame: min(frame time, maximumDeltaTime) * timeScale.
  static double deltaTime();
  static double unscaledTime();
  // The frame time as measured or stepped (not capped).
  static double unscaledDeltaTime();
  // Real seconds since the engine started: the sum of the stepped frame times, or the wall clock
  // in the real-time loop.
  static double realtimeSinceStartup();

  // >= 0 (negative values are refused with an error line); 0 stops scaled time and fixed steps.
  static double timeScale();
  static void set_timeScale(double scale);
  // > 0 (other values are refused with an error line); 0.02 by default.
  static double fixedDeltaTime();
  static void set_fixedDeltaTime(double seconds);
  // Scaled time of the last fixed step.
  static double fixedTime();
  // Cap of the scaled frame time (0.3333 by default); > 0.
  static double maximumDeltaTime();
  static void set_maximumDeltaTime(double seconds);
};

}  // namespace engine
