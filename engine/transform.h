// Transform: every game object's placement node: parent and children, sibling order, and local
// position, rotation and scale (world values are composed from the parents).
//
// Main thread only. Made with its game object and destroyed with it; pointers are borrowed.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/matrix4x4.h"

namespace engine {

class Transform : public Component {
 public:
  Transform* parent() const { return m_parent; }
  // Moves this object under `parent` (or to the top of its scene for null), as the last child.
  // With `worldPositionStays` the world position, rotation and (approximately) scale are kept,
  // else the local values. Moving an object under itself or one of its descendants, or under a
  // dead object, is refused with an error line. The object joins the parent's scene and its
  // activeInHierarchy follows the new parent.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  void set_parent(Transform* parent) { SetParent(parent, true); }

  int childCount() const { return static_cast<int>(m_children.size()); }
  // Null (error line) for an index out of range.
  Transform* GetChild(int index) const;
  std::span<Transform* const> children() const { return m_children; }
  // A direct child by name, or a "a/b" path relative to this one; inactive children count.
  // Null when nothing matches (also for an empty path or an empty path segment).
  Transform* Find(std::string_view relativePath) const;
  // The top of this hierarchy (itself for a root).
  Transform* root() const;
  // Whether this is `other` or one of its descendants.
  bool IsChildOf(const Transform* other) const;

  // Index among the siblings (the scene's roots for a root object).
  int GetSiblingIndex() const;
  // Clamped to the siblings' range.
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  Vector3 localPosition() const { return m_localPosition; }
  void set_localPosition(Vector3 v) { m_localPosition = v; }
  Quaternion localRotation() const { return m_localRotation; }
  void set_localRotation(Quaternion q) { m_localRotation = q; }
  Vector3 localScale() const { return m_localScale; }
  void set_localScale(Vector3 v) { m_localScale = v; }

  Vector3 position() const;
  void set_position(Vector3 world);
  Quaternion rotation() const;
  void set_rotation(Quaternion world);
  // Component-wise product of the scales up to the root (rotation not taken into account).
  Vector3 lossyScale() const;

  // Point of this node's local space in world space.
  Vector3 TransformPoint(Vector3 local) const;
  // This node's local space to world space (the parents' placements composed), and back.
  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

  // Copies the local position, rotation and scale.
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  friend class Engine;
  friend class GameObject;

  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  Vector3 m_localPosition;
  Quaternion m_localRotation;
  Vector3 m_localScale = Vector3::one();
};

}  // namespace engine
