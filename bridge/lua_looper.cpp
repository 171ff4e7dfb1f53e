#include "bridge/lua_looper.h"

#include <string>

namespace bridge {

bool LuaLooper::CallGlobal(const char* name, int nargs, double a, double b) {
  if (!IsRunning()) return false;
  lua_State* L = m_State->L();
  int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m_State->core()->tracebackRef);
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);  // raw: a strict-mode _G must not raise here
  if (!lua_isfunction(L, -1)) {
    lua_settop(L, top);
    return true;
  }
  if (nargs > 0) lua_pushnumber(L, a);
  if (nargs > 1) lua_pushnumber(L, b);
  bool ok = lua_pcall(L, nargs, 0, top + 1) == 0;
  if (!ok) {
    const char* text = lua_tostring(L, -1);
    LogLuaError(std::string("LuaLooper: ") + name, text ? text : "?");
  }
  lua_settop(L, top);
  return ok;
}

void LuaLooper::Update(double deltaTime, double unscaledDeltaTime) {
  CallGlobal("Update", 2, deltaTime, unscaledDeltaTime);
}

void LuaLooper::LateUpdate() {
  CallGlobal("LateUpdate", 0, 0, 0);
  if (IsRunning()) m_State->Collect();
}

void LuaLooper::FixedUpdate(double fixedDeltaTime) {
  CallGlobal("FixedUpdate", 1, fixedDeltaTime, 0);
}

}  // namespace bridge
