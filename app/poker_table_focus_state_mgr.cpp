#include "app/poker_table_focus_state_mgr.h"

#include "app/lua_manager.h"
#include "engine/object.h"

namespace app {

void PokerTableFocusStateMgr::OnApplicationPause(bool paused) {
  if (callLuaFunc) {
    callLuaFunc(kPauseFunction, paused);
  } else if (auto* lua = engine::Object::FindObjectOfType<LuaManager>()) {
    lua->CallLuaFunc(kPauseFunction, paused);
  }
}

void PokerTableFocusStateMgr::OnDestroy() { BgCount = 0; }

}  // namespace app
