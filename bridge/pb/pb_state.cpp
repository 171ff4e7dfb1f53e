#include "bridge/pb/pb_state.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <new>

namespace bridge::pb {

namespace {

const char kStateKey[] = "bridge.pb.state";

// A "pb.State" object: owns one state. It also knows the box, whose memory outlives every
// finalizer (the Lua state frees its objects only after running all of them).
struct StateHandle {
  PbState* state;
  StateBox* box;
};

void ReleaseRefs(lua_State* L, PbState* s) {
  for (int* ref : {&s->cacheRef, &s->hooksRef[0], &s->hooksRef[1]}) {
    luaL_unref(L, LUA_REGISTRYINDEX, *ref);
    *ref = LUA_NOREF;
  }
}

int HandleGc(lua_State* L) {
  auto* h = static_cast<StateHandle*>(lua_touserdata(L, 1));
  if (!h || !h->state) return 0;
  if (h->box->current == h->state) h->box->current = nullptr;
  ReleaseRefs(L, h->state);
  // A call still running over the state (a finalizer switched states under it) frees it when it
  // ends: the calls keep their cache table on the stack and take no new reference meanwhile.
  if (h->state->calls > 0) {
    h->state->orphaned = true;
  } else {
    delete h->state;
  }
  h->state = nullptr;
  return 0;
}

int HandleToString(lua_State* L) {
  lua_pushfstring(L, "pb.State: %p", lua_touserdata(L, 1));
  return 1;
}

// Finalizers that run after the box while the Lua state closes may still call the module, and
// get an error.
int BoxGc(lua_State* L) {
  auto* box = static_cast<StateBox*>(lua_touserdata(L, 1));
  if (box) box->current = nullptr;
  return 0;
}

// Pushes a new "pb.State" object owning a fresh state.
StateHandle* NewHandle(lua_State* L, StateBox* box) {
  auto* h = static_cast<StateHandle*>(lua_newuserdata(L, sizeof(StateHandle)));
  h->state = nullptr;
  h->box = box;
  if (luaL_newmetatable(L, kStateMeta)) {
    lua_pushcfunction(L, HandleGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, HandleToString);
    lua_setfield(L, -2, "__tostring");
  }
  lua_setmetatable(L, -2);
  h->state = new PbState();
  return h;
}

// Makes the handle on top of the stack current (popping it).
void MakeCurrent(lua_State* L, StateBox* box, StateHandle* h) {
  luaL_unref(L, LUA_REGISTRYINDEX, box->currentRef);
  box->currentRef = luaL_ref(L, LUA_REGISTRYINDEX);
  box->current = h->state;
}

StateBox* GetBox(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
  auto* box = static_cast<StateBox*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (box) return box;
  box = static_cast<StateBox*>(lua_newuserdata(L, sizeof(StateBox)));
  new (box) StateBox();
  lua_newtable(L);
  lua_pushcfunction(L, BoxGc);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);
  StateHandle* h = NewHandle(L, box);
  MakeCurrent(L, box, h);
  return box;
}

void PushHashText(lua_State* L, const Options& o, bool negative, uint64_t magnitude,
                  uint64_t bits) {
  char text[32];
  if (o.int64 == Int64Mode::kHexString) {
    std::snprintf(text, sizeof text, "#0x%" PRIX64, bits);
  } else {
    std::snprintf(text, sizeof text, negative ? "#-%" PRIu64 : "#%" PRIu64, magnitude);
  }
  lua_pushstring(L, text);
}

}  // namespace

PbState* GetState(lua_State* L) { return GetBox(L)->current; }

int SwitchState(lua_State* L) {
  auto* box = static_cast<StateBox*>(lua_touserdata(L, lua_upvalueindex(1)));
  if (!box->current) return luaL_error(L, "pb: the Lua state is closing");
  bool query = lua_gettop(L) == 0;
  StateHandle* next = nullptr;
  if (!query && !lua_isnil(L, 1)) {
    next = static_cast<StateHandle*>(luaL_checkudata(L, 1, kStateMeta));
    if (!next->state) return luaL_argerror(L, 1, "pb.State expected");
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, box->currentRef);  // the result: the state current so far
  if (query) return 1;
  if (next) {
    lua_pushvalue(L, 1);
  } else {
    next = NewHandle(L, box);
  }
  MakeCurrent(L, box, next);
  return 1;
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
  GetBox(L);
  lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
  for (; fns->name; ++fns) {
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, fns->func, 1);
    lua_setfield(L, -3, fns->name);
  }
  lua_pop(L, 1);
}

void PushInt64(lua_State* L, const Options& o, int64_t v) {
  if (o.int64 == Int64Mode::kNumber || (v >= INT32_MIN && v <= UINT32_MAX)) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return;
  }
  uint64_t bits = static_cast<uint64_t>(v);
  PushHashText(L, o, v < 0, v < 0 ? ~bits + 1 : bits, bits);
}

void PushUInt64(lua_State* L, const Options& o, uint64_t v) {
  if (o.int64 == Int64Mode::kNumber || v <= UINT32_MAX) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    return;
  }
  PushHashText(L, o, false, v, v);
}

bool ParseInteger(std::string_view s, uint64_t* out) {
  size_t i = 0;
  if (i < s.size() && s[i] == '#') ++i;
  bool negative = false;  // each '-' of a run of signs flips the sign ("---1" is -1)
  while (i < s.size() && (s[i] == '-' || s[i] == '+')) negative ^= s[i++] == '-';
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
