// GUI: the engine's immediate-mode on-screen interface, headless. Once per frame, after
// LateUpdate and before the end of the frame, the engine runs a GUI pass: it calls OnGUI of every
// active and enabled component that overrides it. GUILayout places each component's controls
// top-down from the top-left corner of the screen, each as wide as the screen. A click (Click, at
// a point in GUI coordinates: pixels, origin top left) is taken by the next GUI pass: the control
// under it answers true, once. Each pass records what was drawn.
//
//   void OnGUI() override {
//     if (engine::GUILayout::Button("save", 30)) Save();  // "Button save 30"
//   }
//
// Main thread only. The state is the process's (reset with the engine).
#pragma once

#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class GUI {
 public:
  // A click for the next GUI pass (a later click replaces one not yet taken).
  static void Click(Vector2 point);
  // The controls drawn in the last GUI pass, in order: "Button <text> <height in whole pixels>" at
  // its rectangle.
  struct Control {
    std::string call;
    Rect rect;
  };
  static const std::vector<Control>& controls();

  // Run by the engine around its GUI pass and each component's OnGUI.
  static void BeginPass();
  static void BeginComponent();
  static void EndPass();
};

class GUILayout {
 public:
  // A button `height` pixels high below the component's previous control; true when the pass's
  // click is inside it.
  static bool Button(const std::string& text, float height);
};

}  // namespace engine
