#include "widgets/effects/post_effects.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/spy_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace widgets {
namespace {

using engine::BuiltinRenderTextureType;
using engine::Graphics;
using engine::RenderTexture;

void ReadFloat(const nlohmann::json& d, const char* key, float& out) {
  if (auto it = d.find(key); it != d.end() && it->is_number()) out = it->get<float>();
}
void ReadInt(const nlohmann::json& d, const char* key, int& out) {
  if (auto it = d.find(key); it != d.end() && it->is_number_integer()) out = it->get<int>();
}
void ReadBool(const nlohmann::json& d, const char* key, bool& out) {
  if (auto it = d.find(key); it != d.end() && it->is_boolean()) out = it->get<bool>();
}

// The quality gate of bloom and depth of field, at creation.
bool PassesQualityGate(engine::Behaviour& effect, std::string_view debugFlag) {
  bool active = PostEffectHooks::ScreenEffect();
  if (app::SpyManager::GetInstance()->IsTrue(debugFlag)) active = false;
  effect.set_enabled(active);
  return active;
}

}  // namespace

int PostEffectBase::GetQuality() const {
  switch (quality) {
    case EffectQuality::middle:
      return 2;
    case EffectQuality::low:
      return 4;
    case EffectQuality::heigth:
      break;
  }
  return 1;
}

// --- BloomMobile ---------------------------------------------------------------------------------

void BloomMobile::Awake() {
  _shaderName = kShader;
  m_active = PassesQualityGate(*this, "bloom_effect");
}

void BloomMobile::OnPostEffect(RenderTexture* source, RenderTexture* destination) {
  if (!m_active || !source) return;
  if (!_mat) {
    const engine::Shader* shader = engine::Shaders::Find(kShader);
    if (!shader) {
      if (!m_missingShaderLogged)
        engine::Debug::LogError("BloomMobile: no shader Hidden/BloomMobile");
      m_missingShaderLogged = true;
      Graphics::Blit(source, destination);
      return;
    }
    _mat = std::make_unique<engine::Material>(shader);
    Graphics::Blit(source, destination);
    return;
  }
  const int q = GetQuality();
  const int w = source->width() / q, h = source->height() / q;
  RenderTexture* a = RenderTexture::GetTemporary(w, h, 0, source->format());
  RenderTexture* b = RenderTexture::GetTemporary(w, h, 0, source->format());
  _mat->SetVector("_colorThreshold", colorThreshold);
  Graphics::Blit(source, a, _mat.get(), 0);
  _mat->SetVector("_offsets", {0, samplerScale, 0, 0});
  Graphics::Blit(a, b, _mat.get(), 1);
  _mat->SetVector("_offsets", {samplerScale, 0, 0, 0});
  Graphics::Blit(b, a, _mat.get(), 1);
  _mat->SetTexture("_BlurTex", source);
  Graphics::Blit(a, destination, _mat.get(), 2);
  RenderTexture::ReleaseTemporary(a);
  RenderTexture::ReleaseTemporary(b);
}

void BloomMobile::ReadTemplateData(const nlohmann::json& data) {
  int q = static_cast<int>(quality);
  ReadInt(data, "quality", q);
  if (q >= 0 && q <= 2) quality = static_cast<EffectQuality>(q);
  ReadFloat(data, "samplerScale", samplerScale);
  if (auto it = data.find("colorThreshold"); it != data.end() && it->is_array() && it->size() == 4)
    for (std::size_t i = 0; i < 4; ++i)
      if ((*it)[i].is_number()) colorThreshold[i] = (*it)[i].get<float>();
}

void BloomMobile::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  PostEffectBase::CopyFrom(source, map);
  const auto& s = static_cast<const BloomMobile&>(source);
  quality = s.quality;
  colorThreshold = s.colorThreshold;
  samplerScale = s.samplerScale;
}

// --- DepthOfFieldMobile --------------------------------------------------------------------------

void DepthOfFieldMobile::Awake() { m_active = PassesQualityGate(*this, "dof_effect"); }

void DepthOfFieldMobile::OnEnable() {
  if (!m_active) return;
  if (!_mat) {
    if (const engine::Shader* shader = engine::Shaders::Find(kShader))
      _mat = std::make_unique<engine::Material>(shader);
  }
  mainCam = gameObject()->GetComponent<engine::Camera>();
  engine::Camera* cam = mainCam.get();
  if (!cam || !_mat) return;
  cam->depthTextureMode = engine::DepthTextureMode::Depth;
  const int q = static_cast<int>(_quality);
  const int w = cam->pixelWidth(), h = cam->pixelHeight();
  m_grapTex1 = RenderTexture::GetTemporary(w / q, h / q, 0);
  m_grapTex2 = RenderTexture::GetTemporary(w / q, h / q, 0);
  m_grapTex3 = RenderTexture::GetTemporary(w, h, 0);
  m_buffer = std::make_unique<engine::CommandBuffer>();
  engine::Material* m = _mat.get();
  m_buffer->SetRenderTarget(m_grapTex1.get());
  m_buffer->ClearRenderTarget(true, true, {0, 0, 0, 0});
  m_buffer->Blit(BuiltinRenderTextureType::CameraTarget, m_grapTex3.get(), m, 0);
  m_buffer->Blit(BuiltinRenderTextureType::CameraTarget, m_grapTex1.get(), m, 1);
  m->SetFloat("_far", far);
  m->SetFloat("_near", near);
  m->SetFloat("_focus", focus);
  m->SetFloat("_depthpow", static_cast<float>(depthpow));
  m->SetFloat("_offset", Radius);
  for (int i = 0; i <= Intensity; ++i) {
    m_buffer->Blit(m_grapTex1.get(), m_grapTex2.get(), m, 1);
    m_buffer->Blit(m_grapTex2.get(), m_grapTex1.get(), m, 1);
  }
  m->SetTexture("_FinalTex", m_grapTex1.get());
  m_buffer->Blit(m_grapTex3.get(), BuiltinRenderTextureType::CameraTarget, m, 2);
  cam->AddCommandBuffer(engine::CameraEvent::AfterForwardOpaque, m_buffer.get());
}

void DepthOfFieldMobile::ReleaseAll() {
  engine::Camera* cam = mainCam.get();
  if (m_buffer) {
    if (cam) cam->RemoveCommandBuffer(engine::CameraEvent::AfterForwardOpaque, m_buffer.get());
    m_buffer->Release();
    m_buffer.reset();
  }
  RenderTexture::ReleaseTemporary(m_grapTex1.get());
  RenderTexture::ReleaseTemporary(m_grapTex2.get());
  RenderTexture::ReleaseTemporary(m_grapTex3.get());
  m_grapTex1 = m_grapTex2 = m_grapTex3 = nullptr;
  if (m_grapTexDepth) m_grapTexDepth->Release();
  if (cam) cam->depthTextureMode = engine::DepthTextureMode::None;
}

void DepthOfFieldMobile::OnDisable() {
  if (!m_active) return;
  ReleaseAll();
}

void DepthOfFieldMobile::OnDestroy() {
  // Disabling released the list and textures; the debug view goes with the component.
  ClearDebug();
}

void DepthOfFieldMobile::SetDebug() {
  engine::Debug::LogError("set debug depth");
  engine::Camera* cam = mainCam.get();
  if (!cam || !_mat) return;
  ClearDebug();
  m_grapTexDepth =
      std::make_unique<RenderTexture>(cam->pixelWidth(), cam->pixelHeight(), 32, "depth debug");
  m_debugBuffer = std::make_unique<engine::CommandBuffer>();
  m_debugBuffer->name = "depth debug";
  m_debugBuffer->SetRenderTarget(m_grapTexDepth.get());
  m_debugBuffer->ClearRenderTarget(true, true, {1, 0, 0, 1});
  m_debugBuffer->Blit(BuiltinRenderTextureType::CurrentActive,
                      BuiltinRenderTextureType::CameraTarget, _mat.get(), 3);
  cam->AddCommandBuffer(engine::CameraEvent::AfterForwardAlpha, m_debugBuffer.get());
}

void DepthOfFieldMobile::ClearDebug() {
  if (!m_debugBuffer) return;
  m_grapTexDepth.reset();
  if (engine::Camera* cam = mainCam.get())
    cam->RemoveCommandBuffer(engine::CameraEvent::AfterForwardAlpha, m_debugBuffer.get());
  m_debugBuffer->Clear();
  m_debugBuffer.reset();
}

void DepthOfFieldMobile::ReadTemplateData(const nlohmann::json& data) {
  int q = static_cast<int>(_quality);
  ReadInt(data, "_quality", q);
  if (q == 1 || q == 2 || q == 4) _quality = static_cast<Quality>(q);
  ReadFloat(data, "Radius", Radius);
  ReadInt(data, "Intensity", Intensity);
  ReadFloat(data, "near", near);
  ReadFloat(data, "far", far);
  ReadFloat(data, "focus", focus);
  ReadInt(data, "depthpow", depthpow);
  ReadBool(data, "debug", debug);
}

void DepthOfFieldMobile::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const DepthOfFieldMobile&>(source);
  _quality = s._quality;
  Radius = s.Radius;
  Intensity = s.Intensity;
  near = s.near;
  far = s.far;
  focus = s.focus;
  depthpow = s.depthpow;
  debug = s.debug;
  m_trigger = s.m_trigger;
}

// --- FXAAEffect ----------------------------------------------------------------------------------

void FXAAEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  if (!source) return;
  if (!m_material) {
    m_material = std::make_unique<engine::Material>(fxaaShader.get());
    m_material->set_name("FXAA");
  }
  engine::Material* m = m_material.get();
  m->SetFloat("_ContrastThreshold", contrastThreshold);
  m->SetFloat("_RelativeThreshold", relativeThreshold);
  m->SetFloat("_SubpixelBlending", subpixelBlending);
  if (lowQuality)
    m->EnableKeyword("LOW_QUALITY");
  else
    m->DisableKeyword("LOW_QUALITY");
  if (gammaBlending)
    m->EnableKeyword("GAMMA_BLENDING");
  else
    m->DisableKeyword("GAMMA_BLENDING");
  switch (luminanceSource) {
    case LuminanceMode::Calculate: {
      m->DisableKeyword("LUMINANCE_GREEN");
      RenderTexture* luminance =
          RenderTexture::GetTemporary(source->width(), source->height(), 0, source->format());
      Graphics::Blit(source, luminance, m, luminancePass);
      Graphics::Blit(luminance, destination, m, fxaaPass);
      RenderTexture::ReleaseTemporary(luminance);
      break;
    }
    case LuminanceMode::Green:
      m->EnableKeyword("LUMINANCE_GREEN");
      Graphics::Blit(source, destination, m, fxaaPass);
      break;
    case LuminanceMode::Alpha:
      m->DisableKeyword("LUMINANCE_GREEN");
      Graphics::Blit(source, destination, m, fxaaPass);
      break;
  }
}

void FXAAEffect::ReadTemplateData(const nlohmann::json& data) {
  int mode = static_cast<int>(luminanceSource);
  ReadInt(data, "luminanceSource", mode);
  if (mode >= 0 && mode <= 2) luminanceSource = static_cast<LuminanceMode>(mode);
  ReadFloat(data, "subpixelBlending", subpixelBlending);
  ReadFloat(data, "contrastThreshold", contrastThreshold);
  ReadFloat(data, "relativeThreshold", relativeThreshold);
  ReadBool(data, "lowQuality", lowQuality);
  ReadBool(data, "gammaBlending", gammaBlending);
}

void FXAAEffect::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const FXAAEffect&>(source);
  luminanceSource = s.luminanceSource;
  subpixelBlending = s.subpixelBlending;
  contrastThreshold = s.contrastThreshold;
  relativeThreshold = s.relativeThreshold;
  fxaaShader = s.fxaaShader;
  lowQuality = s.lowQuality;
  gammaBlending = s.gammaBlending;
}

// --- GaussianBlur --------------------------------------------------------------------------------

void GaussianBlur::Start() {
  if (engine::RawImage* img = rImg.get())
    m_color = {img->color.r / 255.0f, img->color.g / 255.0f, img->color.b / 255.0f, 1};
}

void GaussianBlur::OnEnable() {
  if (engine::RawImage* img = rImg.get(); img && img->texture)
    RenderTexture::ReleaseTemporary(m_blurred.get());
}

void GaussianBlur::OnDestroy() {
  // The blurred texture goes with the component, whether or not the raw image still exists.
  RenderTexture::ReleaseTemporary(m_blurred.get());
}

void GaussianBlur::OnRenderImage(RenderTexture* source, RenderTexture* destination) {
  if (!source) return;
  Graphics::Blit(source, destination);
  if (m_blurred) return;
  engine::Material* m = material.get();
  // A layout's count beyond the texture's bits makes a 1 × 1 texture.
  const int down = std::clamp(DownSampleNum, 0, 30);
  const float x = 1.0f / std::pow(2.0f, static_cast<float>(down));
  if (m) m->SetFloat("_DownSampleValue", x * BlurSpreadSize);
  const int w = source->width() >> down, h = source->height() >> down;
  auto temporary = [&] {
    return RenderTexture::GetTemporary(w, h, 0, engine::RenderTextureFormat::RGB111110Float,
                                       engine::FilterMode::Bilinear);
  };
  RenderTexture* rt = temporary();
  Graphics::Blit(source, rt, m, 0);
  for (int i = 0; i < BlurIterations; ++i) {
    if (m) m->SetFloat("_DownSampleValue", x * BlurSpreadSize + static_cast<float>(i));
    for (int pass : {1, 2}) {
      RenderTexture* next = temporary();
      Graphics::Blit(rt, next, m, pass);
      RenderTexture::ReleaseTemporary(rt);
      rt = next;
    }
  }
  m_blurred = rt;
  if (engine::RawImage* img = rImg.get()) {
    img->texture = rt;
    auto to8 = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    img->color = {to8(m_color[0]), to8(m_color[1]), to8(m_color[2]), to8(m_color[3])};
  }
  set_enabled(false);
}

void GaussianBlur::ReadTemplateData(const nlohmann::json& data) {
  ReadInt(data, "DownSampleNum", DownSampleNum);
  ReadFloat(data, "BlurSpreadSize", BlurSpreadSize);
  ReadInt(data, "BlurIterations", BlurIterations);
}

void GaussianBlur::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const GaussianBlur&>(source);
  rImg = map.Map(s.rImg);
  material = s.material;
  DownSampleNum = s.DownSampleNum;
  BlurSpreadSize = s.BlurSpreadSize;
  BlurIterations = s.BlurIterations;
}

}  // namespace widgets
