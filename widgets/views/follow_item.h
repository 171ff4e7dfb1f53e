// FollowItem: keeps a UI element over a world target each frame: the screen point of the
// target's world position plus m_worldOffset, as m_worldCamera sees it, is taken into the local
// space of m_rectTransform as m_uiCamera sees it, and becomes the element's local position.
// Without a target or a rectangle the element stays where it is.
//
// Main thread only. Owned by its game object; the target, the rectangle and the cameras are
// borrowed (handles: one destroyed stops the follow).
#pragma once

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class FollowItem : public engine::MonoBehaviour, public ui::IFollowItem {
 public:
  engine::Handle<engine::Transform> m_target;
  engine::Vector3 m_worldOffset{0, 0, 0};
  engine::Handle<engine::RectTransform> m_rectTransform;
  engine::Handle<engine::Camera> m_worldCamera;
  engine::Handle<engine::Camera> m_uiCamera;
  engine::Vector2 m_canvasPos;

  void SetFollowTarget(engine::Transform* target, engine::Vector3 worldOffset,
                       engine::RectTransform* rectTrans, engine::Camera* uiCamera,
                       engine::Camera* worldCamera);
  // Has no effect here.
  void SetHpBarFollowItem(int index) override {}
  virtual void RefreshPosition();
  // Forgets the rectangle, both cameras and the target, and zeroes the offset.
  void Clear() override;

  void Update() override { RefreshPosition(); }
};

}  // namespace widgets
