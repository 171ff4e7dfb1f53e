// Lua bindings of the event record: RegisterClientEvent registers class "ClientEvent" with
// eventId, GetParams() and GetLength(), and the value conversions the bus's bindings share.
// Main thread only.
#pragma once

#include <any>

struct lua_State;

namespace bridge {
class Binder;
}

namespace app {

void RegisterClientEvent(bridge::Binder& binder);

// An event argument for scripts: booleans, integers, floats and texts as Lua values, Lua values
// carried by the bus (bridge::LuaRef) as themselves; an absent argument and any other host value
// as nil.
void PushEventArgument(lua_State* L, const std::any& value);
// A script's value for the bus: nil -> absent, boolean -> bool, number -> double, string ->
// std::string, 64-bit integer -> std::int64_t / std::uint64_t, anything else -> bridge::LuaRef.
std::any ReadEventArgument(lua_State* L, int index);

}  // namespace app
