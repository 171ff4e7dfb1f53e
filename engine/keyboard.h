// Keyboard: the desktop keyboard's key-down of the current frame. A device without a keyboard
// never reports one; tests press a key for the next frame they step.
//
// Main thread only.
#pragma once

namespace engine {

enum class KeyCode { A, D, Space, Return, F1, Count };

struct Keyboard {
  // Whether the key went down in this frame.
  static bool GetKeyDown(KeyCode key);
  // The key goes down in the next frame stepped (Time::frameCount + 1) only.
  static void PressForTesting(KeyCode key);
};

}  // namespace engine
