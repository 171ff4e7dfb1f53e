// LuaLooper: drives the scripts each frame (the per-frame Lua looper).
//
// Each frame the engine component forwards to it: Update(deltaTime, unscaledDeltaTime) calls the
// script global `Update(deltaTime, unscaledDeltaTime)`, FixedUpdate(fixedDeltaTime) (once per
// fixed step) calls `FixedUpdate(fixedDeltaTime)`, LateUpdate() calls `LateUpdate()` and then frees
// the references that host objects queued for release. A global that does not exist is skipped
// silently (scripts define them when they need them; they are looked up every frame, by names
// kept in the state's registry from the first call on, so a frame makes no strings). A script
// error is logged as an error with its stack trace; the next frame runs normally.
//
// Main thread only. Borrows the state; after the state is disposed (or Destroy()) every call does
// nothing.
#pragma once

#include <memory>

#include "bridge/lua_state.h"

namespace bridge {

class LuaLooper {
 public:
  explicit LuaLooper(LuaState& state) : m_State(&state) {}

  void Update(double deltaTime, double unscaledDeltaTime);
  void LateUpdate();
  void FixedUpdate(double fixedDeltaTime);
  // Stops driving the scripts (the component is being destroyed) and frees the names it kept.
  void Destroy();
  bool IsRunning() const { return m_State && !m_State->IsDisposed(); }

 private:
  enum Entry { kUpdate, kLateUpdate, kFixedUpdate, kEntries };

  // Calls a global function with numeric arguments when it exists; false on error.
  bool CallGlobal(Entry entry, int nargs, double a, double b);
  // Pushes the entry's name, kept in the registry of the state it was first made for.
  void PushName(lua_State* L, Entry entry);

  LuaState* m_State;
  // The state the names were made in, watched through its core: Destroy() may come after the
  // state object itself is gone, so it never reads m_State.
  std::weak_ptr<StateCore> m_NamesCore;
  lua_State* m_NamesFor = nullptr;
  int m_NameRefs[kEntries] = {LUA_NOREF, LUA_NOREF, LUA_NOREF};
};

}  // namespace bridge
