#include "bridge/lua_looper.h"

#include <memory>
#include <string>
#include <utility>

namespace bridge {
namespace {

constexpr const char* kEntryNames[] = {"Update", "LateUpdate", "FixedUpdate"};

}  // namespace

void LuaLooper::Destroy() {
  std::shared_ptr<StateCore> core = m_NamesCore.lock();
  if (core && core->L != nullptr && core->L == m_NamesFor) {
    for (int& ref : m_NameRefs)
      luaL_unref(m_NamesFor, LUA_REGISTRYINDEX, std::exchange(ref, LUA_NOREF));
  }
  m_NamesCore.reset();
  m_NamesFor = nullptr;
  m_State = nullptr;
}

void LuaLooper::PushName(lua_State* L, Entry entry) {
  if (m_NamesFor != L) {
    // The first call: the names live in the registry until the looper is destroyed or the
    // state closes.
    for (int i = 0; i < kEntries; ++i) {
      lua_pushstring(L, kEntryNames[i]);
      m_NameRefs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    m_NamesFor = L;
    m_NamesCore = m_State->core();
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_NameRefs[entry]);
}

bool LuaLooper::CallGlobal(Entry entry, int nargs, double a, double b) {
  if (!IsRunning()) return false;
  lua_State* L = m_State->L();
  int top = lua_gettop(L);
  PushName(L, entry);
  lua_rawget(L, LUA_GLOBALSINDEX);  // raw: a strict-mode _G must not raise here
  if (!lua_isfunction(L, -1)) {
    lua_settop(L, top);
    return true;
  }
  // The message handler only when there is a function to call: it goes above the function
  // found, and a copy of that function above it is what is called.
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_State->core()->tracebackRef);
  lua_pushvalue(L, top + 1);
  if (nargs > 0) lua_pushnumber(L, a);
  if (nargs > 1) lua_pushnumber(L, b);
  bool ok = lua_pcall(L, nargs, 0, top + 2) == 0;
  if (!ok) {
    const char* text = lua_tostring(L, -1);
    LogLuaError(std::string("LuaLooper: ") + kEntryNames[entry], text ? text : "?");
  }
  lua_settop(L, top);
  return ok;
}

void LuaLooper::Update(double deltaTime, double unscaledDeltaTime) {
  CallGlobal(kUpdate, 2, deltaTime, unscaledDeltaTime);
}

void LuaLooper::LateUpdate() {
  CallGlobal(kLateUpdate, 0, 0, 0);
  if (IsRunning()) m_State->Collect();
}

void LuaLooper::FixedUpdate(double fixedDeltaTime) {
  CallGlobal(kFixedUpdate, 1, fixedDeltaTime, 0);
}

}  // namespace bridge
