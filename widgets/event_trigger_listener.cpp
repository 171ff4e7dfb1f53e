#include "widgets/event_trigger_listener.h"

namespace widgets {

EventTriggerListener* EventTriggerListener::Get(engine::GameObject* go) {
  if (!go) return nullptr;
  if (auto* l = go->GetComponent<EventTriggerListener>()) return l;
  return go->AddComponent<EventTriggerListener>();
}

EventTriggerListener::Callbacks_t& EventTriggerListener::Callbacks(engine::PointerEvent kind) {
  using K = engine::PointerEvent;
  switch (kind) {
    case K::Down:
      return onDown;
    case K::Up:
      return onUp;
    case K::Enter:
      return onEnter;
    case K::Exit:
      return onExit;
    case K::Click:
      return onClick;
    case K::BeginDrag:
      return onBeginDrag;
    case K::Drag:
      return onDrag;
    case K::EndDrag:
      return onEndDrag;
    case K::Select:
      return onSelect;
  }
  return onClick;
}

void EventTriggerListener::OnPointer(engine::PointerEvent kind, const engine::PointerEventData&) {
  if (isActiveAndEnabled()) Callbacks(kind).Invoke(gameObject());
}

}  // namespace widgets
