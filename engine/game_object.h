// GameObject: a scene object with a transform, components, an active flag and a layer.
//
// Main thread only. Game objects are owned by the engine (through their scene's hierarchy while
// alive); every pointer handed out is borrowed (see engine/object.h for the lifetime rule).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/component_type.h"
#include "engine/object.h"

namespace engine {

class Scene;
class Transform;

class GameObject final : public Object {
 public:
  // A new, active game object with a transform, at the top of the active scene (or of the scene
  // being built) or under `parent`.
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

  // The first active game object with that name in the loaded scenes and the kept scene (in
  // hierarchy order), or, for a path "a/b/c", the active object reached from a root named "a".
  static GameObject* Find(std::string_view nameOrPath);

  Transform* transform() const { return m_transform; }
  Scene* scene() const { return m_scene; }

  bool activeSelf() const { return m_activeSelf; }
  // Active itself and all its parents.
  bool activeInHierarchy() const { return m_activeInHierarchy; }
  // Activation and deactivation run Awake/OnEnable or OnDisable on the components of every
  // object of the subtree whose activeInHierarchy changes (parents first); deactivation ends the
  // routines of those objects.
  void SetActive(bool active);

  // Layer 0..31 (see engine/layer_mask.h); other values are refused with an error line.
  int layer() const { return m_layer; }
  void set_layer(int layer);

  // Adds a new T; its Awake and OnEnable run inside the call when this object is active in the
  // hierarchy. Null (error line) on a dead object or one being destroyed.
  template <class T>
  T* AddComponent() {
    Component* c = AddComponentOfType(ComponentType::Of<T>());
    return c ? static_cast<T*>(c) : nullptr;
  }
  // Adds a component of a class registered by name (engine/component_registry.h); null with an
  // error line for an unknown name.
  Component* AddComponent(std::string_view typeName);

  // The first component that is a T (subclasses count), in the order they were added (the
  // transform comes first).
  template <class T>
  T* GetComponent() const {
    for (Component* c : m_components)
      if (T* t = dynamic_cast<T*>(c); t && c->IsAlive()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (Component* c : m_components)
      if (T* t = dynamic_cast<T*>(c); t && c->IsAlive()) out.push_back(t);
    return out;
  }
  // This object and its descendants, depth first; only objects active in the hierarchy unless
  // `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    std::vector<Component*> found;
    CollectInTree(includeInactive, &Matches<T>, found, true);
    return found.empty() ? nullptr : dynamic_cast<T*>(found.front());
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<Component*> found;
    CollectInTree(includeInactive, &Matches<T>, found, false);
    std::vector<T*> out;
    out.reserve(found.size());
    for (Component* c : found) out.push_back(dynamic_cast<T*>(c));
    return out;
  }
  // This object, then its parents up to the root; only active objects unless `includeInactive`.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    Component* c = FindInParents(includeInactive, &Matches<T>);
    return c ? dynamic_cast<T*>(c) : nullptr;
  }
  // All live components, transform first.
  std::span<Component* const> components() const { return m_components; }

 private:
  friend class Engine;
  friend class Object;
  friend class Transform;
  friend class Component;

  explicit GameObject(std::string name);
  ~GameObject() override;

  template <class T>
  static bool Matches(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
  }
  Component* AddComponentOfType(const ComponentType& type);
  void CollectInTree(bool includeInactive, bool (*match)(const Component*),
                     std::vector<Component*>& out, bool firstOnly) const;
  Component* FindInParents(bool includeInactive, bool (*match)(const Component*)) const;

  Transform* m_transform = nullptr;
  std::vector<Component*> m_components;  // owned; the transform is the first
  Scene* m_scene = nullptr;
  int m_layer = 0;
  bool m_activeSelf = true;
  bool m_activeInHierarchy = false;
  bool m_destroying = false;
  bool m_constructing = false;  // a copy being made: no callbacks yet
};

// Component lookups forward to the game object.
template <class T>
T* Component::GetComponent() const {
  return m_gameObject->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return m_gameObject->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return m_gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return m_gameObject->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return m_gameObject->GetComponentInParent<T>(includeInactive);
}

}  // namespace engine
