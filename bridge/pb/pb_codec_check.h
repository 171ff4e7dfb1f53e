// Test support of the pb module (tests and the fuzz target): Lua helpers that run pb.encode and
// pb.decode both as scripts call them (compiled fast path once a type is warm) and through the
// general codec alone, and raise when the two answer differently. Test code only.
#pragma once

#include <lua.hpp>

#include <string>

#include "bridge/pb/pb_fast.h"

namespace bridge::pb {

namespace codec_check {

// general(fn, ...): calls fn(...) with the fast paths off.
inline int General(lua_State* L) {
  SetFastPathsEnabled(L, false);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  SetFastPathsEnabled(L, true);
  if (status != 0) return lua_error(L);
  return lua_gettop(L);
}

// fast_codec(name, encode): the compiled function of a type, built now; false when it has none.
inline int FastCodec(lua_State* L) {
  std::string name = luaL_checkstring(L, 1);
  if (!PushFastCodecNow(L, name, lua_toboolean(L, 2) != 0)) lua_pushboolean(L, 0);
  return 1;
}

}  // namespace codec_check

// Defines the globals `general_decode` and `general_encode` (pb.decode and pb.encode with the
// fast paths off), `fast_decoder(name)` and `fast_encoder(name)` (a type's compiled function,
// built at once, or false), `same(a, b)` (deep equality, NaN equal to NaN),
// `decode_both(name, data[, cold])` -> t, err and `encode_both(name, t[, cold])` -> ok,
// bytes-or-error (both first call the type enough times for its fast path to be in use, unless
// `cold`). Needs the global `pb`.

inline constexpr const char kCodecCheckLua[] = R"LUA(
function fast_decoder(name) return fast_codec(name, false) end
function fast_encoder(name) return fast_codec(name, true) end
function same(a, b)
  if a == b then return true end
  if type(a) == 'number' and type(b) == 'number' then return a ~= a and b ~= b end
  if type(a) ~= 'table' or type(b) ~= 'table' then return false end
  if getmetatable(a) ~= getmetatable(b) then return false end
  for k, v in pairs(a) do if not same(v, rawget(b, k)) then return false end end
  for k in pairs(b) do if rawget(a, k) == nil then return false end end
  return true
end
local function show(v)
  if type(v) ~= 'table' then return tostring(v) end
  local parts = {}
  for k, x in pairs(v) do parts[#parts + 1] = tostring(k) .. '=' .. show(x) end
  table.sort(parts)
  return '{' .. table.concat(parts, ',') .. '}'
end
-- Enough calls that the type's fast path is built and in use (unless `cold`).
local function warm(fn, name, arg, cold)
  if cold then return end
  for _ = 1, 20 do pcall(fn, name, arg) end
end
function decode_both(name, data, cold)
  warm(pb.decode, name, data, cold)
  local t, err = pb.decode(name, data)
  local g, gerr = general_decode(name, data)
  if not same(t, g) or err ~= gerr then
    error(('decode %s differs: %s %s / %s %s'):format(name, show(t), tostring(err), show(g),
                                                     tostring(gerr)))
  end
  return t, err
end
function encode_both(name, t, cold)
  warm(pb.encode, name, t, cold)
  local ok, s = pcall(pb.encode, name, t)
  local gok, gs = pcall(general_encode, name, t)
  if ok ~= gok or s ~= gs then
    error(('encode %s differs: %s %q / %s %q'):format(name, tostring(ok), tostring(s),
                                                      tostring(gok), tostring(gs)))
  end
  return ok, s
end
)LUA";

inline void InstallCodecCheck(lua_State* L) {
  for (const char* fn : {"decode", "encode"}) {
    lua_getglobal(L, "pb");
    lua_getfield(L, -1, fn);
    lua_pushcclosure(L, codec_check::General, 1);
    lua_setglobal(L, (std::string("general_") + fn).c_str());
    lua_pop(L, 1);
  }
  lua_register(L, "fast_codec", codec_check::FastCodec);
  if (luaL_dostring(L, kCodecCheckLua) != 0) lua_error(L);
}

}  // namespace bridge::pb
