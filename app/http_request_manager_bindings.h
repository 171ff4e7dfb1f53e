// Lua bindings of HttpRequestManager: the class (its `instance` and the request operations) and,
// separately, its delegate types, each registered into the binder's current module (the
// delegates go into the module named "HttpRequestManager"). The picture that StartRequestIcon
// hands to a script's callback is owned by the script (null when none came). Main thread only.
#pragma once

#include <memory>
#include <string>

#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "engine/texture.h"

namespace app {

// What a script passes as the callback: a Lua function, or a delegate made by the factory.
using LuaResponseDelegate = bridge::Delegate<void(std::string)>;
// The picture callback as scripts see it: (picture, address).
using LuaResponseIconDelegate =
    bridge::Delegate<void(std::shared_ptr<engine::Texture2D>, std::string)>;

void RegisterHttpRequestManager(bridge::Binder& binder);
// "ResponseDelegate" and "ResponseIconDelegate", one registration each.
void RegisterHttpRequestManagerResponseDelegate(bridge::Binder& binder);
void RegisterHttpRequestManagerResponseIconDelegate(bridge::Binder& binder);

}  // namespace app
