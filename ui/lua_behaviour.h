// LuaBehaviour: the script-bound behaviour of the panels, in the least form the start-up needs
// until the UI framework builds it: the event ids that the panel set-up fills in and its release
// clears.
//
// Main thread only.
#pragma once

#include <optional>

namespace ui {

struct LuaBehaviour {
  static inline std::optional<int> GameEventID_Game_UIFadePlay;
  static inline std::optional<int> GameEventID_Game_UIShowClose;
};

}  // namespace ui
