// UICamera: marks the camera that renders the UI; when the component is created it stores its
// object's camera in the static uiCamera, which the UI components read (the notch fit, the
// entity positions).
//
// Main thread only. The component belongs to its game object; uiCamera is a checked handle that
// reads null once the camera is destroyed.
#pragma once

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/handle.h"

namespace ui {

class UICamera : public engine::MonoBehaviour {
 public:
  static inline engine::Handle<engine::Camera> uiCamera;

  void Awake() override { uiCamera = GetComponent<engine::Camera>(); }
};

}  // namespace ui
