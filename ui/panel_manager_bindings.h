// Script bindings of the panel manager (LuaFramework.PanelManager: the panel operations and the
// widget addressing operations) and of the Lua behaviours (LuaFramework.LuaBehaviour, with
// ControlLuaBehaviour beside it).
//
// Main thread only; called while the Lua host registers its classes.
#pragma once

#include "bridge/binder.h"

namespace ui {

void RegisterPanelManager(bridge::Binder& b);
void RegisterLuaBehaviour(bridge::Binder& b);
// Fills the two registry slots (app/lua_binder.h); an empty argument empties them.
void ProvideUILuaBindings(bool provide = true);

}  // namespace ui
