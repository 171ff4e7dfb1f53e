// Component, Behaviour and MonoBehaviour: the parts of a game object that the engine calls.
//
// Main thread only. Components are made by GameObject::AddComponent (or by Instantiate) and
// owned by the engine; pointers are borrowed (see engine/object.h for the lifetime rule).
//
// Lifecycle, in the engine's order (see engine/engine.h for the frame):
//   Awake       once, inside AddComponent when the game object is active in the hierarchy, else
//               at its first activation (for objects of a scene being built or of a copy being
//               made: once the whole scene or copy exists, in hierarchy order);
//   OnEnable    right after Awake and whenever the component becomes active and enabled again;
//   Start       once, before the component's first per-frame call: at the next start point of
//               the frame loop (before the fixed steps and again before Update), so a component
//               added before the Update phase starts in the same frame, a later one in the next;
//               not before it is active and enabled;
//   FixedUpdate 0..n times per frame, at the fixed time step;
//   Update, LateUpdate once per frame;
//   OnApplicationPause / OnApplicationFocus / OnApplicationQuit when the engine sends them;
//   OnDisable   when it stops being active and enabled (also before OnDestroy);
//   OnDestroy   once, when it is destroyed, if it was ever awoken.
// Per-frame calls go only to components whose class overrides the callback, and only while
// active and enabled. The engine finds out at compile time which callbacks a class overrides,
// so override them as public members. An exception escaping a callback is logged
// (Debug::LogException, with the exception's what()) and the engine goes on.
#pragma once

#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component_type.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Transform;
class Engine;
namespace detail {
class CallList;
}

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return m_gameObject; }
  Transform* transform() const;
  const ComponentType& componentType() const { return *m_type; }

  // Lookups on the component's game object (see GameObject).
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  // Lifecycle callbacks; all empty here.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  // The immediate-mode on-screen interface (engine/gui.h), once per frame after LateUpdate.
  virtual void OnGUI() {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Called on a copy made by Instantiate, after the whole copy exists and before its Awake:
  // copies the state of `source` (the same class). `map` turns references to objects of the
  // copied tree into references to their copies. An override calls its base class's version.
  virtual void CopyFrom(const Component& source, CloneMap& map) {}

 protected:
  Component();

  // Tells the engine that Update has nothing to do (true) until told otherwise (false): the
  // engine then passes over this component's Update without calling it, and it keeps its place
  // among the others. For a component whose Update would return at once while it waits for a
  // change it makes itself (a source that is not playing).
  void SetUpdateIdle(bool idle);

 private:
  friend class Engine;
  friend class GameObject;
  friend class Behaviour;
  friend class MonoBehaviour;
  friend class Object;
  friend class Transform;
  friend class detail::CallList;

  // Hot flags first: the per-frame loops read m_enabledCalled.
  bool m_enabledCalled = false;  // OnEnable delivered without a matching OnDisable
  bool m_enabled = true;         // Behaviour::enabled; always true for other components
  bool m_awoken = false;
  bool m_started = false;
  bool m_startQueued = false;
  bool m_destroying = false;
  bool m_destroyDelivered = false;
  bool m_updateIdle = false;          // SetUpdateIdle
  int m_slots[4] = {-1, -1, -1, -1};  // places in the engine's fixed/update/late/GUI call lists
  GameObject* m_gameObject = nullptr;
  const ComponentType* m_type = nullptr;
};

// A component that can be switched on and off.
class Behaviour : public Component {
 public:
  bool enabled() const { return m_enabled; }
  // OnEnable / OnDisable follow when the game object is active in the hierarchy.
  void set_enabled(bool enabled);
  // Enabled and its game object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Copies the enabled flag.
  void CopyFrom(const Component& source, CloneMap& map) override;
};

// A behaviour that runs routines (engine/routine.h). A routine ends when it returns, when it is
// stopped, when this component is destroyed or when its game object becomes inactive; disabling
// the component does not stop its routines.
class MonoBehaviour : public Behaviour {
 public:
  ~MonoBehaviour() override;

  // Starts the routine and runs it at once up to its first suspension. Fails (error line, null)
  // when the component is dead or its game object is inactive in the hierarchy. The result stays
  // valid as long as this component's memory (see engine/object.h) and may be stopped or awaited
  // even after the routine has ended.
  Coroutine* StartCoroutine(Routine routine);
  // Ends one routine of this component (its coroutine frames are destroyed; a routine that stops
  // itself ends at its next suspension). Null, finished and foreign routines are ignored.
  void StopCoroutine(Coroutine* routine);
  void StopAllCoroutines();

 private:
  friend class Engine;
  friend class Coroutine;
  std::vector<Coroutine*> m_coroutines;  // every routine started here (one reference each)
};

template <class T>
ComponentType& ComponentType::Of() {
  static_assert(std::is_base_of_v<Component, T>, "T must be a component class");
  static ComponentType type = [] {
    ComponentType t;
    t.name = detail::DemangleTypeName(typeid(T).name());
    t.create = []() -> Component* { return new T(); };
    t.isTransform = std::is_base_of_v<Transform, T>;
    t.isMonoBehaviour = std::is_base_of_v<MonoBehaviour, T>;
    using Fn = void (Component::*)();
    if (!std::is_same_v<decltype(&T::Start), Fn>) t.callbacks |= kStart;
    if (!std::is_same_v<decltype(&T::FixedUpdate), Fn>) t.callbacks |= kFixedUpdate;
    if (!std::is_same_v<decltype(&T::Update), Fn>) t.callbacks |= kUpdate;
    if (!std::is_same_v<decltype(&T::LateUpdate), Fn>) t.callbacks |= kLateUpdate;
    if (!std::is_same_v<decltype(&T::OnGUI), Fn>) t.callbacks |= kOnGUI;
    return t;
  }();
  return type;
}

}  // namespace engine

// The forwarding lookups of Component need GameObject.
#include "engine/game_object.h"
