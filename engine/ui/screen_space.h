// The UI's link to the screen: CanvasScaler (how a canvas scales with the screen: its reference
// resolution and whether it matches the screen's width or height) and RectTransformUtility (from
// world points to screen pixels and from screen pixels to a rectangle's local space, through a
// camera, or through none for an overlay canvas, where world units are pixels).
//
// Main thread only. Components belong to their game objects.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object_template.h"
#include "engine/ui/ui_components.h"

namespace engine {

class CanvasScaler : public Behaviour, public ITemplateData {
 public:
  Vector2 referenceResolution{800, 600};
  // 0 matches the screen's width, 1 its height, values between blend the two.
  float matchWidthOrHeight = 0;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;
};

struct RectTransformUtility {
  // The screen point of a world point (x and y of the camera's projection; the point itself
  // without a camera).
  static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 world);
  // The screen point in the local space of `rect` (on the plane of the rectangle), ignoring
  // rotation. False (and `local` untouched) without a rectangle.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screen,
                                                 const Camera* cam, Vector2& local);
};

}  // namespace engine
