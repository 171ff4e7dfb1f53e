#include "widgets/input/press_and_drag.h"

#include "engine/ui/slider_input.h"

namespace widgets {

namespace {

void Raise(const PressAndDrag::OnDragEventHandler& handler, const engine::PointerEventData& data) {
  if (PressAndDrag::OnDragEventHandler run = handler) run(data);
}

}  // namespace

void PressAndDrag::OnPointerDown(const engine::PointerEventData& eventData) {
  engine::SliderInput::OnPointerDown(slider.get(), eventData);
  Raise(mOnBeginDragHandler, eventData);
}

void PressAndDrag::OnDrag(const engine::PointerEventData& eventData) {
  engine::SliderInput::OnDrag(slider.get(), eventData);
  Raise(mOnDragHandler, eventData);
}

void PressAndDrag::OnPointerUp(const engine::PointerEventData& eventData) {
  engine::SliderInput::OnPointerUp(slider.get(), eventData);
  Raise(mOnEndDragHandler, eventData);
}

void PressAndDrag::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (!isActiveAndEnabled()) return;
  using K = engine::PointerEvent;
  if (kind == K::Down) OnPointerDown(data);
  if (kind == K::Drag) OnDrag(data);
  if (kind == K::Up) OnPointerUp(data);
}

}  // namespace widgets
