// The boxed 64-bit integers of scripts: the int64 / uint64 libraries, their arithmetic and
// comparisons, and the host's conversions. Main thread only.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge/lua_stack.h"
#include "bridge/lua_state_internal.h"

namespace bridge {
namespace {

// The isfinite test matters for infinities, which trunc leaves equal to themselves.
bool IsIntegral(double d) { return std::isfinite(d) && std::trunc(d) == d; }

bool ParseSigned(const char* s, size_t len, std::int64_t* out) {
  // The limit leaves room for the terminator in buf. Empty text has to be refused here, since the
  // end check below would accept it as 0.
  if (len == 0 || len > 32) return false;
  char buf[40];
  std::memcpy(buf, s, len);
  buf[len] = '\0';
  char* end = nullptr;
  // strtoll sets errno on overflow, as for 9223372036854775808, but does not clear it on success,
  // so an old value would look like a failure.
  errno = 0;
  long long v = std::strtoll(buf, &end, 10);
  // The whole text must be consumed: "12x" stops at the x, and an embedded zero byte stops the
  // parse before len.
  if (errno != 0 || end != buf + len) return false;
  *out = static_cast<std::int64_t>(v);
  return true;
}

bool ParseUnsigned(const char* s, size_t len, std::uint64_t* out) {
  if (len == 0 || len > 32 || s[0] == '-') return false;
  char buf[40];
  std::memcpy(buf, s, len);
  buf[len] = '\0';
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(buf, &end, 10);
  if (errno != 0 || end != buf + len) return false;
  *out = static_cast<std::uint64_t>(v);
  return true;
}

// The kind of an arithmetic on boxed integers: 0 signed, 1 unsigned, -1 mixed kinds.
int ArithKind(lua_State* L) {
  Int64Box* a = ToInt64Box(L, 1);
  Int64Box* b = ToInt64Box(L, 2);
  if (a && b && a->isUnsigned != b->isUnsigned) return -1;
  // With a single box, its kind decides how the other operand, a number or a string, is read.
  return (a ? a->isUnsigned : b->isUnsigned) ? 1 : 0;
}

// Operand as raw bits of the given kind; false when not convertible.
bool Operand(lua_State* L, int i, int kind, std::uint64_t* bits) {
  // The kind sets the accepted range: the number -1 is refused beside a uint64 box but becomes all
  // one bits beside an int64 box.
  if (kind == 1) return ReadUInt64(L, i, bits);
  std::int64_t v;
  if (!ReadInt64(L, i, &v)) return false;
  *bits = static_cast<std::uint64_t>(v);
  return true;
}

void PushBits(lua_State* L, int kind, std::uint64_t bits) {
  if (kind == 1)
    PushUInt64(L, bits);
  else
    PushInt64(L, static_cast<std::int64_t>(bits));
}

// Op is 0 add, 1 subtract, 2 multiply, 3 divide, 4 remainder. The work is done on unsigned bits,
// where overflow wraps by definition: the int64 maximum plus 1 gives the minimum. Only division
// and remainder need to know the sign.
template <int Op>
int Int64Arith(lua_State* L) {
  int kind = ArithKind(L);
  std::uint64_t a = 0, b = 0;
  if (kind < 0) return luaL_error(L, "cannot mix int64 and uint64 in arithmetic");
  if (!Operand(L, 1, kind, &a) || !Operand(L, 2, kind, &b))
    return luaL_error(L, "bad operand for 64-bit arithmetic (an integral value expected)");
  std::uint64_t r = 0;
  switch (Op) {
    case 0:
      r = a + b;
      break;
    case 1:
      r = a - b;
      break;
    case 2:
      r = a * b;
      break;
    case 3:
    case 4:
      if (b == 0) return luaL_error(L, "64-bit integer division by zero");
      if (kind == 1) {
        r = Op == 3 ? a / b : a % b;
      } else {
        auto sa = static_cast<std::int64_t>(a), sb = static_cast<std::int64_t>(b);
        // The minimum divided by -1 does not fit in int64, and C++ leaves both / and % undefined
        // for that pair, so -1 never reaches them.
        if (sb == -1) {
          r = Op == 3 ? (0 - a) : 0;  // wraps for the minimum, like the hardware would not
        } else {
          // Rounds toward zero, unlike Lua's % on plain numbers: -7 / 2 gives -3 and -7 % 2 gives
          // -1, where Lua gives 1.
          r = static_cast<std::uint64_t>(Op == 3 ? sa / sb : sa % sb);
        }
      }
      break;
  }
  PushBits(L, kind, r);
  return 1;
}

int Int64Unm(lua_State* L) {
  Int64Box* a = ToInt64Box(L, 1);
  // Negation wraps too: uint64 1 becomes 18446744073709551615, and the int64 minimum stays itself.
  PushBits(L, a->isUnsigned ? 1 : 0, 0 - a->bits);
  return 1;
}

// Comparison of two boxes (Lua calls these only for two userdata values).
int Compare(lua_State* L, int* result) {
  Int64Box* a = ToInt64Box(L, 1);
  Int64Box* b = ToInt64Box(L, 2);
  if (!a || !b) return -1;
  if (a->isUnsigned == b->isUnsigned) {
    if (a->isUnsigned)
      *result = a->bits < b->bits ? -1 : (a->bits > b->bits ? 1 : 0);
    else {
      auto sa = static_cast<std::int64_t>(a->bits), sb = static_cast<std::int64_t>(b->bits);
      *result = sa < sb ? -1 : (sa > sb ? 1 : 0);
    }
    return 0;
  }
  // Mixed kinds compare by value: a negative signed value is below every unsigned one.
  auto sv = static_cast<std::int64_t>(a->isUnsigned ? b->bits : a->bits);
  std::uint64_t uv = a->isUnsigned ? a->bits : b->bits;
  // Without the sign test, -1 would be cast to the largest unsigned value. The order is worked out
  // as signed against unsigned and flipped when the left box is unsigned: uint64 5 against int64 3
  // gives -1 here, then 1.
  int signedVsUnsigned = sv < 0 ? -1
                                : (static_cast<std::uint64_t>(sv) < uv
                                       ? -1
                                       : (static_cast<std::uint64_t>(sv) > uv ? 1 : 0));
  *result = a->isUnsigned ? -signedVsUnsigned : signedVsUnsigned;
  return 0;
}

int Int64Eq(lua_State* L) {
  int r = 0;
  // r is still 0 when Compare fails, so its return value must be tested too. Equality with
  // something that is not a box is false, while the order comparisons raise an error.
  lua_pushboolean(L, Compare(L, &r) == 0 && r == 0);
  return 1;
}
int Int64Lt(lua_State* L) {
  int r = 0;
  if (Compare(L, &r) != 0)
    return luaL_error(L, "attempt to compare 64-bit integer with another type");
  lua_pushboolean(L, r < 0);
  return 1;
}
int Int64Le(lua_State* L) {
  int r = 0;
  if (Compare(L, &r) != 0)
    return luaL_error(L, "attempt to compare 64-bit integer with another type");
  lua_pushboolean(L, r <= 0);
  return 1;
}

int Int64ToString(lua_State* L) {
  Int64Box* a = ToInt64Box(L, 1);
  if (!a) return luaL_argerror(L, 1, "64-bit integer expected");
  // Enough for 20 characters, the longest value of either kind with its sign, and the terminator.
  char buf[32];
  if (a->isUnsigned)
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(a->bits));
  else
    std::snprintf(buf, sizeof buf, "%lld",
                  static_cast<long long>(static_cast<std::int64_t>(a->bits)));
  lua_pushstring(L, buf);
  return 1;
}

int Int64ToNumber(lua_State* L) {
  Int64Box* a = ToInt64Box(L, 1);
  if (!a) {
    // A plain number passes through unchanged, so scripts may call this on either form.
    if (lua_type(L, 1) == LUA_TNUMBER) {
      lua_pushvalue(L, 1);
      return 1;
    }
    return luaL_argerror(L, 1, "64-bit integer expected");
  }
  // A double holds integers exactly only up to 2^53; beyond that the result is rounded, so
  // 9007199254740993 becomes 9007199254740992.
  lua_pushnumber(L, a->isUnsigned ? static_cast<lua_Number>(a->bits)
                                  : static_cast<lua_Number>(static_cast<std::int64_t>(a->bits)));
  return 1;
}

int Int64New(lua_State* L) {
  std::int64_t v;
  // A decimal string gives exact values above 2^53, which a number literal may already have
  // rounded.
  if (!ReadInt64(L, 1, &v))
    return luaL_argerror(L, 1, "integral number, decimal string or 64-bit integer expected");
  PushInt64(L, v);
  return 1;
}
int UInt64New(lua_State* L) {
  std::uint64_t v;
  if (!ReadUInt64(L, 1, &v))
    return luaL_argerror(L, 1,
                         "non-negative integral number, decimal string or 64-bit integer expected");
  PushUInt64(L, v);
  return 1;
}

// Builds the library table and metatable of one kind; leaves nothing on the stack.
int MakeInt64Kind(lua_State* L, const char* name, lua_CFunction ctor, int eq, int lt, int le) {
  // eq, lt and le must be absolute stack indices, because the pushes made here would shift
  // relative ones. The result is the registry reference of the metatable.
  lua_newtable(L);  // library
  lua_pushcfunction(L, ctor);
  lua_setfield(L, -2, "new");
  lua_pushcfunction(L, Int64ToNumber);
  lua_setfield(L, -2, "tonumber");
  lua_pushcfunction(L, Int64ToString);
  lua_setfield(L, -2, "tostring");
  lua_newtable(L);  // metatable
  const struct {
    const char* k;
    lua_CFunction f;
  } ops[] = {{"__add", Int64Arith<0>},     {"__sub", Int64Arith<1>}, {"__mul", Int64Arith<2>},
             {"__div", Int64Arith<3>},     {"__mod", Int64Arith<4>}, {"__unm", Int64Unm},
             {"__tostring", Int64ToString}};
  for (const auto& op : ops) {
    lua_pushcfunction(L, op.f);
    lua_setfield(L, -2, op.k);
  }
  // The comparison functions are shared between both kinds so Lua accepts mixed comparisons.
  lua_pushvalue(L, eq);
  lua_setfield(L, -2, "__eq");
  lua_pushvalue(L, lt);
  lua_setfield(L, -2, "__lt");
  lua_pushvalue(L, le);
  lua_setfield(L, -2, "__le");
  // The library serves as __index, so a box v also answers v:tostring() and v:tonumber().
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, "__index");
  lua_pushstring(L, name);
  lua_setfield(L, -2, "__name");
  // luaL_ref pops the metatable, which leaves the library on top for lua_setglobal.
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_setglobal(L, name);
  return ref;
}

}  // namespace

namespace internal {

// Must run before the first PushInt64 or PushUInt64 on this state, since they fetch the metatables
// through the references stored here.
void OpenInt64(lua_State* L, StateCore& core) {
  lua_pushcfunction(L, Int64Eq);
  lua_pushcfunction(L, Int64Lt);
  lua_pushcfunction(L, Int64Le);
  int top = lua_gettop(L);
  core.int64MetaRef = MakeInt64Kind(L, "int64", Int64New, top - 2, top - 1, top);
  core.uint64MetaRef = MakeInt64Kind(L, "uint64", UInt64New, top - 2, top - 1, top);
  lua_settop(L, top - 3);
}

}  // namespace internal

void PushInt64(lua_State* L, std::int64_t value) {
  auto* box = static_cast<Int64Box*>(lua_newuserdata(L, sizeof(Int64Box)));
  // The sign survives as two's complement bits; isUnsigned tells later readers how to take them.
  new (box) Int64Box{kInt64BoxMagic, false, static_cast<std::uint64_t>(value)};
  StateCore* core = CoreOf(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->int64MetaRef);
  lua_setmetatable(L, -2);
}

void PushUInt64(lua_State* L, std::uint64_t value) {
  auto* box = static_cast<Int64Box*>(lua_newuserdata(L, sizeof(Int64Box)));
  // The flag must match the metatable set below: arithmetic and comparison go by the flag, not by
  // the metatable.
  new (box) Int64Box{kInt64BoxMagic, true, value};
  StateCore* core = CoreOf(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, core->uint64MetaRef);
  lua_setmetatable(L, -2);
}

bool ReadInt64(lua_State* L, int index, std::int64_t* out) {
  if (Int64Box* b = ToInt64Box(L, index)) {
    // A uint64 box is accepted up to 9223372036854775807; one more would turn negative in the
    // cast.
    if (b->isUnsigned && b->bits > static_cast<std::uint64_t>(INT64_MAX)) return false;
    *out = static_cast<std::int64_t>(b->bits);
    return true;
  }
  // The exact type is asked for so that strings go to the parser and keep digits that a double
  // would lose.
  int t = lua_type(L, index);
  if (t == LUA_TNUMBER) {
    double d = lua_tonumber(L, index);
    // The upper bound is exclusive because 2^63 is itself a double but does not fit, and casting
    // it would be undefined. The lower bound, -2^63, does fit.
    if (!IsIntegral(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
    *out = static_cast<std::int64_t>(d);
    return true;
  }
  if (t == LUA_TSTRING) {
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return ParseSigned(s, len, out);
  }
  return false;
}

bool ReadUInt64(lua_State* L, int index, std::uint64_t* out) {
  if (Int64Box* b = ToInt64Box(L, index)) {
    // Only a signed box can be negative; its bits would otherwise read as a huge unsigned value.
    if (!b->isUnsigned && static_cast<std::int64_t>(b->bits) < 0) return false;
    *out = b->bits;
    return true;
  }
  int t = lua_type(L, index);
  if (t == LUA_TNUMBER) {
    double d = lua_tonumber(L, index);
    // 2^64 is excluded for the same reason as 2^63 in ReadInt64.
    if (!IsIntegral(d) || d < 0 || d >= 18446744073709551616.0) return false;
    *out = static_cast<std::uint64_t>(d);
    return true;
  }
  if (t == LUA_TSTRING) {
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return ParseUnsigned(s, len, out);
  }
  return false;
}

}  // namespace bridge
