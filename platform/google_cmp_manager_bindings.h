// Lua bindings of consent and app tracking: the static libraries `GoogleCmpManager` and
// `AppTrackingTransparencyRequest` of the global module.
//
// Main thread only. ProvideConsentLuaBindings(true) fills the two registry slots
// (app/lua_binder.h), (false) empties them.
#pragma once

namespace platform {

void ProvideConsentLuaBindings(bool provide = true);

}  // namespace platform
