// CloneMap: while Object::Instantiate copies an object tree, maps each object of the source tree
// (game objects, transforms, components) to its copy, so that a component's CopyFrom can point
// references inside the template at the copy. References to objects outside the copied tree stay
// as they are.
//
// Main thread only; lives for one Instantiate call. Holds borrowed pointers.
#pragma once

#include <unordered_map>

#include "engine/handle.h"
#include "engine/object.h"

namespace engine {

class CloneMap {
 public:
  // The copy of `source` when it belongs to the copied tree, else `source` itself.
  template <class T>
  T* Map(T* source) const {
    if (!source) return nullptr;
    Object* copy = Find(source);
    return copy ? static_cast<T*>(copy) : source;
  }
  template <class T>
  Handle<T> Map(const Handle<T>& source) const {
    return Handle<T>(Map(source.get()));
  }
  // The copy of `source`, or null when it is not part of the copied tree.
  Object* Find(const Object* source) const {
    auto it = m_map.find(source);
    return it == m_map.end() ? nullptr : it->second;
  }
  void Add(const Object* source, Object* copy) { m_map[source] = copy; }

 private:
  std::unordered_map<const Object*, Object*> m_map;
};

}  // namespace engine
