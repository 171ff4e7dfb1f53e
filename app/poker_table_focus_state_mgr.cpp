#include "app/poker_table_focus_state_mgr.h"

namespace app {

void PokerTableFocusStateMgr::OnApplicationPause(bool paused) {
  if (callLuaFunc) callLuaFunc(kPauseFunction, paused);
}

void PokerTableFocusStateMgr::OnDestroy() { BgCount = 0; }

}  // namespace app
