#include "widgets/lists/object_common.h"

#include "engine/object.h"

namespace widgets {

void ObjectCommon::SetObjActive(engine::GameObject* go, bool active) {
  if (Alive(go)) go->SetActive(active);
}

engine::Transform* ObjectCommon::GetTransChild(engine::Transform* t, const std::string& name,
                                               bool includeSelf) {
  if (!Alive(t) || name.empty()) return nullptr;
  if (includeSelf && t->gameObject()->name() == name) return t;
  return t->Find(name);
}

engine::GameObject* ObjectCommon::GetChild(engine::Transform* t, const std::string& name,
                                           bool includeSelf) {
  engine::Transform* child = GetTransChild(t, name, includeSelf);
  return child ? child->gameObject() : nullptr;
}

engine::Transform* ObjectCommon::Target(engine::Transform* t, const std::string& name) {
  if (!Alive(t)) return nullptr;
  return name.empty() ? t : GetTransChild(t, name, false);
}

engine::Component* ObjectCommon::GetChildComponent(engine::Transform* t,
                                                   const std::string& compType,
                                                   const std::string& name) {
  engine::Transform* at = Target(t, name);
  if (!at) return nullptr;
  for (engine::Component* c : at->gameObject()->components())
    if (c->componentType().name == compType) return c;
  return nullptr;
}

engine::GameObject* ObjectCommon::GetDirectChild(engine::GameObject* go, const std::string& name) {
  if (!Alive(go)) return nullptr;
  for (engine::Transform* child : go->transform()->children())
    if (child->gameObject()->name() == name) return child->gameObject();
  return nullptr;
}

void ObjectCommon::SetActive(engine::GameObject* go, bool active) {
  if (!Alive(go)) return;
  std::vector<engine::Transform*> children(go->transform()->children().begin(),
                                           go->transform()->children().end());
  for (engine::Transform* child : children)
    if (Alive(child)) SetActive(child->gameObject(), active);
  if (go->activeSelf() != active) go->SetActive(active);
}

void ObjectCommon::SetChildrenActive(engine::GameObject* go, bool active) {
  if (!Alive(go)) return;
  std::vector<engine::Transform*> children(go->transform()->children().begin(),
                                           go->transform()->children().end());
  for (engine::Transform* child : children)
    if (Alive(child)) SetActive(child->gameObject(), active);
}

bool ObjectCommon::SetObjAllChildLayer(engine::GameObject* go, int layer) {
  if (!Alive(go)) return false;
  go->set_layer(layer);
  for (engine::Transform* child : go->transform()->children())
    SetObjAllChildLayer(child->gameObject(), layer);
  return true;
}

void ObjectCommon::SetObjectAndChildrenLayer(engine::GameObject* go, int layer) {
  if (!Alive(go)) return;
  go->set_layer(layer);
  for (engine::Transform* child : go->transform()->children())
    if (Alive(child)) SetObjectAndChildrenLayer(child->gameObject(), layer);
}

void ObjectCommon::DestoryChildren(engine::GameObject* go) {
  if (!Alive(go)) return;
  std::vector<engine::GameObject*> remembered;
  for (engine::Transform* child : go->transform()->children()) {
    DestoryChildren(child->gameObject());
    remembered.push_back(child->gameObject());
  }
  for (engine::GameObject* child : remembered) child->transform()->SetParent(nullptr);
  for (engine::GameObject* child : remembered) {
    child->SetActive(false);
    engine::Object::Destroy(child);
  }
}

engine::GameObject* ObjectCommon::GetParentObject(engine::GameObject* go, const std::string& name) {
  if (!Alive(go)) return nullptr;
  for (engine::Transform* p = go->transform()->parent(); p; p = p->parent())
    if (p->gameObject()->name() == name) return p->gameObject();
  return nullptr;
}

engine::GameObject* ObjectCommon::CloneToParent(engine::GameObject* tmpl,
                                                engine::GameObject* parent) {
  if (!Alive(tmpl)) return nullptr;
  engine::GameObject* clone = engine::Object::Instantiate(tmpl);
  if (!clone) return nullptr;
  clone->SetActive(true);
  clone->transform()->SetParent(Alive(parent) ? parent->transform() : nullptr, true);
  clone->transform()->set_localScale(engine::Vector3::one());
  return clone;
}

}  // namespace widgets
