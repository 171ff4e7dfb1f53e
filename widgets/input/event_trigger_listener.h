// EventTriggerListener: the pointer-event listener of a UI object, through which the panel
// manager and the guide mask bind callbacks to its pointer events. Each of its ten callback
// fields (onClick, onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect, onBeginDrag, onDrag,
// onEndDrag) is called with the listener's own object when that event reaches it; the entries of
// the event trigger it derives from are not run. `param` is the callers' free slot. Get finds the
// object's listener or adds one.
//
// Main thread only. Owned by its game object; the callbacks belong to the fields.
#pragma once

#include <any>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class EventTriggerListener : public engine::EventTrigger, public ui::IEventTriggerListener {
 public:
  // EventTriggerListener.VoidDelegate: takes the object on which the event happened.
  using VoidDelegate = engine::UIEvent<engine::GameObject*>;
  VoidDelegate onClick, onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect, onBeginDrag,
      onDrag, onEndDrag;
  // A free slot for callers; never read here.
  std::any param;

  // The listener on the object (or on the transform's object), added when there is none; null
  // for none.
  static EventTriggerListener* Get(engine::GameObject* go);
  static EventTriggerListener* Get(engine::Transform* transform);

  VoidDelegate& Callbacks(engine::PointerEvent kind) override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
};

}  // namespace widgets
