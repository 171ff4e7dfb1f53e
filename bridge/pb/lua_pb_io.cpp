// The "pb.io" module: whole-file binary reads and writes, and binary standard streams.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

namespace {

int Failure(lua_State* L, const char* what, const char* name) {
  lua_pushnil(L);
  lua_pushfstring(L, "%s: %s", name ? name : what, std::strerror(errno));
  return 2;
}

// io.read([name]) -> string | nil, message
int Read(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  FILE* f = name ? std::fopen(name, "rb") : stdin;
  if (!f) return Failure(L, "stdin", name);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  size_t n;
  do {
    char* p = luaL_prepbuffer(&b);
    n = std::fread(p, 1, LUAL_BUFFERSIZE, f);
    luaL_addsize(&b, n);
  } while (n == LUAL_BUFFERSIZE);
  bool failed = std::ferror(f) != 0;
  if (name) std::fclose(f);
  if (failed) return Failure(L, "stdin", name);
  luaL_pushresult(&b);
  return 1;
}

int WriteAll(lua_State* L, FILE* f, int first) {
  int top = lua_gettop(L);
  for (int i = first; i <= top; ++i) {
    size_t len;
    const char* s = luaL_checklstring(L, i, &len);
    if (std::fwrite(s, 1, len, f) != len) return -1;
  }
  return 0;
}

// io.write(...) -> true | nil, message
int Write(lua_State* L) {
  if (WriteAll(L, stdout, 1) != 0 || std::fflush(stdout) != 0) return Failure(L, "stdout", nullptr);
  lua_pushboolean(L, 1);
  return 1;
}

// io.dump(name, ...) -> true | nil, message
int Dump(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  for (int i = 2; i <= lua_gettop(L); ++i) luaL_checkstring(L, i);  // before the file opens
  FILE* f = std::fopen(name, "wb");
  if (!f) return Failure(L, "file", name);
  bool ok = WriteAll(L, f, 2) == 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) return Failure(L, "file", name);
  lua_pushboolean(L, 1);
  return 1;
}

}  // namespace
}  // namespace bridge::pb

extern "C" int luaopen_pb_io(lua_State* L) {
  using namespace bridge::pb;
  static const luaL_Reg kFunctions[] = {
      {"read", Read},
      {"write", Write},
      {"dump", Dump},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_register(L, nullptr, kFunctions);
  SetLoaded(L, "pb.io");
  return 1;
}
