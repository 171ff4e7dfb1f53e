#include "engine/ui/ui_components.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/tween_animation.h"
#include "engine/ui/ui_renderer.h"

namespace engine {
namespace {

void ReadFloat(const nlohmann::json& d, const char* key, float& out) {
  if (auto it = d.find(key); it != d.end() && it->is_number()) out = it->get<float>();
}
void ReadInt(const nlohmann::json& d, const char* key, int& out) {
  if (auto it = d.find(key); it != d.end() && it->is_number_integer()) out = it->get<int>();
}
void ReadBool(const nlohmann::json& d, const char* key, bool& out) {
  if (auto it = d.find(key); it != d.end() && it->is_boolean()) out = it->get<bool>();
}
void ReadString(const nlohmann::json& d, const char* key, std::string& out) {
  if (auto it = d.find(key); it != d.end() && it->is_string()) out = it->get<std::string>();
}
void ReadVector2(const nlohmann::json& d, const char* key, Vector2& out) {
  auto it = d.find(key);
  if (it == d.end() || !it->is_array() || it->size() != 2) return;
  if (!(*it)[0].is_number() || !(*it)[1].is_number()) return;
  out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
}
void ReadColor(const nlohmann::json& d, const char* key, Color32& out) {
  auto it = d.find(key);
  if (it == d.end() || !it->is_array() || it->size() != 4) return;
  std::uint8_t c[4];
  for (int i = 0; i < 4; ++i) {
    if (!(*it)[i].is_number_integer()) return;
    c[i] = static_cast<std::uint8_t>(std::clamp((*it)[i].get<int>(), 0, 255));
  }
  out = {c[0], c[1], c[2], c[3]};
}

// Length of the prefix of `text` holding at most `limit` UTF-8 characters.
std::size_t Utf8Prefix(const std::string& text, int limit) {
  std::size_t i = 0;
  for (int n = 0; i < text.size() && n < limit; ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

}  // namespace

// --- RectTransform ------------------------------------------------------------------------------

void RectTransform::set_offsetMin(Vector2 v) {
  Vector2 max = offsetMax();
  sizeDelta = max - v;
  anchoredPosition = {v.x + sizeDelta.x * pivot.x, v.y + sizeDelta.y * pivot.y};
}

void RectTransform::set_offsetMax(Vector2 v) {
  Vector2 min = offsetMin();
  sizeDelta = v - min;
  anchoredPosition = {min.x + sizeDelta.x * pivot.x, min.y + sizeDelta.y * pivot.y};
}

RectTransform* RectTransform::OfDerivedKind(const Transform* t) {
  return const_cast<RectTransform*>(dynamic_cast<const RectTransform*>(t));
}

// The anchors apart: the parent's size counts.
Vector2 RectTransform::StretchedSize() const {
  Vector2 parentSize;
  for (Transform* p = transform()->parent(); p; p = p->parent()) {
    if (auto* rect = RectTransform::Of(p)) {
      parentSize = rect->size();
      break;
    }
  }
  return {parentSize.x * (anchorMax.x - anchorMin.x) + sizeDelta.x,
          parentSize.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

void RectTransform::ReadTemplateData(const nlohmann::json& d) {
  ReadVector2(d, "anchorMin", anchorMin);
  ReadVector2(d, "anchorMax", anchorMax);
  ReadVector2(d, "pivot", pivot);
  ReadVector2(d, "sizeDelta", sizeDelta);
  ReadVector2(d, "anchoredPosition", anchoredPosition);
}

void RectTransform::CopyFrom(const Component& source, CloneMap& map) {
  Transform::CopyFrom(source, map);
  const auto& s = static_cast<const RectTransform&>(source);
  anchorMin = s.anchorMin;
  anchorMax = s.anchorMax;
  pivot = s.pivot;
  sizeDelta = s.sizeDelta;
  anchoredPosition = s.anchoredPosition;
}

// --- Canvas, CanvasGroup ------------------------------------------------------------------------

void Canvas::ReadTemplateData(const nlohmann::json& d) {
  ReadInt(d, "sortingOrder", sortingOrder);
  ReadBool(d, "overrideSorting", overrideSorting);
  ReadString(d, "worldCamera", worldCamera);
}

void Canvas::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const Canvas&>(source);
  sortingOrder = s.sortingOrder;
  sortingLayerName = s.sortingLayerName;
  overrideSorting = s.overrideSorting;
  worldCamera = s.worldCamera;
}

void CanvasGroup::ReadTemplateData(const nlohmann::json& d) {
  ReadFloat(d, "alpha", alpha);
  ReadBool(d, "interactable", interactable);
  ReadBool(d, "blocksRaycasts", blocksRaycasts);
}

void CanvasGroup::CopyFrom(const Component& source, CloneMap& map) {
  Component::CopyFrom(source, map);
  const auto& s = static_cast<const CanvasGroup&>(source);
  alpha = s.alpha;
  interactable = s.interactable;
  blocksRaycasts = s.blocksRaycasts;
}

// --- Graphics -----------------------------------------------------------------------------------

void Graphic::ReadTemplateData(const nlohmann::json& d) {
  ReadColor(d, "color", color);
  ReadBool(d, "raycastTarget", raycastTarget);
}

void Graphic::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const Graphic&>(source);
  color = s.color;
  raycastTarget = s.raycastTarget;
  if (s.m_ownedMaterial)
    AdoptMaterial(std::make_unique<Material>(*s.m_ownedMaterial));
  else
    material = s.material;
}

void Image::ReadTemplateData(const nlohmann::json& d) {
  Graphic::ReadTemplateData(d);
  ReadString(d, "sprite", spriteName);
  ReadFloat(d, "fillAmount", fillAmount);
  int t = static_cast<int>(type);
  ReadInt(d, "type", t);
  if (t >= 0 && t <= 3) type = static_cast<Type>(t);
  ReadBool(d, "fillCenter", fillCenter);
}

void Image::CopyFrom(const Component& source, CloneMap& map) {
  Graphic::CopyFrom(source, map);
  const auto& s = static_cast<const Image&>(source);
  sprite = s.sprite;
  spriteName = s.spriteName;
  fillAmount = s.fillAmount;
  type = s.type;
  fillCenter = s.fillCenter;
  alphaHitTestMinimumThreshold = s.alphaHitTestMinimumThreshold;
}

void RawImage::CopyFrom(const Component& source, CloneMap& map) {
  Graphic::CopyFrom(source, map);
  texture = static_cast<const RawImage&>(source).texture;
  uvRect = static_cast<const RawImage&>(source).uvRect;
}

Material* Graphic::AdoptMaterial(std::unique_ptr<Material> own) {
  m_ownedMaterial = std::move(own);
  material = m_ownedMaterial.get();
  return m_ownedMaterial.get();
}

Material* Graphic::defaultMaterial() {
  static auto* shared = new Material(Shaders::Find("UI/Default"));
  return shared;
}

void Text::ReadTemplateData(const nlohmann::json& d) {
  Graphic::ReadTemplateData(d);
  ReadString(d, "text", text);
  ReadInt(d, "fontSize", fontSize);
  ReadInt(d, "alignment", alignment);
}

void Text::CopyFrom(const Component& source, CloneMap& map) {
  Graphic::CopyFrom(source, map);
  const auto& s = static_cast<const Text&>(source);
  text = s.text;
  fontSize = s.fontSize;
  alignment = s.alignment;
  supportRichText = s.supportRichText;
  alignByGeometry = s.alignByGeometry;
  resizeTextForBestFit = s.resizeTextForBestFit;
  lineSpacing = s.lineSpacing;
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
  TextGenerationSettings s;
  s.fontSize = fontSize;
  s.lineSpacing = lineSpacing;
  s.richText = supportRichText;
  s.textAnchor = alignment;
  s.generationExtents = extents;
  s.color = color;
  s.alignByGeometry = alignByGeometry;
  if (auto* r = GetComponent<RectTransform>()) s.pivot = r->pivot;
  return s;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  auto* r = GetComponent<RectTransform>();
  TextGenerator gen;
  if (!gen.Populate(text, GetGenerationSettings(r ? r->size() : Vector2{}))) return;
  const auto& verts = gen.verts();
  const std::size_t drawn = verts.size() >= 4 ? verts.size() - 4 : 0;
  for (std::size_t i = 0; i + 3 < drawn; i += 4)
    vh.AddUIVertexQuad({verts[i], verts[i + 1], verts[i + 2], verts[i + 3]});
}

float Text::preferredWidth() const { return UIRenderer::MeasureText(text, fontSize); }

void Text::FontTextureChanged() {
  SetVerticesDirty();
  RebuildGraphicMesh(*this);
}

void Shadow::ReadTemplateData(const nlohmann::json& d) {
  ReadColor(d, "effectColor", effectColor);
  ReadVector2(d, "effectDistance", effectDistance);
}

void Shadow::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const Shadow&>(source);
  effectColor = s.effectColor;
  effectDistance = s.effectDistance;
}

// --- Selectables --------------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* group = t->GetComponent<CanvasGroup>(); group && !group->interactable) return false;
  return true;
}

void Selectable::ReadTemplateData(const nlohmann::json& d) {
  ReadBool(d, "interactable", interactable);
}

void Selectable::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  interactable = static_cast<const Selectable&>(source).interactable;
}

void Button::OnPointer(PointerEvent kind, const PointerEventData&) {
  if (kind == PointerEvent::Click && IsInteractable()) onClick.Invoke();
}

void Toggle::set_isOn(bool on) {
  if (on == m_isOn) return;
  m_isOn = on;
  onValueChanged.Invoke(on);
}

void Toggle::OnPointer(PointerEvent kind, const PointerEventData&) {
  if (kind == PointerEvent::Click && IsInteractable()) set_isOn(!m_isOn);
}

void Toggle::ReadTemplateData(const nlohmann::json& d) {
  Selectable::ReadTemplateData(d);
  ReadBool(d, "isOn", m_isOn);
}

void Toggle::CopyFrom(const Component& source, CloneMap& map) {
  Selectable::CopyFrom(source, map);
  m_isOn = static_cast<const Toggle&>(source).m_isOn;
}

void Dropdown::set_value(int value) {
  int last = static_cast<int>(options.size()) - 1;
  value = std::clamp(value, 0, std::max(last, 0));
  if (value == m_value) return;
  m_value = value;
  RefreshShownValue();
  onValueChanged.Invoke(value);
}

Text* Dropdown::captionText() const {
  Transform* t = transform()->Find(m_captionPath);
  return t ? t->GetComponent<Text>() : nullptr;
}

void Dropdown::RefreshShownValue() {
  Text* caption = captionText();
  if (!caption) return;
  bool shown = m_value >= 0 && m_value < static_cast<int>(options.size());
  caption->text = shown ? options[static_cast<std::size_t>(m_value)] : std::string();
}

void Dropdown::ReadTemplateData(const nlohmann::json& d) {
  Selectable::ReadTemplateData(d);
  if (auto it = d.find("options"); it != d.end() && it->is_array())
    for (const auto& o : *it)
      if (o.is_string()) options.push_back(o.get<std::string>());
  ReadInt(d, "value", m_value);
  ReadString(d, "captionText", m_captionPath);
}

void Dropdown::CopyFrom(const Component& source, CloneMap& map) {
  Selectable::CopyFrom(source, map);
  const auto& s = static_cast<const Dropdown&>(source);
  options = s.options;
  m_value = s.m_value;
  m_captionPath = s.m_captionPath;
}

void Slider::set_value(float value) {
  value = std::clamp(value, minValue, std::max(minValue, maxValue));
  if (value == m_value) return;
  m_value = value;
  onValueChanged.Invoke(value);
}

void Slider::ReadTemplateData(const nlohmann::json& d) {
  Selectable::ReadTemplateData(d);
  ReadFloat(d, "minValue", minValue);
  ReadFloat(d, "maxValue", maxValue);
  ReadFloat(d, "value", m_value);
}

void Slider::CopyFrom(const Component& source, CloneMap& map) {
  Selectable::CopyFrom(source, map);
  const auto& s = static_cast<const Slider&>(source);
  minValue = s.minValue;
  maxValue = s.maxValue;
  m_value = s.m_value;
}

void InputField::set_text(std::string text) {
  if (characterLimit > 0) text.resize(Utf8Prefix(text, characterLimit));
  if (text == m_text) return;
  m_text = std::move(text);
  onValueChanged.Invoke(m_text);
}

void InputField::ReadTemplateData(const nlohmann::json& d) {
  Selectable::ReadTemplateData(d);
  ReadInt(d, "characterLimit", characterLimit);
  ReadString(d, "text", m_text);
  int type = static_cast<int>(inputType);
  ReadInt(d, "inputType", type);
  if (type >= 0 && type <= 2) inputType = static_cast<InputType>(type);
}

void InputField::CopyFrom(const Component& source, CloneMap& map) {
  Selectable::CopyFrom(source, map);
  const auto& s = static_cast<const InputField&>(source);
  characterLimit = s.characterLimit;
  inputType = s.inputType;
  m_text = s.m_text;
}

// --- Layouts, masks ------------------------------------------------------------------------------

void Mask::ReadTemplateData(const nlohmann::json& d) {
  ReadBool(d, "showMaskGraphic", showMaskGraphic);
}

void Mask::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  showMaskGraphic = static_cast<const Mask&>(source).showMaskGraphic;
}

void EventTrigger::OnPointer(PointerEvent kind, const PointerEventData& data) {
  if (!isActiveAndEnabled()) return;
  auto it = m_events.find(kind);
  if (it != m_events.end()) it->second.Invoke(data);
}

// --- Input --------------------------------------------------------------------------------------

namespace {

// The pointer handler of `c`, or null. Whether a type handles pointer events, and where its
// handler part sits in its objects, are the same for every component of the type (components
// never inherit virtually), so an event casts once per type rather than once per component.
IPointerHandler* PointerHandlerOf(Component* c) {
  const ComponentType& type = c->componentType();
  if (type.pointerHandlerOffset == ComponentType::kNotAsked) {
    auto* h = dynamic_cast<IPointerHandler*>(c);
    type.pointerHandlerOffset =
        h ? reinterpret_cast<char*>(h) - reinterpret_cast<char*>(c) : ComponentType::kNoHandler;
  }
  if (type.pointerHandlerOffset < 0) return nullptr;
  return reinterpret_cast<IPointerHandler*>(reinterpret_cast<char*>(c) + type.pointerHandlerOffset);
}

}  // namespace

bool UIInput::Pointer(GameObject* target, PointerEvent kind, PointerEventData data) {
  if (!target || !target->IsAlive() || !target->activeInHierarchy()) return false;
  data.target = target;
  // The handlers as the event starts (a handler may add or remove components).
  struct Entry {
    Component* component;
    IPointerHandler* handler;
  };
  constexpr size_t kInline = 8;
  std::array<Entry, kInline> inlineHandlers{};
  std::vector<Entry> moreHandlers;
  size_t count = 0;
  for (Component* c : target->components()) {
    IPointerHandler* h = PointerHandlerOf(c);
    if (!h) continue;
    if (count < kInline)
      inlineHandlers[count] = {c, h};
    else
      moreHandlers.push_back({c, h});
    ++count;
  }
  for (size_t i = 0; i < count; ++i) {
    const Entry& e = i < kInline ? inlineHandlers[i] : moreHandlers[i - kInline];
    if (e.component->IsAlive()) e.handler->OnPointer(kind, data);
  }
  return count > 0;
}

bool UIInput::Click(GameObject* target) {
  bool down = Pointer(target, PointerEvent::Down);
  bool up = Pointer(target, PointerEvent::Up);
  bool click = Pointer(target, PointerEvent::Click);
  return down || up || click;
}

void RegisterUIComponents() {
  ComponentRegistry::Register<RectTransform>("RectTransform");
  ComponentRegistry::Register<Canvas>("Canvas");
  ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
  ComponentRegistry::Register<Image>("Image");
  ComponentRegistry::Register<RawImage>("RawImage");
  ComponentRegistry::Register<Text>("Text");
  ComponentRegistry::Register<Button>("Button");
  ComponentRegistry::Register<Toggle>("Toggle");
  ComponentRegistry::Register<Dropdown>("Dropdown");
  ComponentRegistry::Register<Slider>("Slider");
  ComponentRegistry::Register<InputField>("InputField");
  ComponentRegistry::Register<ScrollRect>("ScrollRect");
  ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup");
  ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup");
  ComponentRegistry::Register<Mask>("Mask");
  ComponentRegistry::Register<EventTrigger>("EventTrigger");
  ComponentRegistry::Register<Shadow>("Shadow");
  ComponentRegistry::Register<Outline>("Outline");
  ComponentRegistry::Register<TweenAnimation>("TweenAnimation");
}

namespace {
[[maybe_unused]] const bool m_uiRegistered = (RegisterUIComponents(), true);
}  // namespace

}  // namespace engine
