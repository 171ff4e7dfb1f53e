// PokerTableFocusStateMgr: a component on the poker table that tells the table's script when the
// application pauses or resumes ("p_PokerDeskCtrl.OnApplicationPause" with the pause flag, when
// the scripts define it). Destroying it sets BgCount to 0.
//
// Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "engine/component.h"

namespace app {

class PokerTableFocusStateMgr : public engine::MonoBehaviour {
 public:
  static constexpr std::string_view kPauseFunction = "p_PokerDeskCtrl.OnApplicationPause";

  static inline int BgCount = 0;

  // Calls a Lua function by its dotted global name with one flag, skipping a missing function.
  // Installed by the Lua host while its state lives; empty: no scripts, nothing is called.
  using LuaFlagCall = std::function<void(std::string_view function, bool flag)>;
  static inline LuaFlagCall callLuaFunc;

  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;
};

}  // namespace app
