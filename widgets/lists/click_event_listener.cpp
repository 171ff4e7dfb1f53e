#include "widgets/lists/click_event_listener.h"

#include "engine/game_object.h"

namespace widgets {

ClickEventListener* ClickEventListener::Get(engine::GameObject* go) {
  if (!go) return nullptr;
  if (auto* listener = go->GetComponent<ClickEventListener>()) return listener;
  return go->AddComponent<ClickEventListener>();
}

void ClickEventListener::OnPointer(engine::PointerEvent kind, const engine::PointerEventData&) {
  if (kind != engine::PointerEvent::Click || !m_clicked) return;
  // The handler may replace itself: call a copy.
  ClickHandler handler = m_clicked;
  handler(gameObject());
}

}  // namespace widgets
