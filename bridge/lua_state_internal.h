// Internal to the bridge: what the state's files share (the core's registry slot, the 64-bit
// integer libraries, the split of an error text). Main thread only.
#pragma once

#include <lua.hpp>

#include <string>
#include <string_view>

#include "bridge/state_core.h"

namespace bridge::internal {

// Records `core` as the core of `L` (what CoreOf reads).
void AttachCore(lua_State* L, StateCore* core);
// Creates the globals "int64" and "uint64" and records their metatables in `core`.
void OpenInt64(lua_State* L, StateCore& core);
// Splits the text a protected call's handler made into the message and the stack trace.
void SplitTrace(std::string_view text, std::string* message, std::string* trace);

}  // namespace bridge::internal
