#include "engine/game_object.h"

#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/scene_manager.h"
#include "engine/transform.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(Kind::GameObject, std::move(name)) {
  m_transform = new Transform();
  m_transform->m_gameObject = this;
  m_transform->m_type = &ComponentType::Of<Transform>();
  m_components.reserve(2);
  m_components.push_back(m_transform);
}

GameObject::~GameObject() {
  for (Component* c : m_components) delete c;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  HOST_ASSERT_MAIN_THREAD("GameObject::Create");
  return Engine::Current().NewGameObject(std::move(name), parent);
}

void GameObject::SetActive(bool active) {
  HOST_ASSERT_MAIN_THREAD("GameObject::SetActive");
  if (!IsAlive() || m_destroying || m_activeSelf == active) return;
  m_activeSelf = active;
  Engine::Current().UpdateActivation(this);
}

void GameObject::set_layer(int layer) {
  if (layer < 0 || layer > 31) {
    Debug::LogError("A game object can only be in one layer, 0..31; " + std::to_string(layer) +
                    " refused for '" + name() + "'");
    return;
  }
  m_layer = layer;
}

Component* GameObject::AddComponentOfType(const ComponentType& type) {
  HOST_ASSERT_MAIN_THREAD("GameObject::AddComponent");
  if (!IsAlive() || m_destroying) {
    Debug::LogError("AddComponent<" + type.name + ">: the game object '" + name() +
                    "' is destroyed");
    return nullptr;
  }
  if (&type == &ComponentType::Of<Transform>()) {
    Debug::LogError("AddComponent: '" + name() + "' already has its transform");
    return nullptr;
  }
  return Engine::Current().AddComponent(this, type);
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const ComponentType* type = ComponentRegistry::Find(typeName);
  if (!type) {
    Debug::LogError("AddComponent on '" + name() + "': no component class is registered as '" +
                    std::string(typeName) + "'");
    return nullptr;
  }
  return AddComponentOfType(*type);
}

void GameObject::CollectInTree(bool includeInactive, bool (*match)(const Component*),
                               std::vector<Component*>& out, bool firstOnly) const {
  if (!IsAlive() || (!includeInactive && !m_activeInHierarchy)) return;
  for (Component* c : m_components) {
    if (c->IsAlive() && match(c)) {
      out.push_back(c);
      if (firstOnly) return;
    }
  }
  for (Transform* child : m_transform->m_children) {
    child->m_gameObject->CollectInTree(includeInactive, match, out, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

Component* GameObject::FindInParents(bool includeInactive, bool (*match)(const Component*)) const {
  for (const GameObject* g = this; g;
       g = g->m_transform->m_parent ? g->m_transform->m_parent->m_gameObject : nullptr) {
    if (!g->IsAlive() || (!includeInactive && !g->m_activeInHierarchy)) continue;
    for (Component* c : g->m_components)
      if (c->IsAlive() && match(c)) return c;
  }
  return nullptr;
}

namespace {

GameObject* FindByName(GameObject* g, std::string_view name) {
  if (!g->activeInHierarchy()) return nullptr;
  if (g->name() == name) return g;
  for (Transform* child : g->transform()->children())
    if (GameObject* found = FindByName(child->gameObject(), name)) return found;
  return nullptr;
}

}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
  Engine& e = Engine::Current();
  std::vector<GameObject*> roots;
  for (Scene* s : e.LiveScenes()) roots.insert(roots.end(), s->m_roots.begin(), s->m_roots.end());

  const std::size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    if (nameOrPath.empty()) return nullptr;
    for (GameObject* root : roots)
      if (GameObject* found = FindByName(root, nameOrPath)) return found;
    return nullptr;
  }
  // A path from a root; a leading '/' changes nothing.
  std::string_view path = nameOrPath;
  if (path.front() == '/') path.remove_prefix(1);
  if (path.empty() || path.back() == '/') return nullptr;
  const std::size_t cut = path.find('/');
  std::string_view first = path.substr(0, cut);
  std::string_view rest = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
  if (first.empty()) return nullptr;
  for (GameObject* root : roots) {
    if (root->name() != first) continue;
    GameObject* target = root;
    if (!rest.empty()) {
      Transform* t = root->transform()->Find(rest);
      target = t ? t->gameObject() : nullptr;
    }
    if (target && target->activeInHierarchy()) return target;
  }
  return nullptr;
}

}  // namespace engine
