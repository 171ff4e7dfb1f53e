#include "engine/transform.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/scene_manager.h"

namespace engine {
namespace {

Vector3 SafeInverseScale(Vector3 s) {
  auto inv = [](float v) { return v == 0 ? 0.0f : 1.0f / v; };
  return {inv(s.x), inv(s.y), inv(s.z)};
}

}  // namespace

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Debug::LogError("Transform child out of bounds: " + std::to_string(index) + " of " +
                    std::to_string(childCount()) + " on '" + name() + "'");
    return nullptr;
  }
  return m_children[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view relativePath) const {
  if (relativePath.empty()) return nullptr;
  const Transform* node = this;
  while (true) {
    const std::size_t cut = relativePath.find('/');
    std::string_view segment = relativePath.substr(0, cut);
    if (segment.empty()) return nullptr;
    const Transform* next = nullptr;
    for (Transform* child : node->m_children) {
      if (child->IsAlive() && child->name() == segment) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    node = next;
    if (cut == std::string_view::npos) return const_cast<Transform*>(node);
    relativePath.remove_prefix(cut + 1);
  }
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->m_parent) t = t->m_parent;
  return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->m_parent)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  GameObject* go = m_gameObject;
  if (!IsAlive() || go->m_destroying) {
    Debug::LogError("SetParent: '" + name() + "' is destroyed");
    return;
  }
  if (parent == m_parent) return;
  if (parent) {
    if (!parent->IsAlive() || parent->m_gameObject->m_destroying) {
      Debug::LogError("SetParent: the new parent of '" + name() + "' is destroyed");
      return;
    }
    if (parent->IsChildOf(this)) {
      Debug::LogError("SetParent: '" + name() +
                      "' cannot be moved under itself or one of its descendants");
      return;
    }
  }
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  const Vector3 worldScale = lossyScale();

  Engine& e = Engine::Current();
  Scene* oldScene = go->m_scene;
  const bool wasBuilding = oldScene && oldScene->m_building;
  e.DetachFromParentOrScene(go);
  Scene* newScene;
  if (parent) {
    m_parent = parent;
    parent->m_children.push_back(this);
    newScene = parent->m_gameObject->m_scene;
  } else {
    newScene = oldScene ? oldScene : e.m_activeScene;
    e.AttachRoot(go, newScene);
  }
  if (newScene != oldScene) e.SetSceneOfTree(go, newScene);
  if (worldPositionStays) {
    set_position(worldPosition);
    set_rotation(worldRotation);
    m_localScale =
        parent ? Vector3::Scale(worldScale, SafeInverseScale(parent->lossyScale())) : worldScale;
  }
  e.UpdateActivation(go);
  if (wasBuilding && !(newScene && newScene->m_building)) e.ActivateTree(go);
}

int Transform::GetSiblingIndex() const {
  if (m_parent) {
    auto it = std::find(m_parent->m_children.begin(), m_parent->m_children.end(), this);
    return static_cast<int>(it - m_parent->m_children.begin());
  }
  const Scene* scene = m_gameObject->scene();
  if (!scene) return 0;
  const auto& roots = scene->GetRootGameObjects();
  auto it = std::find(roots.begin(), roots.end(), m_gameObject);
  return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
}

namespace {
template <class T>
void MoveTo(std::vector<T*>& v, T* item, int index) {
  auto it = std::find(v.begin(), v.end(), item);
  if (it == v.end()) return;
  v.erase(it);
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
  if (m_parent) {
    MoveTo(m_parent->m_children, this, index);
  } else if (Scene* scene = m_gameObject->m_scene) {
    MoveTo(scene->m_roots, m_gameObject, index);
  }
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(m_parent ? m_parent->childCount()
                           : (m_gameObject->m_scene ? m_gameObject->m_scene->rootCount() : 0));
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = m_localPosition + m_localRotation * Vector3::Scale(m_localScale, local);
  return m_parent ? m_parent->TransformPoint(p) : p;
}

Matrix4x4 Transform::localToWorldMatrix() const {
  const Matrix4x4 local = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
  return m_parent ? m_parent->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
  return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::set_position(Vector3 world) {
  if (!m_parent) {
    m_localPosition = world;
    return;
  }
  // Undo the parents' placements, root first.
  std::vector<const Transform*> chain;
  for (const Transform* t = m_parent; t; t = t->m_parent) chain.push_back(t);
  Vector3 p = world;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Transform* t = *it;
    p = Vector3::Scale(SafeInverseScale(t->m_localScale),
                       Quaternion::Inverse(t->m_localRotation) * (p - t->m_localPosition));
  }
  m_localPosition = p;
}

Quaternion Transform::rotation() const {
  return m_parent ? m_parent->rotation() * m_localRotation : m_localRotation;
}

void Transform::set_rotation(Quaternion world) {
  m_localRotation = m_parent ? Quaternion::Inverse(m_parent->rotation()) * world : world;
}

Vector3 Transform::lossyScale() const {
  return m_parent ? Vector3::Scale(m_parent->lossyScale(), m_localScale) : m_localScale;
}

void Transform::CopyFrom(const Component& source, CloneMap&) {
  const auto& t = static_cast<const Transform&>(source);
  m_localPosition = t.m_localPosition;
  m_localRotation = t.m_localRotation;
  m_localScale = t.m_localScale;
}

}  // namespace engine
