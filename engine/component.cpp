#include "engine/component.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace engine {

Component::Component() : Object(Kind::Component) {}

Component::~Component() = default;

void Component::SetUpdateIdle(bool idle) {
  if (m_updateIdle == idle) return;
  m_updateIdle = idle;
  // A component not in the update list yet has no entry to mark: Start puts it there as it is.
  if (Engine* e = Engine::CurrentOrNull()) e->m_updateList.SetIdle(this, idle);
}

Transform* Component::transform() const {
  return m_gameObject ? m_gameObject->transform() : nullptr;
}

void Behaviour::set_enabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  if (IsAlive()) Engine::Current().SyncComponent(this);
}

bool Behaviour::isActiveAndEnabled() const {
  return IsAlive() && m_enabled && m_gameObject && m_gameObject->activeInHierarchy();
}

void Behaviour::CopyFrom(const Component& source, CloneMap&) {
  m_enabled = static_cast<const Behaviour&>(source).m_enabled;
}

MonoBehaviour::~MonoBehaviour() {
  for (Coroutine* c : m_coroutines) {
    c->Stop();
    c->m_owner = nullptr;
    c->Release();
  }
}

Coroutine* MonoBehaviour::StartCoroutine(Routine routine) {
  if (!IsAlive() || m_destroying) {
    Debug::LogError("Coroutine couldn't be started because its component is destroyed");
    return nullptr;
  }
  if (!gameObject()->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" + name() +
                    "' is inactive!");
    return nullptr;
  }
  if (!routine) {
    Debug::LogError("StartCoroutine on '" + name() + "': the routine is empty");
    return nullptr;
  }
  auto* c = new Coroutine(&Engine::Current(), this, std::move(routine));
  c->AddRef();  // this component's reference
  m_coroutines.push_back(c);
  c->m_root.m_handle.promise().runner = c;
  c->m_leaf = c->m_root.m_handle;
  c->Resume();
  return c;
}

void MonoBehaviour::StopCoroutine(Coroutine* routine) {
  if (!routine || routine->m_owner != this) return;
  routine->Stop();
}

void MonoBehaviour::StopAllCoroutines() {
  // By index: stopping runs destructors of the routines' locals, which may start new routines.
  for (std::size_t i = 0; i < m_coroutines.size(); ++i) m_coroutines[i]->Stop();
}

}  // namespace engine
