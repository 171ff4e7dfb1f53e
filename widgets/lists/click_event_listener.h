// ClickEventListener: the recycling list package's click relay. Put on an item's object (Get adds
// it when missing), it hands each pointer click on that object to the handler, with the object.
//
// Main thread only; the component belongs to its game object.
#pragma once

#include <functional>

#include "engine/component.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class ClickEventListener : public engine::MonoBehaviour, public engine::IPointerHandler {
 public:
  using ClickHandler = std::function<void(engine::GameObject*)>;

  // The object's listener, added when it has none.
  static ClickEventListener* Get(engine::GameObject* go);
  // Replaces the handler (null for none).
  void SetClickEventHandler(ClickHandler handler) { m_clicked = std::move(handler); }
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;

 private:
  ClickHandler m_clicked;
};

}  // namespace widgets
