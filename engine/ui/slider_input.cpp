#include "engine/ui/slider_input.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/ui/screen_space.h"

namespace engine {

namespace {

const Camera* CanvasCamera(const Component* c) {
  const Canvas* canvas = c->GetComponentInParent<Canvas>(true);
  if (!canvas || canvas->worldCamera.empty()) return nullptr;
  GameObject* go = GameObject::Find(canvas->worldCamera);
  return go ? go->GetComponent<Camera>() : nullptr;
}

void MoveTo(Slider* slider, const PointerEventData& data) {
  if (!slider || !slider->IsInteractable()) return;
  auto* rect = slider->GetComponent<RectTransform>();
  if (!rect) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, data.position,
                                                                CanvasCamera(slider), local))
    return;
  const float width = rect->width();
  if (width <= 0) return;
  const float k = std::clamp((local.x + rect->pivot.x * width) / width, 0.0f, 1.0f);
  slider->set_value(slider->minValue + (slider->maxValue - slider->minValue) * k);
}

}  // namespace

void SliderInput::OnPointerDown(Slider* slider, const PointerEventData& data) {
  MoveTo(slider, data);
}

void SliderInput::OnDrag(Slider* slider, const PointerEventData& data) { MoveTo(slider, data); }

void SliderInput::OnPointerUp(Slider*, const PointerEventData&) {}

}  // namespace engine
