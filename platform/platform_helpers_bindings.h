// Lua bindings of the small platform helpers: `BatteryManager`, `ZendeskManager` and the
// device-vibration plugin `Vibration` (static), and
// the plain singletons `SystemShareManager` and `CMSManager` with their bases
// `SingletonBase_SystemShareManager` and `SingletonBase_CMSManager` (GetInstance).
//
// Main thread only. ProvidePlatformHelpersLuaBindings(true) fills the seven registry slots
// (app/lua_binder.h), (false) empties them.
#pragma once

namespace platform {

void ProvidePlatformHelpersLuaBindings(bool provide = true);

}  // namespace platform
