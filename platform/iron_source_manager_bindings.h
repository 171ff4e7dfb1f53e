// Lua bindings of the ad-mediation service: `IronSourceManager` (its Lua-facing operations) and
// its component-singleton base `ComponentSingleton_IronSourceManager` (module
// "Velotra.Engine.Utility"). The rewarded video's callback gets one boolean: whether the reward
// was granted.
//
// Main thread only. ProvideIronSourceLuaBindings(true) fills the two registry slots
// (app/lua_binder.h), (false) empties them.
#pragma once

namespace platform {

void ProvideIronSourceLuaBindings(bool provide = true);

}  // namespace platform
