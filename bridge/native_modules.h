// NativeModules: the native Lua modules linked into the host and a table of named openers.
//
// Built in: "cjson" and "cjson.safe" (lua-cjson), "socket.core" and "mime.core" (LuaSocket).
// Other native modules (the "pb" family) register their openers by name: either by calling
// Register() at start-up, or automatically when bridge/pb/lua_pb.h is present at build time
// (luaopen_pb, luaopen_pb_io, luaopen_pb_conv, luaopen_pb_buffer, luaopen_pb_slice,
// luaopen_pb_unsafe).
//
// Main thread only (registration normally happens before any state exists).
#pragma once

#include <lua.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace bridge {

class LuaState;

class NativeModules {
 public:
  static lua_CFunction Cjson();
  static lua_CFunction CjsonSafe();
  static lua_CFunction SocketCore();
  static lua_CFunction MimeCore();

  // Registers (or replaces) the opener of a module name.
  static void Register(std::string name, lua_CFunction opener);
  // The opener of a module name, null when none is linked in.
  static lua_CFunction Find(std::string_view name);

  // Opens the named modules in order through state.OpenLibs(opener, name). Names without an
  // opener are skipped with one warning that lists them all. Returns how many were opened.
  static int OpenAll(LuaState& state, std::initializer_list<const char*> names);
};

}  // namespace bridge
