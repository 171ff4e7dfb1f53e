// ObjectCommon: small operations on scene objects and their transforms: finding a child by name
// or path, getting a component of a child (by type or by type name), getting or adding a
// component, setting the active state or the render layer of a whole sub-tree, destroying all
// children, and cloning under a parent. It holds no state.
//
// "Missing" below means absent (null) or already destroyed; a missing argument never raises an
// error, it gives the stated empty result.
//
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"

namespace widgets {

class ObjectCommon {
 public:
  // Sets the object's own active state.
  static void SetObjActive(engine::GameObject* go, bool active);
  // None for a missing transform or an empty name. With includeSelf, the transform itself when
  // its object has the name; otherwise the direct child of that name, or the end of a path of
  // child names separated by "/".
  static engine::Transform* GetTransChild(engine::Transform* t, const std::string& name,
                                          bool includeSelf);
  static engine::GameObject* GetChild(engine::Transform* t, const std::string& name,
                                      bool includeSelf);
  // The component whose type has the name compType on the child at `name` (not searching the
  // transform itself), or with an empty name on the transform itself.
  static engine::Component* GetChildComponent(engine::Transform* t, const std::string& compType,
                                              const std::string& name);
  template <class T>
  static T* GetChildComponent(engine::Transform* t, const std::string& name) {
    engine::Transform* at = Target(t, name);
    return at ? at->GetComponent<T>() : nullptr;
  }
  template <class T>
  static std::optional<std::vector<T*>> GetComponents(engine::Transform* t,
                                                      const std::string& name) {
    engine::Transform* at = Target(t, name);
    if (!at) return std::nullopt;
    return at->gameObject()->GetComponents<T>();
  }
  // The component T of the child at `name` (not the object itself), added when it has none.
  template <class T>
  static T* AddChildComponent(engine::GameObject* go, const std::string& name) {
    if (!Alive(go) || name.empty()) return nullptr;
    engine::Transform* child = go->transform()->Find(name);
    return child ? GetComponentAddIfNotExist<T>(child->gameObject()) : nullptr;
  }
  template <class T>
  static T* GetComponentAddIfNotExist(engine::GameObject* go) {
    if (!Alive(go)) return nullptr;
    if (T* c = go->GetComponent<T>()) return c;
    return go->AddComponent<T>();
  }
  // The first direct child with the name.
  static engine::GameObject* GetDirectChild(engine::GameObject* go, const std::string& name);
  // Depth first: every direct child gets SetActive, then the object itself is set, only when
  // its own state differs.
  static void SetActive(engine::GameObject* go, bool active);
  // SetActive on every direct child; the object itself is not touched.
  static void SetChildrenActive(engine::GameObject* go, bool active);
  // The object and every transform below it, inactive ones included, get the layer.
  static bool SetObjAllChildLayer(engine::GameObject* go, int layer);
  // The object gets the layer, then each direct child recursively.
  static void SetObjectAndChildrenLayer(engine::GameObject* go, int layer);
  // The children (their own children first) are detached at once and destroyed at the end of
  // the frame.
  static void DestoryChildren(engine::GameObject* go);
  // The nearest ancestor (from the parent up) with the name.
  static engine::GameObject* GetParentObject(engine::GameObject* go, const std::string& name);
  // A clone of the template, active, under the parent with its world placement kept and its
  // local scale 1.
  static engine::GameObject* CloneToParent(engine::GameObject* tmpl, engine::GameObject* parent);
  template <class T>
  static T* CloneToParent(T* tmpl, engine::GameObject* parent) {
    if (!tmpl) return nullptr;
    engine::GameObject* clone = CloneToParent(tmpl->gameObject(), parent);
    return clone ? clone->GetComponent<T>() : nullptr;
  }

 private:
  static bool Alive(const engine::Object* o) { return o && o->IsAlive(); }
  // The transform itself for an empty name, else the child at the name (none when missing).
  static engine::Transform* Target(engine::Transform* t, const std::string& name);
};

}  // namespace widgets
