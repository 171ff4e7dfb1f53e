// PressAndDrag: a press anywhere on its object moves `slider` as if the slider itself had been
// pressed: pointer down, drag and pointer up go to the slider's own handling first, then to
// mOnBeginDragHandler, mOnDragHandler and mOnEndDragHandler with the raw pointer event (handlers
// not set are skipped).
//
// Main thread only. Owned by its game object; the slider is borrowed.
#pragma once

#include <functional>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class PressAndDrag : public engine::MonoBehaviour, public engine::IPointerHandler {
 public:
  // PressAndDrag.OnDragEventHandler.
  using OnDragEventHandler = std::function<void(const engine::PointerEventData&)>;
  engine::Handle<engine::Slider> slider;
  OnDragEventHandler mOnBeginDragHandler, mOnDragHandler, mOnEndDragHandler;

  void OnPointerDown(const engine::PointerEventData& eventData);
  void OnDrag(const engine::PointerEventData& eventData);
  void OnPointerUp(const engine::PointerEventData& eventData);

  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
};

}  // namespace widgets
