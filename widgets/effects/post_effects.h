// Full-screen image effects on cameras: the bloom (BloomMobile on PostEffectBase), the depth of
// field recorded once per enabling as a camera command list (DepthOfFieldMobile), the FXAA pass
// (FXAAEffect) and the one-shot Gaussian blur of the camera image into a raw image
// (GaussianBlur). Bloom and depth of field run only when the quality setting allows screen
// effects (PostEffectHooks::screenEffect, the platform's GameQuality.ScreenEffect), and the
// debug flags "bloom_effect" / "dof_effect" switch each off.
//
// Main thread only. Components on a camera's object; the materials they make from shaders are
// theirs (freed with them); work textures are the engine's temporaries, given back when the
// effect no longer needs them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/command_buffer.h"
#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/material.h"
#include "engine/object_template.h"
#include "engine/seam.h"
#include "engine/text_asset.h"
#include "engine/ui/ui_components.h"

namespace widgets {

struct PostEffectHooks {
  // Whether the current quality setting allows screen effects; empty reads false.
  static inline engine::Seam<std::function<bool()>> screenEffect{"GameQuality.ScreenEffect"};
  static bool ScreenEffect() { return screenEffect && screenEffect(); }
};

enum class EffectQuality { heigth = 0, middle = 1, low = 2 };

class PostEffectBase : public engine::MonoBehaviour, public engine::IImageEffect {
 public:
  EffectQuality quality = EffectQuality::heigth;

  // The camera's image callback.
  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override {
    OnPostEffect(source, destination);
  }
  virtual void OnPostEffect(engine::RenderTexture* source, engine::RenderTexture* destination) {}
  // The downsampling divisor: heigth 1, middle 2, low 4.
  int GetQuality() const;
  void CreatMaterial() {}
  engine::Material* material() const { return _mat.get(); }

 protected:
  std::unique_ptr<engine::Material> _mat;
  std::string _shaderName;
};

class BloomMobile : public PostEffectBase, public engine::ITemplateData {
 public:
  static constexpr const char* kShader = "Hidden/BloomMobile";
  engine::Material::Vector4 colorThreshold{0.5f, 0.5f, 0.5f, 1};
  float samplerScale = 1;
  bool m_active = true;

  void Awake() override;
  // The frame on which the material is made passes the image through unchanged.
  void OnPostEffect(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  bool m_missingShaderLogged = false;
};

class DepthOfFieldMobile : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  static constexpr const char* kShader = "Hidden/DepthOfFieldMobile";
  enum class Quality { height = 1, middle = 2, low = 4 };

  engine::Handle<engine::Camera> mainCam;
  Quality _quality = Quality::low;
  float Radius = 0;
  int Intensity = 0;
  float near = 0, far = 0, focus = 0;
  int depthpow = 0;
  bool debug = false, m_trigger = false;
  bool m_active = true;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // The depth view for debugging (logs "set debug depth"), and its removal.
  void SetDebug();
  void ClearDebug();

  engine::CommandBuffer* buffer() const { return m_buffer.get(); }
  engine::CommandBuffer* debug_buffer() const { return m_debugBuffer.get(); }
  engine::RenderTexture* grapTex1() const { return m_grapTex1.get(); }
  engine::RenderTexture* grapTex2() const { return m_grapTex2.get(); }
  engine::RenderTexture* grapTex3() const { return m_grapTex3.get(); }
  engine::Material* material() const { return _mat.get(); }

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  void ReleaseAll();
  std::unique_ptr<engine::CommandBuffer> m_buffer;
  std::unique_ptr<engine::CommandBuffer> m_debugBuffer;
  engine::Handle<engine::RenderTexture> m_grapTex1, m_grapTex2, m_grapTex3;
  std::unique_ptr<engine::RenderTexture> m_grapTexDepth;
  std::unique_ptr<engine::Material> _mat;
};

// The depth of field's settings as an asset (nothing in the host reads it).
struct DepthOfFieldMobileData {
  float Radius = 0;
  int Intensity = 0;
  float near = 0, far = 0, focus = 0;
  int depthpow = 0;
  bool debug = false;
};

class FXAAEffect : public engine::MonoBehaviour,
                   public engine::IImageEffect,
                   public engine::ITemplateData {
 public:
  enum class LuminanceMode { Alpha = 0, Green = 1, Calculate = 2 };
  static constexpr int luminancePass = 0;
  static constexpr int fxaaPass = 1;

  LuminanceMode luminanceSource = LuminanceMode::Alpha;
  float subpixelBlending = 1;
  float contrastThreshold = 0.0312f;
  float relativeThreshold = 0.063f;
  engine::Handle<engine::Shader> fxaaShader;
  bool lowQuality = false, gammaBlending = false;

  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  engine::Material* fxaaMaterial() const { return m_material.get(); }
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  std::unique_ptr<engine::Material> m_material;
};

class GaussianBlur : public engine::MonoBehaviour,
                     public engine::IImageEffect,
                     public engine::ITemplateData {
 public:
  engine::Handle<engine::RawImage> rImg;
  engine::Handle<engine::Material> material;
  int DownSampleNum = 2;
  float BlurSpreadSize = 3;
  int BlurIterations = 3;
  engine::Material::Vector4 m_color{1, 1, 1, 1};

  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  void OnRenderImage(engine::RenderTexture* source, engine::RenderTexture* destination) override;
  engine::RenderTexture* m_rt() const { return m_blurred.get(); }

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 private:
  engine::Handle<engine::RenderTexture> m_blurred;
};

}  // namespace widgets
