// Lua bindings of the runtime permissions and the face-effects authorisation: `PermissionManager`
// and `FaceUnityManager` with their component-singleton bases
// `ComponentSingleton_PermissionManager` and `ComponentSingleton_FaceUnityManager` (module
// "Velotra.Engine.Utility").
//
// Main thread only. ProvidePermissionLuaBindings(true) fills the four registry slots
// (app/lua_binder.h), (false) empties them.
#pragma once

namespace platform {

void ProvidePermissionLuaBindings(bool provide = true);

}  // namespace platform
