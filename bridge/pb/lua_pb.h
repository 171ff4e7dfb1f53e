// Openers of the Lua modules "pb" (schema loading, encode/decode of messages by type name and the
// type queries), "pb.io" (binary file and standard stream I/O), "pb.conv" (integer conversions),
// "pb.buffer" (wire writing), "pb.slice" (wire reading) and "pb.unsafe" (decoding by address, only
// within bytes it handed out itself). Plain Lua C functions: each pushes its
// module table, records it in package.loaded under its name and returns 1, so it serves both as a
// package.preload entry and when called directly. Main thread only; the modules of one lua_State
// share one schema and one set of pb.option switches, freed when the state closes.
#pragma once

#include <lua.hpp>

extern "C" {
int luaopen_pb(lua_State* L);
int luaopen_pb_io(lua_State* L);
int luaopen_pb_conv(lua_State* L);
int luaopen_pb_buffer(lua_State* L);
int luaopen_pb_slice(lua_State* L);
int luaopen_pb_unsafe(lua_State* L);
}
