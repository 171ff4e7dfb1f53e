// EventTriggerListener: the pointer-event listener of a UI object. Its callback lists (onDown,
// onUp, onEnter, onExit, onClick, onBeginDrag, onDrag, onEndDrag, onSelect) are called with the
// object when that pointer event reaches it, while the listener is active and enabled. Get
// adds one to an object that has none.
//
// Main thread only. Owned by its game object; the callbacks belong to the lists.
#pragma once

#include "engine/game_object.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class EventTriggerListener : public engine::Behaviour,
                             public engine::IPointerHandler,
                             public ui::IEventTriggerListener {
 public:
  using Callbacks_t = engine::UIEvent<engine::GameObject*>;
  Callbacks_t onDown, onUp, onEnter, onExit, onClick, onBeginDrag, onDrag, onEndDrag, onSelect;

  static EventTriggerListener* Get(engine::GameObject* go);

  Callbacks_t& Callbacks(engine::PointerEvent kind) override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
};

}  // namespace widgets
