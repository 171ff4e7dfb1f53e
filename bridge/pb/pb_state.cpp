#include "bridge/pb/pb_state.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace bridge::pb {

namespace {

const char kStateKey[] = "bridge.pb.state";

// The userdata holds a pointer to the state, emptied when the state goes: finalizers that run
// after it while the Lua state closes may still call the module, and get an error.
int StateGc(lua_State* L) {
  auto* box = static_cast<PbState**>(lua_touserdata(L, 1));
  if (box) {
    delete *box;
    *box = nullptr;
  }
  return 0;
}

bool FitsDouble(int64_t v) { return v >= -(INT64_C(1) << 53) && v <= (INT64_C(1) << 53); }

void PushHashText(lua_State* L, const Options& o, bool negative, uint64_t magnitude,
                  uint64_t bits) {
  char text[32];
  if (o.int64 == Int64Mode::kHexString) {
    std::snprintf(text, sizeof text, "#0x%" PRIx64, bits);
  } else {
    std::snprintf(text, sizeof text, negative ? "#-%" PRIu64 : "#%" PRIu64, magnitude);
  }
  lua_pushstring(L, text);
}

}  // namespace

PbState* GetState(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
  auto* box = static_cast<PbState**>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (box) return *box;
  // The box holds one pointer.
  box = static_cast<PbState**>(
      lua_newuserdata(L, sizeof(PbState*)));  // NOLINT(bugprone-sizeof-expression)
  *box = nullptr;
  lua_newtable(L);
  lua_pushcfunction(L, StateGc);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);
  *box = new PbState();
  return *box;
}

void SetLoaded(lua_State* L, const char* name) {
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name);
  }
  lua_pop(L, 1);
}

void RegisterWithState(lua_State* L, const luaL_Reg* fns) {
  PbState* s = GetState(L);
  lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
  (void)s;
  for (; fns->name; ++fns) {
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, fns->func, 1);
    lua_setfield(L, -3, fns->name);
  }
  lua_pop(L, 1);
}

void PushInt64(lua_State* L, const Options& o, int64_t v) {
  bool number = o.int64 == Int64Mode::kNumber ? FitsDouble(v) : (v >= INT32_MIN && v <= UINT32_MAX);
  if (number) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return;
  }
  uint64_t bits = static_cast<uint64_t>(v);
  PushHashText(L, o, v < 0, v < 0 ? ~bits + 1 : bits, bits);
}

void PushUInt64(lua_State* L, const Options& o, uint64_t v) {
  bool number = o.int64 == Int64Mode::kNumber ? v <= (UINT64_C(1) << 53) : v <= UINT32_MAX;
  if (number) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return;
  }
  PushHashText(L, o, false, v, v);
}

bool ParseInteger(std::string_view s, uint64_t* out) {
  size_t i = 0;
  if (i < s.size() && s[i] == '#') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  bool hex = false;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    uint64_t base = hex ? 16 : 10;
    if (v > (UINT64_MAX - d) / base) return false;
    v = v * base + d;
  }
  if (negative) {
    if (v > (UINT64_C(1) << 63)) return false;
    v = ~v + 1;
  }
  *out = v;
  return true;
}

bool ToInt64Bits(lua_State* L, int idx, uint64_t* out) {
  switch (lua_type(L, idx)) {
    case LUA_TNUMBER: {
      double d = lua_tonumber(L, idx);
      if (!std::isfinite(d)) return false;
      d = std::trunc(d);
      if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        *out = static_cast<uint64_t>(static_cast<int64_t>(d));
        return true;
      }
      if (d >= 0 && d < 18446744073709551616.0) {
        *out = static_cast<uint64_t>(d);
        return true;
      }
      return false;
    }
    case LUA_TSTRING: {
      size_t len;
      const char* p = lua_tolstring(L, idx, &len);
      if (ParseInteger(std::string_view(p, len), out)) return true;
      if (len > 0 && p[0] == '#') return false;
      // Other numeric texts ("1e3", " 12 ") convert as Lua converts them.
      lua_pushvalue(L, idx);
      bool ok = lua_isnumber(L, -1) != 0;
      if (ok) {
        lua_Number n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        lua_pushnumber(L, n);
        ok = ToInt64Bits(L, -1, out);
      }
      lua_pop(L, 1);
      return ok;
    }
    case LUA_TNIL:
    case LUA_TBOOLEAN:
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TTHREAD:
      return false;
    default: {
      // Host 64-bit integers (userdata or LuaJIT's int64_t/uint64_t cdata): read their text.
      lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
      if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
      }
      lua_pushvalue(L, idx);
      if (lua_pcall(L, 1, 1, 0) != 0 || lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        return false;
      }
      size_t len;
      const char* p = lua_tolstring(L, -1, &len);
      std::string_view text(p, len);
      if (text.size() > 3 && text.substr(text.size() - 3) == "ULL") {
        text.remove_suffix(3);
      } else if (text.size() > 2 && text.substr(text.size() - 2) == "LL") {
        text.remove_suffix(2);
      }
      bool ok = !text.empty() && text[0] != '#' && ParseInteger(text, out);
      lua_pop(L, 1);
      return ok;
    }
  }
}

}  // namespace bridge::pb
