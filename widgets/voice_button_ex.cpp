#include "widgets/voice_button_ex.h"

namespace widgets {

void VoiceButtonEX::OnPointer(engine::PointerEvent kind, const engine::PointerEventData&) {
  if (kind == engine::PointerEvent::Click && IsInteractable()) onClick.Invoke();
}

}  // namespace widgets
