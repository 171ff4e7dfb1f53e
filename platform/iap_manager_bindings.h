// Lua bindings of the purchase service: `IAPManager` (its Lua-facing operations and the
// `Products` property), its component-singleton base `ComponentSingleton_IAPManager` (module
// "Velotra.Engine.Utility") and the record `CustomProduct` (constructor and its three texts).
// The scripts' callbacks get CustomProduct records: a list for fetched products, the purchased
// product for a purchase that succeeded, no argument for one that did not.
//
// Main thread only. ProvideIapLuaBindings(true) fills the three registry slots
// (app/lua_binder.h), (false) empties them.
#pragma once

namespace platform {

void ProvideIapLuaBindings(bool provide = true);

}  // namespace platform
