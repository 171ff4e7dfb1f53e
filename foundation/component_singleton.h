// The component singleton: the base of services that live in the engine as a component on a scene
// object. Main thread only (it creates and destroys engine objects); Instance() checks it with
// HOST_ASSERT_MAIN_THREAD (engine/main_thread.h).
//
// Instance() finds a loaded, active T among the scene objects or creates a scene object "!_T"
// (T's class name) kept across scene loads and adds T to it; the component's creation step runs
// OnInit() before Instance() returns. Release() runs OnRelease(), destroys the component at once
// and ends the singleton of T for the rest of the process: Instance() then answers null with an
// error line. A component destroyed without Release() reports it and still gets its OnRelease().
// The instance is owned by the engine; callers borrow it and test it (or IsAlive()) late in
// shutdown.
#pragma once

#include <functional>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/object.h"
#include "engine/seam.h"
#include "foundation/type_name.h"

namespace foundation {

template <class T>
class ComponentSingleton : public engine::MonoBehaviour {
 public:
  static T* Instance() {
    HOST_ASSERT_MAIN_THREAD("ComponentSingleton::Instance");
    static_cast<void>(&m_processReset);
    if (m_released) {
      engine::Debug::LogError(std::string(ShortTypeName<T>()) + " singleton is released");
      return nullptr;
    }
    if (T* found = m_instance.get()) return found;
    m_instance = engine::Object::FindObjectOfType<T>();
    if (T* found = m_instance.get()) return found;
    engine::GameObject* go = engine::GameObject::Create("!_" + std::string(ShortTypeName<T>()));
    engine::Object::DontDestroyOnLoad(go);
    T* created = go->AddComponent<T>();  // the creation step below stores it and runs OnInit
    if (!m_instance) m_instance = created;
    return m_instance.get();
  }
  static T* GetInstance() { return Instance(); }

  // True when an instance is stored and not destroyed; never creates one.
  static bool HasInstance() { return static_cast<bool>(m_instance); }
  static bool IsReleased() { return m_released; }
  static bool IsAlive() { return !m_released; }

  // Creates (or finds) the instance and hands it to funAfterInit when it is live.
  static T* Create(const std::function<void(T*)>& funAfterInit) {
    if (HasInstance()) {
      engine::Debug::LogError(std::string(FullTypeName<T>()) + " is Init before Create");
    }
    if (T* live = Instance(); live != nullptr && funAfterInit) funAfterInit(live);
    return Instance();
  }

  static void ReleaseSingle() {
    HOST_ASSERT_MAIN_THREAD("ComponentSingleton::ReleaseSingle");
    if (T* live = m_instance.get()) live->Release();
  }

  // Ends the singleton of T: OnRelease(), the released flag, then the stored component is
  // destroyed immediately (its scene object stays).
  void Release() {
    OnRelease();
    m_released = true;
    if (T* stored = m_instance.get()) {
      m_instance = nullptr;
      engine::Object::DestroyImmediate(stored);
    }
  }

  // Tests only: forgets the released flag and the instance, so that one process can run many
  // independent scenarios. The running host never calls it.
  static void ResetForTesting() {
    m_released = false;
    m_instance = nullptr;
  }

 protected:
  ComponentSingleton() = default;

  virtual void OnInit() {}
  virtual void OnRelease() {}

  // The creation step: the first component of T becomes the instance; every one gets OnInit.
  void Awake() final {
    static_cast<void>(&m_processReset);
    if (!m_instance) m_instance = static_cast<T*>(this);
    OnInit();
  }

  // The destruction step: a component destroyed without Release() reports it and releases.
  void OnDestroy() final {
    if (m_released) return;
    engine::Debug::LogError(std::string(FullTypeName<T>()) + " is Destory but not call Release()");
    OnRelease();
    m_released = true;
  }

 private:
  static inline engine::Handle<T> m_instance;
  static inline bool m_released = false;
  // The process reset forgets this singleton too (engine::ResetProcess()), T's own statics
  // included when T declares its own ResetForTesting; registered once T's singleton is used.
  static inline const engine::ProcessReset m_processReset{
      FullTypeName<T>(), engine::ResetLayer::Foundation, [] { T::ResetForTesting(); }};
};

}  // namespace foundation
