// Lua bindings of HttpRequestManager: the class (its `instance` and the request operations) and,
// separately, its delegate types, each registered into the binder's current module (the
// delegates go into the module named "HttpRequestManager"). Main thread only.
#pragma once

#include <string>

#include "bridge/binder.h"
#include "bridge/delegate.h"

namespace app {

// What a script passes as the callback: a Lua function, or a delegate made by the factory.
using LuaResponseDelegate = bridge::Delegate<void(std::string)>;

void RegisterHttpRequestManager(bridge::Binder& binder);
// "ResponseDelegate". The picture callback's delegate comes with the engine's textures.
void RegisterHttpRequestManagerDelegates(bridge::Binder& binder);

}  // namespace app
