// Scalar helpers of the engine's maths: critically damped smoothing and the float comparison
// that tolerates rounding, as the engine's own Mathf gives them.
//
// Any thread (pure functions).
#pragma once

namespace engine {

struct Mathf {
  // Moves `current` towards `target` with critically damped smoothing over about `smoothTime`
  // seconds (at least 0.0001), `velocity` being the state kept between calls; `maxSpeed` limits
  // the change per second. Does not overshoot the target.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                          float maxSpeed, float deltaTime);
  // |b - a| below max(1e-6 * max(|a|, |b|), 8 * the smallest positive float).
  static bool Approximately(float a, float b);
};

}  // namespace engine
