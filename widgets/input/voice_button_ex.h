// VoiceButtonEX: a press button that carries a voice name. A press (a primary-button click, or a
// submit from keyboard or pad) of the active, interactable button writes "Player Voice " and the
// voice name to the log and invokes the click event; a submit also flashes the pressed state for
// the colour transition's fade time (unscaled) and then returns to the current state. The label
// is the text on the child named "Text", else the text on the first child.
//
// Main thread only. Owned by its game object; the listeners belong to the click event.
#pragma once

#include <optional>
#include <string>

#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class VoiceButtonEX : public engine::Selectable,
                      public engine::IPointerHandler,
                      public ui::IVoiceButton {
 public:
  enum class SelectionState {
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Selected = 3,
    Disabled = 4
  };

  std::string m_VoiceName;
  engine::UIEvent<> m_OnClick;
  // The colour transition's fade time in seconds.
  float fadeDuration = 0.1f;

  engine::UIEvent<>& onClick() { return m_OnClick; }
  // Cleared when the component is disabled and never set, so both read false.
  bool isDown() const { return m_isPointerDown; }
  bool isEnter() const { return m_isPointerInside; }

  // The label's text, or none without a label.
  std::optional<std::string> text() const;
  void set_text(const std::string& value);

  // The state shown now (a submit's flash shows Pressed).
  SelectionState currentSelectionState() const;

  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
  // A submit from keyboard or pad.
  void OnSubmit();
  void Update() override;
  void OnDisable() override;

  bool interactable() const override { return Selectable::interactable; }
  void set_interactable(bool on) override { Selectable::interactable = on; }
  engine::UIEvent<>& clickEvent() override { return m_OnClick; }

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  void Press();
  engine::Text* Label() const;

  bool m_isPointerDown = false;
  bool m_isPointerInside = false;
  // Unscaled seconds left of a submit's pressed flash; negative when none runs.
  double m_flashLeft = -1;
};

}  // namespace widgets
