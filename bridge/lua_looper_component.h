// LuaLooperComponent: the engine component that drives the scripts each frame. It forwards the
// engine's Update (with the frame time and the unscaled frame time), LateUpdate and FixedUpdate
// (with the fixed time step) to a bridge::LuaLooper over the state it was given.
//
// Main thread only. The component is owned by the engine (added to a game object); it borrows the
// state. Destroy() stops the looper at once (no later frame reaches the scripts, even before the
// engine has removed the component) and destroys the component through the engine.
#pragma once

#include <optional>

#include "bridge/lua_looper.h"
#include "bridge/lua_state.h"
#include "engine/component.h"

namespace bridge {

class LuaLooperComponent : public engine::MonoBehaviour {
 public:
  // Starts driving `state` (borrowed: it must outlive the component or be detached first).
  void SetLuaState(LuaState* state);
  LuaState* luaState() const { return m_State; }
  bool IsRunning() const { return m_Looper && m_Looper->IsRunning(); }

  // Stops the looper now and destroys the component at the end of the frame.
  void Destroy();

  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  LuaState* m_State = nullptr;
  std::optional<LuaLooper> m_Looper;
};

}  // namespace bridge
