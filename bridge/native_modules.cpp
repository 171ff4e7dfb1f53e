#include "bridge/native_modules.h"

#include <map>
#include <mutex>

#include "bridge/lua_state.h"
#include "engine/log.h"

#if __has_include("bridge/pb/lua_pb.h")
#include "bridge/pb/lua_pb.h"
#define BRIDGE_HAS_PB 1
#endif

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace bridge {
namespace {

struct Table {
  std::mutex mutex;
  std::map<std::string, lua_CFunction, std::less<>> openers;
  Table() {
    openers["cjson"] = luaopen_cjson;
    openers["cjson.safe"] = luaopen_cjson_safe;
    openers["socket.core"] = luaopen_socket_core;
    openers["mime.core"] = luaopen_mime_core;
#ifdef BRIDGE_HAS_PB
    openers["pb"] = luaopen_pb;
    openers["pb.io"] = luaopen_pb_io;
    openers["pb.conv"] = luaopen_pb_conv;
    openers["pb.buffer"] = luaopen_pb_buffer;
    openers["pb.slice"] = luaopen_pb_slice;
    openers["pb.unsafe"] = luaopen_pb_unsafe;
#endif
  }
};

Table& Openers() {
  static Table table;
  return table;
}

}  // namespace

lua_CFunction NativeModules::Cjson() { return luaopen_cjson; }
lua_CFunction NativeModules::CjsonSafe() { return luaopen_cjson_safe; }
lua_CFunction NativeModules::SocketCore() { return luaopen_socket_core; }
lua_CFunction NativeModules::MimeCore() { return luaopen_mime_core; }

void NativeModules::Register(std::string name, lua_CFunction opener) {
  Table& t = Openers();
  std::lock_guard lock(t.mutex);
  t.openers[std::move(name)] = opener;
}

lua_CFunction NativeModules::Find(std::string_view name) {
  Table& t = Openers();
  std::lock_guard lock(t.mutex);
  auto it = t.openers.find(name);
  return it == t.openers.end() ? nullptr : it->second;
}

int NativeModules::OpenAll(LuaState& state, std::initializer_list<const char*> names) {
  int opened = 0;
  std::string missing;
  for (const char* name : names) {
    lua_CFunction opener = Find(name);
    if (!opener) {
      missing += missing.empty() ? name : std::string(", ") + name;
      continue;
    }
    if (state.OpenLibs(opener, name)) ++opened;
  }
  if (!missing.empty())
    engine::Debug::LogWarning("native Lua modules not linked in, skipped: " + missing);
  return opened;
}

}  // namespace bridge
