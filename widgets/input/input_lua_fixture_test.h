// InputLuaTest: a Lua state with the engine's object, component, slider, animator and pointer
// classes and the input family's script classes (drag forwarders, animation-event bridges, prize
// wheel) bound as the registry binds them, for the input family's binding tests.
//
// Main thread only. The fixture owns the state.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/engine_bindings.h"
#include "app/engine_component_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "widgets/input/pointer_input_bindings.h"
#include "widgets/input/prize_wheel_bindings.h"

namespace widgets::testing_input {

class InputLuaTest : public testing_support::EngineTest {
 protected:
  InputLuaTest() {
    m_state = std::make_unique<bridge::LuaState>();
    bridge::Binder b(*m_state);
    b.BeginModule("");
    app::RegisterEngineObject(b);
    app::RegisterEngineGameObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineTransform(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    app::RegisterEngineVector2(b);
    app::RegisterEngineAnimator(b);
    app::RegisterEngineUISelectable(b);
    app::RegisterEngineUISlider(b);
    app::RegisterEnginePointerEventData(b);
    RegisterUIDrag(b);
    RegisterPressAndDrag(b);
    RegisterUIAnimEvent(b);
    RegisterAniFinishCallBack(b);
    RegisterSpinRoot(b);
    RegisterSpinArrow(b);
    b.BeginModule("PressAndDrag");
    RegisterPressAndDragDelegates(b);
    b.EndModule();
    b.BeginModule("AniFinishCallBack");
    RegisterAniFinishCallBackDelegates(b);
    b.EndModule();
    b.BeginModule("SpinRoot");
    RegisterSpinRootDelegates(b);
    b.EndModule();
    b.EndModule();
    m_state->Start();
  }
  void Run(std::string_view chunk) { ASSERT_TRUE(testing_support::LuaRun(L(), chunk)) << chunk; }
  std::string Eval(std::string_view expr) { return testing_support::LuaEval(L(), expr); }
  // Makes the object reachable from Lua as the global `name`.
  template <class T>
  void Global(const char* name, T* object) {
    bridge::Stack<T*>::Push(L(), object);
    lua_setglobal(L(), name);
  }
  lua_State* L() { return m_state->L(); }

 private:
  std::unique_ptr<bridge::LuaState> m_state;
};

}  // namespace widgets::testing_input
