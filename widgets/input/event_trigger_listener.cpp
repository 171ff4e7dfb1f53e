#include "widgets/input/event_trigger_listener.h"

namespace widgets {

EventTriggerListener* EventTriggerListener::Get(engine::GameObject* go) {
  if (!go || !go->IsAlive()) return nullptr;
  if (auto* l = go->GetComponent<EventTriggerListener>()) return l;
  return go->AddComponent<EventTriggerListener>();
}

EventTriggerListener* EventTriggerListener::Get(engine::Transform* transform) {
  return transform ? Get(transform->gameObject()) : nullptr;
}

EventTriggerListener::VoidDelegate& EventTriggerListener::Callbacks(engine::PointerEvent kind) {
  using K = engine::PointerEvent;
  switch (kind) {
    case K::Click:
      return onClick;
    case K::Down:
      return onDown;
    case K::Enter:
      return onEnter;
    case K::Exit:
      return onExit;
    case K::Up:
      return onUp;
    case K::Select:
      return onSelect;
    case K::UpdateSelected:
      return onUpdateSelect;
    case K::BeginDrag:
      return onBeginDrag;
    case K::Drag:
      return onDrag;
    case K::EndDrag:
      return onEndDrag;
  }
  return onClick;
}

void EventTriggerListener::OnPointer(engine::PointerEvent kind, const engine::PointerEventData&) {
  if (isActiveAndEnabled()) Callbacks(kind).Invoke(gameObject());
}

}  // namespace widgets
