// The "pb.conv" module: conversions between Lua integers and the values protobuf puts on the wire
// (sign extension, zigzag, IEEE bit patterns).
#include "bridge/pb/lua_pb.h"
#include "bridge/pb/pb_state.h"

namespace bridge::pb {

namespace {

// A number, or a text holding an integer ('#'-prefixed forms included).
uint64_t CheckBits(lua_State* L, int idx) {
  uint64_t v;
  int t = lua_type(L, idx);
  if (t != LUA_TNUMBER && t != LUA_TSTRING)
    luaL_error(L, "number/string expected, got %s", luaL_typename(L, idx));
  if (ToInt64Bits(L, idx, &v)) return v;
  if (t == LUA_TSTRING) luaL_error(L, "integer format error: '%s'", lua_tostring(L, idx));
  luaL_error(L, "number has no integer representation");
  return 0;
}

// The results are wire bits: under int64_as_number one past 2^53, which no number holds exactly,
// comes as its "#" decimal text, so that decoding it again gives back what was encoded.
void PushBitsInt64(lua_State* L, const Options& o, int64_t v) {
  if (o.int64 == Int64Mode::kNumber && (v < -(INT64_C(1) << 53) || v > (INT64_C(1) << 53))) {
    Options exact = o;
    exact.int64 = Int64Mode::kString;
    PushInt64(L, exact, v);
    return;
  }
  PushInt64(L, o, v);
}
void PushBitsUInt64(lua_State* L, const Options& o, uint64_t v) {
  if (o.int64 == Int64Mode::kNumber && v > (UINT64_C(1) << 53)) {
    Options exact = o;
    exact.int64 = Int64Mode::kString;
    PushUInt64(L, exact, v);
    return;
  }
  PushUInt64(L, o, v);
}

// The varint an int32 is written as: its sign extended to 64 bits. A number keeps the sign; the
// text forms give the unsigned 64-bit value the wire holds ("#18446744073709551615" for -1).
int EncodeInt32(lua_State* L) {
  const Options& o = UpState(L)->options;
  int64_t v = static_cast<int32_t>(CheckBits(L, 1));
  if (o.int64 == Int64Mode::kNumber) {
    PushBitsInt64(L, o, v);
  } else {
    PushBitsUInt64(L, o, static_cast<uint64_t>(v));
  }
  return 1;
}
int DecodeInt32(lua_State* L) {
  lua_pushnumber(L, static_cast<int32_t>(CheckBits(L, 1)));
  return 1;
}
int EncodeUInt32(lua_State* L) {
  lua_pushnumber(L, static_cast<uint32_t>(CheckBits(L, 1)));
  return 1;
}
int EncodeSInt32(lua_State* L) {
  lua_pushnumber(L, ZigZag32(static_cast<int32_t>(CheckBits(L, 1))));
  return 1;
}
int DecodeSInt32(lua_State* L) {
  lua_pushnumber(L, UnZigZag32(static_cast<uint32_t>(CheckBits(L, 1))));
  return 1;
}
int EncodeSInt64(lua_State* L) {
  PushBitsUInt64(L, UpState(L)->options, ZigZag64(static_cast<int64_t>(CheckBits(L, 1))));
  return 1;
}
int DecodeSInt64(lua_State* L) {
  PushInt64(L, UpState(L)->options, UnZigZag64(CheckBits(L, 1)));
  return 1;
}
int EncodeFloat(lua_State* L) {
  lua_pushnumber(L, FloatBits(static_cast<float>(luaL_checknumber(L, 1))));
  return 1;
}
int DecodeFloat(lua_State* L) {
  lua_pushnumber(L, BitsFloat(static_cast<uint32_t>(CheckBits(L, 1))));
  return 1;
}
int EncodeDouble(lua_State* L) {
  PushBitsUInt64(L, UpState(L)->options, DoubleBits(luaL_checknumber(L, 1)));
  return 1;
}
int DecodeDouble(lua_State* L) {
  lua_pushnumber(L, BitsDouble(CheckBits(L, 1)));
  return 1;
}

}  // namespace
}  // namespace bridge::pb

extern "C" int luaopen_pb_conv(lua_State* L) {
  using namespace bridge::pb;
  static const luaL_Reg kFunctions[] = {
      {"encode_int32", EncodeInt32},
      {"decode_int32", DecodeInt32},
      {"encode_uint32", EncodeUInt32},
      {"decode_uint32", EncodeUInt32},
      {"encode_sint32", EncodeSInt32},
      {"decode_sint32", DecodeSInt32},
      {"encode_sint64", EncodeSInt64},
      {"decode_sint64", DecodeSInt64},
      {"encode_float", EncodeFloat},
      {"decode_float", DecodeFloat},
      {"encode_double", EncodeDouble},
      {"decode_double", DecodeDouble},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  RegisterWithState(L, kFunctions);
  SetLoaded(L, "pb.conv");
  return 1;
}
