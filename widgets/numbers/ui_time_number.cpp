#include "widgets/numbers/ui_time_number.h"

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/tween.h"
#include "engine/ui/ui_components.h"
#include "widgets/effects/material_effects.h"

namespace widgets {
namespace {

void ReadFloat(const nlohmann::json& d, const char* key, float& out) {
  if (auto it = d.find(key); it != d.end() && it->is_number()) out = it->get<float>();
}

void ReadColor(const nlohmann::json& d, const char* key, engine::Color& out) {
  auto it = d.find(key);
  if (it == d.end() || !it->is_array() || it->size() != 4) return;
  float* channels[] = {&out.r, &out.g, &out.b, &out.a};
  for (std::size_t i = 0; i < 4; ++i)
    if ((*it)[i].is_number()) *channels[i] = (*it)[i].get<float>();
}

engine::Color Lerp(const engine::Color& from, const engine::Color& to, float t) {
  return {from.r * (1 - t) + to.r * t, from.g * (1 - t) + to.g * t, from.b * (1 - t) + to.b * t,
          from.a * (1 - t) + to.a * t};
}

}  // namespace

void UITimeNumber::Awake() { FindText(); }

void UITimeNumber::FindText() {
  if (TimeGradient* gradient = mTimeGradient.get())
    m_Text = gradient->gameObject()->GetComponent<engine::Text>();
}

void UITimeNumber::DoChangeColor1() { Change(1, m_Duration_Change1); }

void UITimeNumber::DoChangeColor2() { Change(2, m_Duration_Change2); }

void UITimeNumber::Change(int which, float duration) {
  if (!m_Text) FindText();
  m_ChangeValue = which;
  tweenValue = 0;
  // The library's default ease; `tweenValue` is driven from 0 to 1.
  engine::Tweens::To(
      this,
      [this](float k) {
        tweenValue = k;
        Apply(tweenValue);
      },
      duration);
}

void UITimeNumber::Apply(float t) {
  TimeGradient* gradient = mTimeGradient.get();
  if (!gradient) return;
  const bool first = m_ChangeValue == 1;
  const engine::Color& topFrom = first ? m_Color_Change1_Top_From : m_Color_Change2_Top_From;
  const engine::Color& topTo = first ? m_Color_Change1_Top_To : m_Color_Change2_Top_To;
  const engine::Color& bottomFrom =
      first ? m_Color_Change1_Bottom_From : m_Color_Change2_Bottom_From;
  const engine::Color& bottomTo = first ? m_Color_Change1_Bottom_To : m_Color_Change2_Bottom_To;
  gradient->topColor = Lerp(topFrom, topTo, t).ToColor32();
  gradient->bottomColor = Lerp(bottomFrom, bottomTo, t).ToColor32();
  if (engine::Text* text = m_Text.get()) text->FontTextureChanged();
}

void UITimeNumber::ReadTemplateData(const nlohmann::json& data) {
  ReadFloat(data, "m_Duration_Change1", m_Duration_Change1);
  ReadColor(data, "m_Color_Change1_Top_From", m_Color_Change1_Top_From);
  ReadColor(data, "m_Color_Change1_Top_To", m_Color_Change1_Top_To);
  ReadColor(data, "m_Color_Change1_Bottom_From", m_Color_Change1_Bottom_From);
  ReadColor(data, "m_Color_Change1_Bottom_To", m_Color_Change1_Bottom_To);
  ReadFloat(data, "m_Duration_Change2", m_Duration_Change2);
  ReadColor(data, "m_Color_Change2_Top_From", m_Color_Change2_Top_From);
  ReadColor(data, "m_Color_Change2_Top_To", m_Color_Change2_Top_To);
  ReadColor(data, "m_Color_Change2_Bottom_From", m_Color_Change2_Bottom_From);
  ReadColor(data, "m_Color_Change2_Bottom_To", m_Color_Change2_Bottom_To);
}

void UITimeNumber::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UITimeNumber&>(source);
  mTimeGradient = map.Map(s.mTimeGradient);
  m_Duration_Change1 = s.m_Duration_Change1;
  m_Color_Change1_Top_From = s.m_Color_Change1_Top_From;
  m_Color_Change1_Top_To = s.m_Color_Change1_Top_To;
  m_Color_Change1_Bottom_From = s.m_Color_Change1_Bottom_From;
  m_Color_Change1_Bottom_To = s.m_Color_Change1_Bottom_To;
  m_Duration_Change2 = s.m_Duration_Change2;
  m_Color_Change2_Top_From = s.m_Color_Change2_Top_From;
  m_Color_Change2_Top_To = s.m_Color_Change2_Top_To;
  m_Color_Change2_Bottom_From = s.m_Color_Change2_Bottom_From;
  m_Color_Change2_Bottom_To = s.m_Color_Change2_Bottom_To;
  m_ChangeValue = s.m_ChangeValue;
}

}  // namespace widgets
