// The pb.Buffer and pb.Slice userdata shared by the pb modules, and the reading of a "data"
// argument (a string, a slice's current view or a buffer's bytes). Main thread only; the objects
// belong to the Lua state's garbage collector.
#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string_view>

#include "bridge/pb/pb_state.h"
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

// Writes the values after the format at fmtIdx into out as the format says (b:pack, pb.pack);
// raises a Lua error for a bad format or value.
void PackValues(lua_State* L, WireBuffer& out, int fmtIdx);
// Reads values from the current view of s as the format at fmtIdx says (s:unpack, pb.unpack) and
// pushes them; returns how many. A value that cannot be read gives nil and ends the reading. The
// switches are taken by value: making a value may run a finalizer that switches states.
int UnpackValues(lua_State* L, LuaSlice* s, Options o, int fmtIdx);
// Points a slice at [data, data + size), one view over all of it.
inline void ResetSlice(LuaSlice* s, const char* data, size_t size) {
  s->data = data;
  s->size = size;
  s->level = 0;
  s->views[0] = {0, 0, size};
}
// Makes the module table on top of the stack callable as its constructor (buffer(...) is
// buffer.new(...)).
void SetModuleCall(lua_State* L, lua_CFunction fn);
// Pushes the bytes as upper-case hexadecimal pairs separated by spaces ("0A 01").
void PushHex(lua_State* L, std::string_view bytes);

}  // namespace bridge::pb
