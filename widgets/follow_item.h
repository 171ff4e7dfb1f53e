// FollowItem: keeps a UI item (a health bar) over a world target, projected through the main
// camera and the UI camera with a world offset. Clear stops following.
//
// Main thread only. Owned by its game object; the target and the cameras are borrowed.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/transform.h"
#include "ui/widget_components.h"

namespace widgets {

class FollowItem : public engine::MonoBehaviour, public ui::IFollowItem {
 public:
  engine::Handle<engine::Transform> target;
  engine::Handle<engine::Component> worldCamera;
  engine::Handle<engine::Component> uiCamera;
  engine::Handle<engine::Transform> rect;
  engine::Vector3 worldOffset{0, 0, 0};

  // Has no effect.
  void SetHpBarFollowItem(int) override {}
  // Forgets the target, the cameras and the rect, and resets the world offset.
  void Clear() override;
};

}  // namespace widgets
