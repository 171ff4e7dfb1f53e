#include "bridge/lua_looper_component.h"

#include "engine/time.h"

namespace bridge {

void LuaLooperComponent::SetLuaState(LuaState* state) {
  if (m_Looper) m_Looper->Destroy();
  m_State = state;
  if (state)
    m_Looper.emplace(*state);
  else
    m_Looper.reset();
}

void LuaLooperComponent::Destroy() {
  if (m_Looper) m_Looper->Destroy();
  m_Looper.reset();
  m_State = nullptr;
  engine::Object::Destroy(this);
}

void LuaLooperComponent::Update() {
  if (m_Looper) m_Looper->Update(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
}

void LuaLooperComponent::LateUpdate() {
  if (m_Looper) m_Looper->LateUpdate();
}

void LuaLooperComponent::FixedUpdate() {
  if (m_Looper) m_Looper->FixedUpdate(engine::Time::fixedDeltaTime());
}

void LuaLooperComponent::OnDestroy() {
  if (m_Looper) m_Looper->Destroy();
  m_Looper.reset();
  m_State = nullptr;
}

}  // namespace bridge
