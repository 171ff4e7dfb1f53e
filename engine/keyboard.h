// Keyboard: the desktop keyboard's key-down of the current frame. A device without a keyboard
// never reports one; tests press keys for the frame they are in.
//
// Main thread only.
#pragma once

namespace engine {

enum class KeyCode { A, D, Space };

struct Keyboard {
  // Whether the key went down in this frame.
  static bool GetKeyDown(KeyCode key);
  // The key goes down in the current frame (Time::frameCount) only.
  static void PressForTesting(KeyCode key);
};

}  // namespace engine
