// ComponentPool<T>: recycles scene objects that carry a component T. Returned objects are
// stripped of their components, parked inactive under the pool root ("<name>_Pool", kept across
// scene loads) and handed out again, one frame later, with a fresh T; when none is free a clone of
// the pool's hidden template ("<name>_t") is handed out.
//
// Main thread only. The engine owns every scene object; the pool keeps checked handles, so an
// object destroyed elsewhere simply drops out. Components handed out are borrowed.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "foundation/type_name.h"

namespace foundation {

template <class T>
class ComponentPool {
 public:
  ComponentPool() = default;

  // The name of the root, the template and every handed-out object; T's class name (without
  // namespace) unless set.
  const std::string& templeteName() {
    if (m_TempleteName.empty()) m_TempleteName = std::string(ShortTypeName<T>());
    return m_TempleteName;
  }
  void set_templeteName(std::string name) { m_TempleteName = std::move(name); }

  // The root's node, made on first need at the top of the hierarchy and kept across scene loads.
  engine::Transform* rootTran() {
    if (engine::Transform* root = mRootTran.get()) return root;
    engine::GameObject* go = engine::GameObject::Create(templeteName() + "_Pool");
    if (!go) return nullptr;
    engine::Object::DontDestroyOnLoad(go);
    mRootTran = go->transform();
    return go->transform();
  }

  // The template component on a hidden, inactive object under the root, made on first need.
  T* templete() {
    if (T* t = m_Templete.get()) return t;
    engine::Transform* root = rootTran();
    if (!root) return nullptr;
    engine::GameObject* go = engine::GameObject::Create(templeteName() + "_t");
    if (!go) return nullptr;
    T* t = go->AddComponent<T>();
    engine::Transform* node = go->transform();
    node->set_localPosition(engine::Vector3{0, 0, 0});
    node->set_localRotation(engine::Quaternion::Euler(0, 0, 0));
    node->set_localScale(engine::Vector3{1, 1, 1});
    node->SetParent(root, false);
    go->SetActive(false);
    m_Templete = t;
    return t;
  }

  // A free object with a new T (inactive, under the root; the caller activates and places it),
  // else a clone of the template renamed to the template name; null when no template can be had
  // or the clone lacks T.
  T* GetComponentItem() {
    while (!mMonoList.empty()) {
      engine::GameObject* go = mMonoList.back().get();
      mMonoList.pop_back();
      if (go) return go->AddComponent<T>();
    }
    T* t = templete();
    if (!t) return nullptr;
    engine::GameObject* clone = engine::Object::Instantiate(t->gameObject());
    if (!clone) return nullptr;
    T* item = clone->GetComponent<T>();
    clone->set_name(templeteName());
    return item;
  }

  // Takes an object back: its components (but its node) are destroyed at the end of the frame,
  // it is deactivated, renamed, parked under the root with a reset placement and listed as
  // pending once.
  void AddToCache(T* instance) {
    if (instance == nullptr || !instance->IsAlive()) return;
    engine::Transform* root = rootTran();
    if (!root) return;
    engine::GameObject* go = instance->gameObject();
    m_Components = go->template GetComponents<engine::Component>();
    for (auto it = m_Components.rbegin(); it != m_Components.rend(); ++it) {
      if (dynamic_cast<engine::Transform*>(*it) == nullptr) engine::Object::Destroy(*it);
    }
    m_Components.clear();
    go->SetActive(false);
    go->set_name(templeteName());
    engine::Transform* node = go->transform();
    node->SetParent(root, false);
    node->set_localRotation(engine::Quaternion::Euler(0, 0, 0));
    node->set_localPosition(engine::Vector3{0, 0, 0});
    node->set_localScale(engine::Vector3{1, 1, 1});
    if (!Listed(mMonoList, go) && !Listed(mCacheList, go)) mCacheList.emplace_back(go);
  }

  // Pending objects that still exist become free, in order. The owner calls it once per frame.
  void Update() {
    for (auto& h : mCacheList)
      if (h.get()) mMonoList.push_back(h);
    mCacheList.clear();
  }

  // Destroys the root with the template and every parked object; a new root and template are
  // made on the next use.
  void Clear() {
    if (engine::Transform* root = mRootTran.get()) engine::Object::Destroy(root->gameObject());
    mRootTran = nullptr;
    m_Templete = nullptr;
    mMonoList.clear();
  }

  int FreeCount() const { return static_cast<int>(mMonoList.size()); }
  int PendingCount() const { return static_cast<int>(mCacheList.size()); }

 private:
  using Objects = std::vector<engine::Handle<engine::GameObject>>;
  static bool Listed(const Objects& list, const engine::GameObject* go) {
    return std::any_of(list.begin(), list.end(), [go](const auto& h) { return h.get() == go; });
  }

  engine::Handle<engine::Transform> mRootTran;
  engine::Handle<T> m_Templete;
  std::string m_TempleteName;
  Objects mMonoList;   // free, ready to be handed out
  Objects mCacheList;  // returned since the last Update
  std::vector<engine::Component*> m_Components;
};

}  // namespace foundation
