// The per-point hit test of a UI graphic: a graphic that implements it decides, for a screen
// point, whether the point hits it (and is consumed) or falls through to what lies beneath.
//
// Main thread only.
#pragma once

#include "engine/camera.h"
#include "engine/math.h"

namespace engine {

class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};

}  // namespace engine
