#include "widgets/effects/material_effects.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/ui/rect_corners.h"

namespace widgets {
namespace {

void ReadFloat(const nlohmann::json& d, const char* key, float& out) {
  if (auto it = d.find(key); it != d.end() && it->is_number()) out = it->get<float>();
}

void ReadColor32(const nlohmann::json& d, const char* key, engine::Color32& out) {
  auto it = d.find(key);
  if (it == d.end() || !it->is_array() || it->size() != 4) return;
  auto c = [&](std::size_t i) {
    const auto& v = (*it)[i];
    return static_cast<std::uint8_t>(v.is_number() ? std::clamp(v.get<int>(), 0, 255) : 0);
  };
  out = {c(0), c(1), c(2), c(3)};
}

void ReadColor(const nlohmann::json& d, const char* key, engine::Material::Vector4& out) {
  auto it = d.find(key);
  if (it == d.end() || !it->is_array() || it->size() != 4) return;
  for (std::size_t i = 0; i < 4; ++i)
    if ((*it)[i].is_number()) out[i] = (*it)[i].get<float>();
}

}  // namespace

// --- TimeGradient --------------------------------------------------------------------------------

void TimeGradient::ModifyMesh(engine::VertexHelper& vh) {
  if (!IsActive()) return;
  std::vector<engine::UIVertex> verts;
  vh.GetUIVertexStream(verts);
  if (verts.empty()) return;
  float low = verts.front().position.y, high = low;
  for (const auto& v : verts) {
    low = std::min(low, v.position.y);
    high = std::max(high, v.position.y);
  }
  const float span = high - low;
  auto blend = [](std::uint8_t b, std::uint8_t t, float k) {
    return static_cast<std::uint8_t>(static_cast<float>(b) +
                                     (static_cast<float>(t) - static_cast<float>(b)) * k);
  };
  for (auto& v : verts) {
    const float k = span > 0 ? std::clamp((v.position.y - low) / span, 0.0f, 1.0f) : 0.0f;
    v.color = {blend(bottomColor.r, topColor.r, k), blend(bottomColor.g, topColor.g, k),
               blend(bottomColor.b, topColor.b, k), blend(bottomColor.a, topColor.a, k)};
  }
  vh.Clear();
  vh.AddUIVertexTriangleStream(verts);
}

void TimeGradient::ReadTemplateData(const nlohmann::json& data) {
  ReadColor32(data, "topColor", topColor);
  ReadColor32(data, "bottomColor", bottomColor);
}

void TimeGradient::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  BaseMeshEffect::CopyFrom(source, map);
  const auto& s = static_cast<const TimeGradient&>(source);
  topColor = s.topColor;
  bottomColor = s.bottomColor;
}

// --- UIRectClip ----------------------------------------------------------------------------------

void UIRectClip::Start() {
  mr = gameObject()->GetComponent<engine::Renderer>();
  prop = {};
  corners = {};
}

void UIRectClip::Update() {
  engine::Mask* m = mask.get();
  if (!m) return;
  auto* rect = m->gameObject()->GetComponent<engine::RectTransform>();
  if (!rect) return;
  corners = engine::GetWorldCorners(*rect);
  m_clipRect = {corners[0].x, corners[0].y, corners[2].x, corners[2].y};
  SetClip();
}

void UIRectClip::SetClip() {
  engine::Renderer* r = mr.get();
  if (!r) return;
  r->GetPropertyBlock(prop);
  prop.SetVector("_ClipRect", {m_clipRect[0], m_clipRect[1], m_clipRect[2], m_clipRect[3]});
  r->SetPropertyBlock(prop);
}

void UIRectClip::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  mask = map.Map(static_cast<const UIRectClip&>(source).mask);
}

// --- RTMaterialClip ------------------------------------------------------------------------------

engine::Material* RTMaterialClip::ImageMaterial() const {
  engine::RawImage* img = m_image.get();
  return img ? img->materialForRendering() : nullptr;
}

void RTMaterialClip::OnEnable() {
  engine::GameObject* canvas = engine::GameObject::Find("Canvas");
  if (!canvas) {
    engine::Debug::LogError("RTMaterialClip: no scene object named \"Canvas\"");
    refresh = false;
    return;
  }
  m_canvas = canvas->transform();
  m_canvasScale = canvas->transform()->localScale().x;
  if (engine::Material* m = ImageMaterial()) m->EnableKeyword("_NEEDCLIP");
  refresh = true;
}

void RTMaterialClip::Update() {
  if (!refresh) return;
  refresh = false;
  engine::RectTransform* rect = m_rectTrans.get();
  if (!rect) return;
  m_halfWidth = m_canvasScale * rect->size().x / 2;
  m_halfHeight = m_canvasScale * rect->size().y / 2;
  const auto area = CalculateArea(rect->position());
  if (engine::Material* m = ImageMaterial())
    m->SetVector("_Area", {area[0], area[1], area[2], area[3]});
}

void RTMaterialClip::OnDisable() {
  if (engine::Material* m = ImageMaterial()) m->DisableKeyword("_NEEDCLIP");
}

std::array<float, 4> RTMaterialClip::CalculateArea(engine::Vector3 p) const {
  return {p.x - m_halfWidth, p.y - m_halfHeight, p.x + m_halfWidth, p.y + m_halfHeight};
}

void RTMaterialClip::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const RTMaterialClip&>(source);
  m_rectTrans = map.Map(s.m_rectTrans);
  m_image = map.Map(s.m_image);
}

// --- UIParticleAdapterResolution -----------------------------------------------------------------

engine::Mask* UIParticleAdapterResolution::mask() {
  if (!m_Mask) m_Mask = gameObject()->GetComponentInParent<engine::Mask>(true);
  return m_Mask.get();
}

void UIParticleAdapterResolution::Start() {
  engine::Mask* m = mask();
  if (!m) return;
  auto* rect = m->gameObject()->GetComponent<engine::RectTransform>();
  if (!rect) return;
  const auto c = engine::GetWorldCorners(*rect);
  for (engine::ParticleSystem* ps :
       gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true)) {
    auto* r = ps->gameObject()->GetComponent<engine::ParticleSystemRenderer>();
    engine::Material* shared = r ? r->sharedMaterial() : nullptr;
    if (!shared) continue;
    shared->SetFloat("_MinX", c[0].x);
    shared->SetFloat("_MinY", c[0].y);
    shared->SetFloat("_MaxX", c[2].x);
    shared->SetFloat("_MaxY", c[2].y);
  }
}

// --- CloneNewMaterial ----------------------------------------------------------------------------

void CloneNewMaterial::Awake() {
  auto* r = gameObject()->GetComponent<engine::ParticleSystemRenderer>();
  // The renderer's own instance: a copy it owns and frees with itself.
  if (r && r->sharedMaterial()) r->material();
}

// --- QGradBlurAnim -------------------------------------------------------------------------------

void QGradBlurAnim::Awake() {
  if (auto* r = gameObject()->GetComponent<engine::Renderer>()) material = r->material();
  if (auto* g = gameObject()->GetComponent<engine::Graphic>())
    material = g->AdoptMaterial(std::make_unique<engine::Material>(*g->materialForRendering()));
}

void QGradBlurAnim::OnEnable() {
  engine::Material* m = material.get();
  if (!m) return;
  m->SetColor("_Color", m_ColorFrom);
  m->SetFloat("_Size", m_SizeFrom);
}

void QGradBlurAnim::FadeIn() { Fade(0, 1); }
void QGradBlurAnim::FadeOut() { Fade(1, 0); }

void QGradBlurAnim::Fade(float from, float to) {
  if (m_tween) m_tween->Kill();
  tweenValue = from;
  // The tween belongs to this component: it ends when the component is destroyed.
  m_tween = engine::Tweens::To(
      this,
      [this, from, to](float k) {
        tweenValue = from + (to - from) * k;
        OnTweenUpdate(tweenValue);
      },
      m_Duration);
}

void QGradBlurAnim::OnTweenUpdate(float t) {
  engine::Material* m = material.get();
  if (!m) return;
  engine::Material::Vector4 c{};
  for (std::size_t i = 0; i < 4; ++i) c[i] = m_ColorFrom[i] * (1 - t) + m_ColorTo[i] * t;
  m->SetColor("_Color", c);
  m->SetFloat("_Size", t * m_SizeTo + (1 - t) * m_SizeFrom);
}

void QGradBlurAnim::ReadTemplateData(const nlohmann::json& data) {
  ReadColor(data, "m_ColorFrom", m_ColorFrom);
  ReadColor(data, "m_ColorTo", m_ColorTo);
  ReadFloat(data, "m_SizeFrom", m_SizeFrom);
  ReadFloat(data, "m_SizeTo", m_SizeTo);
  ReadFloat(data, "m_Duration", m_Duration);
}

void QGradBlurAnim::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const QGradBlurAnim&>(source);
  m_ColorFrom = s.m_ColorFrom;
  m_ColorTo = s.m_ColorTo;
  m_SizeFrom = s.m_SizeFrom;
  m_SizeTo = s.m_SizeTo;
  m_Duration = s.m_Duration;
}

// --- Logo shine ----------------------------------------------------------------------------------

float LogoShine::StartOffset() const {
  const float s =
      0.125f / LightWidth + 0.5f + std::sin(LightAngle * 3.1415927f / 180.0f) * LightWidth * 0.25f;
  return Direction == DirectionType::LeftToRight ? s : -s;
}

float QNewFlashLogoAnimation::StartOffset() const {
  return Direction == DirectionType::LeftToRight ? LightWidth : -LightWidth;
}

void LogoShine::Awake() {
  if (auto* r = gameObject()->GetComponent<engine::Renderer>()) material = r->sharedMaterial();
  if (auto* g = gameObject()->GetComponent<engine::Graphic>()) material = g->materialForRendering();
}

void LogoShine::ShowObjects(bool active) {
  for (const auto& h : ShowObjArray)
    if (engine::GameObject* go = h.get()) go->SetActive(active);
}

void LogoShine::OnEnable() {
  engine::Material* m = material.get();
  if (!m) {
    set_enabled(false);
    return;
  }
  m->SetTextureScale("_LightTex", {1 / LightWidth, 1 / LightWidth});
  m->SetFloat("_LightAngle", LightAngle);
  delayTime = DelayTime;
  startPlay = DelayTime <= 0;
  showObjCount = 0;
  showObjTime = 0;
  totalTime = 0;
  isLeft = Direction == DirectionType::LeftToRight;
  startOffsetX = StartOffset();
  offsetX = startOffsetX;
  offsetY = 0;
  m->SetTextureOffset("_LightTex", {startOffsetX, 0});
  speed = std::fabs(offsetX * (1 / LightWidth + 1)) / DurationTime;
  ShowObjects(false);
}

void LogoShine::Update() { Tick(static_cast<float>(engine::Time::deltaTime())); }

void LogoShine::Tick(float dt) {
  engine::Material* m = material.get();
  if (!m) return;
  const bool hasShowObjects = !ShowObjArray.empty();
  if (startPlay) {
    totalTime += dt;
    if (hasShowObjects && showObjCount <= 0 && totalTime >= ShowObjDelayTime) {
      showObjCount = 1;
      ShowObjects(true);
    }
    if (totalTime >= DurationTime) {
      startPlay = false;
      totalTime = 0;
      delayTime = IntervalTime;
      offsetX = startOffsetX;
    } else if (Direction == DirectionType::LeftToRight) {
      offsetX -= dt * speed;
    } else {
      offsetX += dt * speed;
    }
    m->SetTextureOffset("_LightTex", {offsetX, offsetY});
  } else {
    delayTime -= dt;
    if (delayTime <= 0) {
      startPlay = true;
      showObjCount = 0;
    }
  }
  if (hasShowObjects && showObjCount == 1) {
    showObjTime += dt;
    if (showObjTime >= HideObjTime) {
      ShowObjects(false);
      showObjCount = 2;
      showObjTime = 0;
    }
  }
}

void LogoShine::ReadTemplateData(const nlohmann::json& data) {
  ReadFloat(data, "LightWidth", LightWidth);
  ReadFloat(data, "LightAngle", LightAngle);
  ReadFloat(data, "DelayTime", DelayTime);
  ReadFloat(data, "DurationTime", DurationTime);
  ReadFloat(data, "IntervalTime", IntervalTime);
  ReadFloat(data, "ShowObjDelayTime", ShowObjDelayTime);
  ReadFloat(data, "HideObjTime", HideObjTime);
  if (auto it = data.find("Direction"); it != data.end() && it->is_number_integer())
    Direction = it->get<int>() == 2 ? DirectionType::RightToLeft : DirectionType::LeftToRight;
}

void LogoShine::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const LogoShine&>(source);
  LightWidth = s.LightWidth;
  LightAngle = s.LightAngle;
  DelayTime = s.DelayTime;
  DurationTime = s.DurationTime;
  IntervalTime = s.IntervalTime;
  Direction = s.Direction;
  ShowObjArray.clear();
  for (const auto& h : s.ShowObjArray) ShowObjArray.push_back(map.Map(h));
  ShowObjDelayTime = s.ShowObjDelayTime;
  HideObjTime = s.HideObjTime;
}

}  // namespace widgets
