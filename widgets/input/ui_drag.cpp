#include "widgets/input/ui_drag.h"

namespace widgets {

void UIDrag::Raise(const Action& action, const engine::PointerEventData& data) {
  // A copy: the action may replace itself while it runs.
  if (Action run = action) run(data.position.x, data.position.y);
}

void UIDrag::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (!isActiveAndEnabled()) return;
  using K = engine::PointerEvent;
  if (kind == K::BeginDrag) OnBeginDrag(data);
  if (kind == K::Drag) OnDrag(data);
  if (kind == K::EndDrag) OnEndDrag(data);
}

}  // namespace widgets
