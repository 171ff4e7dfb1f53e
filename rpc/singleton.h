// Singleton<T>: the single scene component of type T for the RPC client. Instance() keeps the one
// it stored while it lives; otherwise it adopts the one T in the loaded scenes (its scene object
// renamed after T), destroys every copy when there are several (with an error line), and creates
// a new scene object named after T, kept across scene loads, carrying a new T.
//
// Main thread only (it creates and destroys engine objects). The engine owns the component;
// callers borrow it.
#pragma once

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/object.h"
#include "foundation/type_name.h"

namespace rpc {

template <class T>
class Singleton {
 public:
  static T* Instance() {
    HOST_ASSERT_MAIN_THREAD("Singleton::Instance");
    if (T* live = s_instance.get()) return live;
    const std::string name(foundation::ShortTypeName<T>());
    std::vector<T*> found = engine::Object::FindObjectsOfType<T>();
    if (found.size() == 1) {
      found.front()->gameObject()->set_name(name);
      s_instance = found.front();
      return found.front();
    }
    if (found.size() > 1) {
      engine::Debug::LogError("Class " + name +
                              " exists multiple times in violation of singleton pattern. "
                              "Destroying all copies");
      for (T* copy : found) engine::Object::DestroyImmediate(copy->gameObject());
    }
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::Object::DontDestroyOnLoad(go);
    s_instance = go->AddComponent<T>();
    return s_instance.get();
  }
  static void SetInstance(T* instance) { s_instance = instance; }

 private:
  static inline engine::Handle<T> s_instance;
};

}  // namespace rpc
