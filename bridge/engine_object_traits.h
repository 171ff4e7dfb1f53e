// Makes engine objects (engine::Object and every class derived from it: game objects, components)
// checked handles in scripts: a raw pointer pushed to Lua carries the object's engine handle, so
// a script that uses the object after it was destroyed gets a Lua error naming the class, never a
// dangling pointer. Include it wherever engine classes are registered or pushed.
//
// Main thread only, like the engine objects; the token reads the handle (safe from any thread).
#pragma once

#include <memory>
#include <type_traits>

#include "bridge/lua_stack.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace bridge {

template <class T>
struct ObjectTraits<T, std::enable_if_t<std::is_base_of_v<engine::Object, T>>> {
  static AliveToken Token(T* object) {
    if (!object || !object->IsAlive()) return AliveToken::Dead();
    return AliveToken::Of(
        std::make_shared<engine::Handle<engine::Object>>(static_cast<engine::Object*>(object)),
        [](const engine::Handle<engine::Object>& h) { return h.get() != nullptr; });
  }
};

}  // namespace bridge
