// The "pb.unsafe" module: decoding and slicing by address and length. An address comes from
// unsafe.touserdata, which keeps the bytes it points into alive; unsafe.decode and unsafe.slice
// take only addresses inside bytes handed out so (the latest kMaxRegions of them), so a script
// can never make the codec read memory it was not given.
#include <cstdint>

#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_codec.h"
#include "bridge/pb/pb_objects.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

namespace {

const char kRegionsKey[] = "bridge.pb.unsafe";
constexpr int kMaxRegions = 64;

// Pushes the region ring: [1..kMaxRegions] the anchored strings, .next the slot written next.
void PushRegions(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kRegionsKey);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_createtable(L, kMaxRegions, 1);
  lua_pushinteger(L, 1);
  lua_setfield(L, -2, "next");
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kRegionsKey);
}

// unsafe.touserdata(data) -> address (light userdata), length
int ToUserdata(lua_State* L) {
  std::string_view data = CheckData(L, 1);
  if (lua_type(L, 1) == LUA_TSTRING) {
    lua_pushvalue(L, 1);
  } else {
    lua_pushlstring(L, data.data(), data.size());  // buffers move as they grow: a copy stays put
  }
  size_t len;
  const char* p = lua_tolstring(L, -1, &len);
  int bytes = lua_gettop(L);
  PushRegions(L);
  lua_getfield(L, -1, "next");
  int slot = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  lua_pushvalue(L, bytes);
  lua_rawseti(L, -2, slot);
  lua_pushinteger(L, slot % kMaxRegions + 1);
  lua_setfield(L, -2, "next");
  lua_pushlightuserdata(L, const_cast<char*>(p));
  lua_pushnumber(L, static_cast<lua_Number>(len));
  return 2;
}

// Finds the anchored string holding [address, address + length) and pushes it; raises an error
// when none does.
std::string_view CheckRegion(lua_State* L, int addrIdx, int lenIdx) {
  luaL_checktype(L, addrIdx, LUA_TLIGHTUSERDATA);
  auto* p = static_cast<const char*>(lua_touserdata(L, addrIdx));
  lua_Integer n = luaL_checkinteger(L, lenIdx);
  if (n < 0) luaL_argerror(L, lenIdx, "negative length");
  auto length = static_cast<uint64_t>(n);
  PushRegions(L);
  for (int i = 1; i <= kMaxRegions; ++i) {
    lua_rawgeti(L, -1, i);
    size_t size;
    const char* start = lua_tolstring(L, -1, &size);
    auto at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(start);
    if (start && at >= base && at - base <= size && length <= size - (at - base)) {
      lua_remove(L, -2);
      return {p, static_cast<size_t>(length)};
    }
    lua_pop(L, 1);
  }
  luaL_argerror(L, addrIdx, "address not handed out by unsafe.touserdata");
  return {};
}

// unsafe.decode(type, address, length[, table]) -> as pb.decode
int UnsafeDecode(lua_State* L) {
  lua_settop(L, 4);
  std::string_view bytes = CheckRegion(L, 2, 3);
  lua_pushlstring(L, bytes.data(), bytes.size());
  lua_replace(L, 2);
  lua_remove(L, 3);  // (type, bytes, table, anchor)
  lua_settop(L, 3);
  return Decode(L);  // the same upvalue: the state box
}

// unsafe.slice(address, length) -> pb.Slice over those bytes
int UnsafeSlice(lua_State* L) {
  std::string_view bytes = CheckRegion(L, 1, 2);
  EnsureSliceMeta(L);
  luaL_getmetatable(L, kSliceMeta);
  lua_getfield(L, -1, "__index");
  lua_getfield(L, -1, "new");
  lua_pushlstring(L, bytes.data(), bytes.size());
  lua_call(L, 1, 1);
  return 1;
}

// unsafe.use("global" | "local") -> true. Where the type states live: this host keeps them per
// Lua state in either case (one Lua state never reads another's), so both names are accepted and
// change nothing.
int UnsafeUse(lua_State* L) {
  static const char* const kModes[] = {"global", "local", nullptr};
  luaL_checkoption(L, 1, nullptr, kModes);
  lua_pushboolean(L, 1);
  return 1;
}

}  // namespace
}  // namespace bridge::pb

extern "C" int luaopen_pb_unsafe(lua_State* L) {
  using namespace bridge::pb;
  static const luaL_Reg kFunctions[] = {
      {"touserdata", ToUserdata}, {"decode", UnsafeDecode}, {"slice", UnsafeSlice},
      {"use", UnsafeUse},         {nullptr, nullptr},
  };
  lua_newtable(L);
  RegisterWithState(L, kFunctions);
  SetLoaded(L, "pb.unsafe");
  return 1;
}
