// The corners of a rectangle transform in world space, as the engine gives them: bottom-left,
// top-left, top-right, bottom-right (its local rectangle through its transform).
//
// Main thread only.
#pragma once

#include <array>

#include "engine/math.h"
#include "engine/ui/ui_components.h"

namespace engine {

inline std::array<Vector3, 4> GetWorldCorners(const RectTransform& r) {
  const Vector2 size = r.size();
  const float x0 = -r.pivot.x * size.x, y0 = -r.pivot.y * size.y;
  const float x1 = x0 + size.x, y1 = y0 + size.y;
  return {r.TransformPoint({x0, y0, 0}), r.TransformPoint({x0, y1, 0}),
          r.TransformPoint({x1, y1, 0}), r.TransformPoint({x1, y0, 0})};
}

}  // namespace engine
