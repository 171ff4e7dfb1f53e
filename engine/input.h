// Input: the device input as the stand-in keeps it, set by tests and tools: the mouse buttons
// held, the touches on the screen and the accelerometer. Nothing reads a real device.
//
// Main thread only; process-wide state, cleared by Reset.
#pragma once

#include <utility>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Whether the mouse button (0 left, 1 right, 2 middle) is held.
  static bool GetMouseButton(int button) { return button >= 0 && button < 3 && s_buttons[button]; }
  static void SetMouseButton(int button, bool held) {
    if (button >= 0 && button < 3) s_buttons[button] = held;
  }
  static int touchCount() { return static_cast<int>(s_touches.size()); }
  // The touch at `index` (0 <= index < touchCount()).
  static const Touch& GetTouch(int index) { return s_touches.at(static_cast<std::size_t>(index)); }
  static void SetTouches(std::vector<Touch> touches) { s_touches = std::move(touches); }
  // The accelerometer's last reading, in g.
  static Vector3 acceleration() { return s_acceleration; }
  static void set_acceleration(Vector3 a) { s_acceleration = a; }
  static void Reset() {
    s_buttons[0] = s_buttons[1] = s_buttons[2] = false;
    s_touches.clear();
    s_acceleration = {};
  }

 private:
  static inline bool s_buttons[3] = {false, false, false};
  static inline std::vector<Touch> s_touches;
  static inline Vector3 s_acceleration;
};

}  // namespace engine
