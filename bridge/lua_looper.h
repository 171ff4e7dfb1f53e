// LuaLooper: drives the scripts each frame (the per-frame Lua looper).
//
// Each frame the engine component forwards to it: Update(deltaTime, unscaledDeltaTime) calls the
// script global `Update(deltaTime, unscaledDeltaTime)`, FixedUpdate(fixedDeltaTime) (once per
// fixed step) calls `FixedUpdate(fixedDeltaTime)`, LateUpdate() calls `LateUpdate()` and then frees
// the references that host objects queued for release. A global that does not exist is skipped
// silently (scripts define them when they need them; they are looked up every frame). A script
// error is logged as an error with its stack trace; the next frame runs normally.
//
// Main thread only. Borrows the state; after the state is disposed (or Destroy()) every call does
// nothing.
#pragma once

#include "bridge/lua_state.h"

namespace bridge {

class LuaLooper {
 public:
  explicit LuaLooper(LuaState& state) : m_State(&state) {}

  void Update(double deltaTime, double unscaledDeltaTime);
  void LateUpdate();
  void FixedUpdate(double fixedDeltaTime);
  // Stops driving the scripts (the component is being destroyed).
  void Destroy() { m_State = nullptr; }
  bool IsRunning() const { return m_State && !m_State->IsDisposed(); }

 private:
  // Calls a global function with numeric arguments when it exists; false on error.
  bool CallGlobal(const char* name, int nargs, double a, double b);

  LuaState* m_State;
};

}  // namespace bridge
