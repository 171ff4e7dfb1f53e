// Small components that drive shaders from layout data:
// - TimeGradient: a vertical colour gradient over a text or image mesh, bottom to top.
// - UIRectClip: hands a mask's world rectangle to its renderer as "_ClipRect" (property block).
// - RTMaterialClip: switches "_NEEDCLIP" on a raw image's material and hands it "_Area".
// - UIParticleAdapterResolution: the mask's world bounds as "_MinX".."_MaxY" on the shared
//   materials of the particle renderers below it.
// - CloneNewMaterial: gives a particle renderer its own material instance.
// - QGradBlurAnim: fades a blur material's "_Color" and "_Size" in and out with a tween.
// - QFlashLogoAnimation, QNewFlashLogoAnimation: a light band swept over a logo ("_LightTex"
//   scale and offset, "_LightAngle"), with objects shown during each sweep.
// Material copies these make are owned by the renderer or graphic they are made for, and freed
// with it.
//
// Main thread only. Components owned by their game objects; what they reference (masks,
// renderers, rectangles, images, materials, show objects) is borrowed through handles.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/material.h"
#include "engine/object_template.h"
#include "engine/renderer.h"
#include "engine/tween.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class TimeGradient : public engine::BaseMeshEffect, public engine::ITemplateData {
 public:
  engine::Color32 topColor{255, 255, 255, 255};
  engine::Color32 bottomColor{0, 0, 0, 255};

  // Every vertex's colour replaced by the blend at its height between the lowest and highest
  // vertex (all at one height: the bottom colour).
  void ModifyMesh(engine::VertexHelper& vh) override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
};

class UIRectClip : public engine::MonoBehaviour {
 public:
  engine::Handle<engine::Mask> mask;

  void Start() override;
  void Update() override;
  void SetClip();

  const std::array<float, 4>& clipRect() const { return m_clipRect; }
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  engine::Handle<engine::Renderer> mr;
  engine::MaterialPropertyBlock prop;
  std::array<float, 4> m_clipRect{};
  std::array<engine::Vector3, 4> corners{};
};

class RTMaterialClip : public engine::MonoBehaviour {
 public:
  engine::Handle<engine::RectTransform> m_rectTrans;
  engine::Handle<engine::RawImage> m_image;

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  std::array<float, 4> CalculateArea(engine::Vector3 position) const;

  float halfWidth() const { return m_halfWidth; }
  float halfHeight() const { return m_halfHeight; }
  bool refreshing() const { return refresh; }
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  engine::Material* ImageMaterial() const;

  engine::Handle<engine::Transform> m_canvas;
  float m_halfWidth = 0;
  float m_halfHeight = 0;
  float m_canvasScale = 1;
  bool refresh = false;
};

class UIParticleAdapterResolution : public engine::MonoBehaviour {
 public:
  // The cached mask, else the first mask on the object or its parents (cached then).
  engine::Mask* mask();
  void Start() override;

 private:
  engine::Handle<engine::Mask> m_Mask;
};

class CloneNewMaterial : public engine::MonoBehaviour {
 public:
  void Awake() override;
};

class QGradBlurAnim : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  engine::Handle<engine::Material> material;
  engine::Material::Vector4 m_ColorFrom{0, 0, 0, 0};
  engine::Material::Vector4 m_ColorTo{0.6431373f, 0.6431373f, 0.6431373f, 1};
  float m_SizeFrom = 0;
  float m_SizeTo = 0;
  float m_Duration = 0;
  float tweenValue = 0;

  void Awake() override;
  void OnEnable() override;
  // Tween tweenValue 0 → 1 (in) or 1 → 0 (out) over m_Duration; a fade still running is
  // stopped first.
  void FadeIn();
  void FadeOut();
  // The material at tween value `t`.
  void OnTweenUpdate(float t);

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  void Fade(float from, float to);
  std::shared_ptr<engine::Tween> m_tween;
};

// The logo shine; the two variants differ in where the band starts.
class LogoShine : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  enum class DirectionType { LeftToRight = 1, RightToLeft = 2 };

  engine::Handle<engine::Material> material;
  float LightWidth = 1;
  float LightAngle = 0;
  float DelayTime = 0;
  float DurationTime = 1;
  float IntervalTime = 2;
  DirectionType Direction = DirectionType::LeftToRight;
  std::vector<engine::Handle<engine::GameObject>> ShowObjArray;
  float ShowObjDelayTime = 0;
  float HideObjTime = 0;

  float startOffsetX = 0, offsetX = 0, offsetY = 0;
  bool startPlay = false, isLeft = true;
  float totalTime = 0, showObjTime = 0, delayTime = 0, speed = 0;
  int showObjCount = 0;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  // One frame of `dt` seconds.
  void Tick(float dt);

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 protected:
  // QFlashLogoAnimation's start: 0.125 / LightWidth + 0.5 + sin(LightAngle) × LightWidth / 4,
  // negated for RightToLeft.
  virtual float StartOffset() const;

 private:
  void ShowObjects(bool active);
};

class QFlashLogoAnimation : public LogoShine {};

class QNewFlashLogoAnimation : public LogoShine {
 protected:
  float StartOffset() const override;
};

}  // namespace widgets
