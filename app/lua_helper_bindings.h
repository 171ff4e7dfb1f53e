// Lua bindings of LuaHelper (static library "LuaHelper", module LuaFramework in the registry).
// The configuration reads return two values to the scripts: the type name and the bytes (one Lua
// byte string). The manager getters name classes of higher layers, so the start-up adds them to
// the same library (startup/host_seams.cpp). Main thread only.
#pragma once

#include <functional>

#include "bridge/binder.h"

namespace app {

// LuaHelper's own members, added to a static library being built.
void AddLuaHelperMembers(bridge::ClassBuilder<void>& lib);

// The whole library: its own members, then what `addGetters` adds (may be empty).
void RegisterLuaHelper(bridge::Binder& binder,
                       const std::function<void(bridge::ClassBuilder<void>&)>& addGetters);

}  // namespace app
