// VoiceButtonEX: the extended press button (the voice-chat button): a selectable with an
// interactable state whose click event runs when a click reaches it while it is interactable;
// its label is the text at "image/Text" below it.
//
// Main thread only. Owned by its game object; the listeners belong to the click event.
#pragma once

#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class VoiceButtonEX : public engine::Selectable,
                      public engine::IPointerHandler,
                      public ui::IVoiceButton {
 public:
  engine::UIEvent<> onClick;

  bool interactable() const override { return Selectable::interactable; }
  void set_interactable(bool on) override { Selectable::interactable = on; }
  engine::UIEvent<>& clickEvent() override { return onClick; }
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
};

}  // namespace widgets
