// The widget operations on texts (values, colours of the text and its effects, alignment,
// measured width, inline sprites, the emoji filter) and on input fields.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <utility>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "ui/panel_manager.h"
#include "ui/widget_components.h"

namespace ui {
namespace {

template <class T>
T* Widget(LuaBehaviour* t_lua, int compid) {
  return t_lua ? t_lua->GetBehaviour<T>(compid) : nullptr;
}

// A colour group of 0..1 floats; nothing when a component is negative.
std::optional<engine::Color32> ColorOf(float r, float g, float b, float a) {
  if (r < 0 || g < 0 || b < 0 || a < 0) return std::nullopt;
  auto byte = [](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  return engine::Color32{byte(r), byte(g), byte(b), byte(a)};
}

// One decoded character of UTF-8 text; malformed bytes count as one character each.
struct CodePoint {
  UChar32 cp;
  std::size_t begin;
  std::size_t end;
};

std::vector<CodePoint> Decode(const std::string& text) {
  std::vector<CodePoint> out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    int32_t begin = i;
    UChar32 cp = 0;
    U8_NEXT(bytes, i, length, cp);
    out.push_back({cp, static_cast<std::size_t>(begin), static_cast<std::size_t>(i)});
  }
  return out;
}

int Utf16Length(const std::string& text) {
  int units = 0;
  for (const CodePoint& c : Decode(text)) units += c.cp > 0xFFFF ? 2 : 1;
  return units;
}

// Which characters each pattern of the emoji filter removes, in its order: characters outside
// the basic plane (they are surrogate pairs in UTF-16) and encoded surrogate halves or other
// ill-formed bytes, private use, unassigned, dingbats.
using EmojiPattern = bool (*)(UChar32);
const EmojiPattern kEmojiPatterns[] = {
    [](UChar32 cp) { return cp < 0 || cp > 0xFFFF || u_charType(cp) == U_SURROGATE; },
    [](UChar32 cp) { return u_charType(cp) == U_PRIVATE_USE_CHAR; },
    [](UChar32 cp) { return cp >= 0 && u_charType(cp) == U_UNASSIGNED; },
    [](UChar32 cp) { return cp >= 0x2702 && cp <= 0x27B0; },
};

}  // namespace

// --- Texts --------------------------------------------------------------------------------------

void PanelManager::SetTextValue(LuaBehaviour* t_lua, int compid, const std::string& content) {
  if (auto* text = Widget<engine::Text>(t_lua, compid)) text->text = content;
}

void PanelManager::SetTextValueAutoSize(LuaBehaviour* t_lua, int compid,
                                        const std::string& content) {
  auto* text = Widget<engine::Text>(t_lua, compid);
  if (!text) return;
  std::string value;
  value.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\\' && i + 1 < content.size() && content[i + 1] == 'n') {
      value += '\n';
      ++i;
    } else {
      value += content[i];
    }
  }
  text->text = std::move(value);
  if (auto* fit = text->GetComponent<IAutoFitTextSize>()) fit->SetSize();
}

std::string PanelManager::GetTextValue(LuaBehaviour* t_lua, int compid) {
  auto* text = Widget<engine::Text>(t_lua, compid);
  return text ? text->text : std::string();
}

int PanelManager::GetTextLength(LuaBehaviour* t_lua, int compid) {
  auto* text = Widget<engine::Text>(t_lua, compid);
  return text ? Utf16Length(text->text) : 0;
}

void PanelManager::SetTextColor(LuaBehaviour* t_lua, int compid, float r, float g, float b, float a,
                                float outline_r, float outline_g, float outline_b, float outline_a,
                                float shadow_r, float shadow_g, float shadow_b, float shadow_a) {
  auto* text = Widget<engine::Text>(t_lua, compid);
  if (!text) return;
  if (auto color = ColorOf(r, g, b, a)) text->color = *color;
  if (auto color = ColorOf(outline_r, outline_g, outline_b, outline_a))
    if (auto* outline = text->GetComponent<engine::Outline>()) outline->effectColor = *color;
  if (auto color = ColorOf(shadow_r, shadow_g, shadow_b, shadow_a))
    for (engine::Shadow* shadow : text->GetComponents<engine::Shadow>())
      if (!dynamic_cast<engine::Outline*>(shadow)) shadow->effectColor = *color;
}

void PanelManager::SetTextAlignment(LuaBehaviour* t_lua, int compid, int type) {
  if (auto* text = Widget<engine::Text>(t_lua, compid)) text->alignment = type;
}

float PanelManager::GetTextPreferredWidth(LuaBehaviour* t_lua, int compid) {
  auto* text = Widget<engine::Text>(t_lua, compid);
  return text ? text->preferredWidth() : 0;
}

std::string PanelManager::FilterEmoji(const std::string& str) {
  std::string text = str;
  for (EmojiPattern removes : kEmojiPatterns) {
    std::string kept;
    kept.reserve(text.size());
    for (const CodePoint& c : Decode(text))
      if (!removes(c.cp)) kept.append(text, c.begin, c.end - c.begin);
    text = std::move(kept);
  }
  return text;
}

void PanelManager::ShowInlieSpriteText(const std::optional<std::string>& Str,
                                       engine::Text* t_text) {
  if (!t_text || !Str) return;
  if (!t_text->GetComponentInChildren<ISpriteGraphic>(true)) return;
  std::string source = *Str;
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!source.empty() && space(static_cast<unsigned char>(source.back()))) source.pop_back();
  std::size_t lead = 0;
  while (lead < source.size() && space(static_cast<unsigned char>(source[lead]))) ++lead;
  source.erase(0, lead);
  // "<#(.+?)>" with the dot matching line breaks too.
  static const std::regex tag("<#([\\s\\S]+?)>");
  std::string result;
  std::size_t last = 0;
  for (auto it = std::sregex_iterator(source.begin(), source.end(), tag);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    result.append(source, last, static_cast<std::size_t>(m.position(0)) - last);
    result += "<quad name=" + m[1].str() + " size=56 width=1 />";
    last = static_cast<std::size_t>(m.position(0) + m.length(0));
  }
  result.append(source, last, std::string::npos);
  t_text->text = std::move(result);
  t_text->gameObject()->SetActive(true);
  t_text->SetVerticesDirty();
}

// --- Input fields -------------------------------------------------------------------------------

void PanelManager::SetInputFieldValue(LuaBehaviour* t_lua, int compid, const std::string& content) {
  if (auto* input = Widget<engine::InputField>(t_lua, compid)) input->set_text(content);
}

void PanelManager::SetInputLimit(LuaBehaviour* t_lua, int compid, int len) {
  if (auto* input = Widget<engine::InputField>(t_lua, compid)) input->characterLimit = len;
}

void PanelManager::SetInputType(LuaBehaviour* t_lua, int compid, int itype) {
  if (auto* input = Widget<engine::InputField>(t_lua, compid))
    input->inputType = static_cast<engine::InputField::InputType>(itype);
}

void PanelManager::SelectInputAll(LuaBehaviour* t_lua, int compid) {
  auto* input = Widget<engine::InputField>(t_lua, compid);
  if (!input || input->text().empty() || !input->keyboard) return;
  // The whole text: a length one short of it would leave the last character unselected.
  input->keyboard->selectionStart = 0;
  input->keyboard->selectionLength = Utf16Length(input->text());
}

std::string PanelManager::GetInputFieldValue(LuaBehaviour* t_lua, int compid) {
  auto* input = Widget<engine::InputField>(t_lua, compid);
  return input ? input->text() : std::string();
}

bool PanelManager::OnValueChanged(LuaBehaviour* t_lua, int compid,
                                  std::function<void(std::string)> luaFun) {
  if (!t_lua) return false;
  t_lua->OnValueChanged(compid, std::move(luaFun));
  return true;
}

bool PanelManager::RemoveValueChanged(LuaBehaviour* t_lua, int compid) {
  if (!t_lua) return false;
  t_lua->RemoveOnValueChanged(compid);
  return true;
}

}  // namespace ui
