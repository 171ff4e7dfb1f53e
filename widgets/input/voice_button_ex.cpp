#include "widgets/input/voice_button_ex.h"

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace widgets {

engine::Text* VoiceButtonEX::Label() const {
  if (engine::Transform* named = transform()->Find("Text"))
    if (auto* label = named->GetComponent<engine::Text>()) return label;
  if (transform()->childCount() == 0) return nullptr;
  return transform()->GetChild(0)->GetComponent<engine::Text>();
}

std::optional<std::string> VoiceButtonEX::text() const {
  if (engine::Text* label = Label()) return label->text;
  return std::nullopt;
}

void VoiceButtonEX::set_text(const std::string& value) {
  if (engine::Text* label = Label()) label->text = value;
}

VoiceButtonEX::SelectionState VoiceButtonEX::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (m_flashLeft >= 0) return SelectionState::Pressed;
  return SelectionState::Normal;
}

void VoiceButtonEX::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  engine::Debug::Log("Player Voice " + m_VoiceName);
  m_OnClick.Invoke();
}

void VoiceButtonEX::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (kind != engine::PointerEvent::Click) return;
  if (data.button != engine::PointerEventData::InputButton::Left) return;
  Press();
}

void VoiceButtonEX::OnSubmit() {
  Press();
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  m_flashLeft = fadeDuration;
}

void VoiceButtonEX::Update() {
  if (m_flashLeft < 0) return;
  m_flashLeft -= engine::Time::unscaledDeltaTime();
  if (m_flashLeft <= 0) m_flashLeft = -1;
}

void VoiceButtonEX::OnDisable() {
  m_isPointerDown = false;
  m_isPointerInside = false;
}

void VoiceButtonEX::ReadTemplateData(const nlohmann::json& d) {
  Selectable::ReadTemplateData(d);
  if (auto it = d.find("m_VoiceName"); it != d.end() && it->is_string())
    m_VoiceName = it->get<std::string>();
}

void VoiceButtonEX::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  Selectable::CopyFrom(source, map);
  const auto& s = static_cast<const VoiceButtonEX&>(source);
  m_VoiceName = s.m_VoiceName;
  fadeDuration = s.fadeDuration;
}

}  // namespace widgets
