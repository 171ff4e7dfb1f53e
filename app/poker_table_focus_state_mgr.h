// PokerTableFocusStateMgr: a component on the poker table that tells the table's script when the
// application pauses or resumes ("p_PokerDeskCtrl.OnApplicationPause" with the pause flag, when
// the scripts define it). Destroying it sets BgCount to 0.
//
// Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "engine/component.h"
#include "engine/seam.h"

namespace app {

class PokerTableFocusStateMgr : public engine::MonoBehaviour {
 public:
  static constexpr std::string_view kPauseFunction = "p_PokerDeskCtrl.OnApplicationPause";

  static inline int BgCount = 0;

  // Replaces the call into the scripts (tests); empty: the call goes to the Lua host found among
  // the scene objects (a missing function is skipped there; no Lua host, nothing is called).
  using LuaFlagCall = std::function<void(std::string_view function, bool flag)>;
  static inline engine::Seam<LuaFlagCall> callLuaFunc{"PokerTableFocusStateMgr.callLuaFunc"};

  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;
};

}  // namespace app
