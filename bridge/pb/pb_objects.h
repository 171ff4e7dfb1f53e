// The pb.Buffer and pb.Slice userdata shared by the pb modules, and the reading of a "data"
// argument (a string, a slice's current view or a buffer's bytes). Main thread only; the objects
// belong to the Lua state's garbage collector.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string_view>

#include "bridge/pb/pb_wire.h"

namespace bridge::pb {

inline constexpr char kBufferMeta[] = "pb.Buffer";
inline constexpr char kSliceMeta[] = "pb.Slice";

struct LuaBuffer {
  WireBuffer bytes;
};

// A view stack over a Lua string kept alive through the userdata's environment table. Positions
// are 0-based offsets into the string: [start, end) is the view, pos the cursor.
struct LuaSlice {
  struct View {
    size_t pos = 0;
    size_t start = 0;
    size_t end = 0;
  };
  const char* data = nullptr;
  size_t size = 0;
  int level = 0;  // index of the current view in views
  View views[kMaxDepth];
  View& Current() { return views[level]; }
};

// Creates an empty buffer on the stack (the metatable must exist: see EnsureBufferMeta).
LuaBuffer* NewBuffer(lua_State* L);
void EnsureBufferMeta(lua_State* L);
void EnsureSliceMeta(lua_State* L);
LuaBuffer* TestBuffer(lua_State* L, int idx);
LuaSlice* TestSlice(lua_State* L, int idx);

// The bytes of a data argument; raises a Lua argument error for other values.
std::string_view CheckData(lua_State* L, int idx);

}  // namespace bridge::pb
