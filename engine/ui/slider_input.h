// The pointer handling of a slider: a press or a drag on the slider puts its value where the
// pointer is along the slider's rectangle (left = minValue, right = maxValue), through the camera
// of the slider's canvas (none for an overlay canvas); a release leaves the value as it is.
// Components that drive a slider from their own pointer events (PressAndDrag) call these.
//
// Main thread only. The slider is borrowed.
#pragma once

#include "engine/ui/ui_components.h"

namespace engine {

struct SliderInput {
  static void OnPointerDown(Slider* slider, const PointerEventData& data);
  static void OnDrag(Slider* slider, const PointerEventData& data);
  static void OnPointerUp(Slider* slider, const PointerEventData& data);
};

}  // namespace engine
