#include "engine/graphics.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/text_asset.h"

namespace engine {
namespace {

constexpr const char* kIconRender = "RenderTexture/IconRender";

struct BuiltIn {
  std::unique_ptr<Shader> shader;
  std::vector<std::string> properties;
  bool present = true;
};

std::map<std::string, BuiltIn>& BuiltIns() {
  static auto* table = [] {
    auto* t = new std::map<std::string, BuiltIn>;
    auto add = [t](const std::string& name, std::vector<std::string> props) {
      (*t)[name] = BuiltIn{std::make_unique<Shader>(name), std::move(props), true};
    };
    add(kIconRender, {"_MainTex", "_DrawRect"});
    add("Custom/UI/UIColorLerp", {"_MainTex", "_Lerp", "_Color"});
    add("Custom/grayShader", {"_MainTex"});
    add("UI/Default", {"_MainTex", "_Color"});
    add("Spine/SkeletonGraphic", {"_MainTex", "_GrayLerp"});
    return t;
  }();
  return *table;
}

const BuiltIn* BuiltInOf(const std::string& name) {
  auto it = BuiltIns().find(name);
  return it == BuiltIns().end() ? nullptr : &it->second;
}

}  // namespace

const Shader* Shaders::Find(const std::string& name) {
  const BuiltIn* b = BuiltInOf(name);
  return b && b->present ? b->shader.get() : nullptr;
}

void Shaders::SetPresentForTesting(const std::string& name, bool present) {
  auto it = BuiltIns().find(name);
  if (it != BuiltIns().end()) it->second.present = present;
}

Material::Material(const Shader* shader)
    : Object(Kind::Plain, shader ? shader->name() : std::string()),
      m_shader(shader ? shader->name() : std::string()) {}

Material::Material(const Material& source)
    : Object(Kind::Plain, source.name()),
      mainTexture(source.mainTexture),
      m_shader(source.m_shader),
      m_floats(source.m_floats),
      m_vectors(source.m_vectors),
      m_colors(source.m_colors) {}

bool Material::HasProperty(const std::string& name) const {
  if (m_floats.contains(name) || m_vectors.contains(name) || m_colors.contains(name)) return true;
  const BuiltIn* b = BuiltInOf(m_shader);
  return b && std::find(b->properties.begin(), b->properties.end(), name) != b->properties.end();
}

float Material::GetFloat(const std::string& name) const {
  auto it = m_floats.find(name);
  return it == m_floats.end() ? 0.0f : it->second;
}

Material::Vector4 Material::GetVector(const std::string& name) const {
  auto it = m_vectors.find(name);
  return it == m_vectors.end() ? Vector4{} : it->second;
}

Material::Vector4 Material::GetColor(const std::string& name) const {
  auto it = m_colors.find(name);
  return it == m_colors.end() ? Vector4{1, 1, 1, 1} : it->second;
}

RenderTexture::RenderTexture(int width, int height, int depth, std::string name)
    : Texture2D(width, height, std::move(name)), m_depth(depth) {}

void RenderTexture::ClearPixels() {
  for (int y = 0; y < height(); ++y)
    for (int x = 0; x < width(); ++x) SetPixel(x, y, {});
}

void RenderTexture::Create() {
  if (m_created) return;
  ClearPixels();
  m_created = true;
}

void RenderTexture::Release() {
  ClearPixels();
  m_created = false;
}

void RenderTexture::DiscardContents() { ClearPixels(); }

void Graphics::Blit(const Texture2D* source, RenderTexture* target, const Material* material) {
  if (!source || !target || !material || !target->IsCreated()) return;
  if (material->shaderName() != kIconRender || source->width() <= 0) return;
  const auto r = material->GetVector("_DrawRect");
  const int w = target->width(), h = target->height();
  const int x0 = std::max(0, static_cast<int>(std::lround(r[0] * w)));
  const int y0 = std::max(0, static_cast<int>(std::lround(r[1] * h)));
  const int x1 = std::min(w, static_cast<int>(std::lround(r[2] * w)));
  const int y1 = std::min(h, static_cast<int>(std::lround(r[3] * h)));
  if (x1 <= x0 || y1 <= y0) return;
  for (int y = y0; y < y1; ++y) {
    // Rows counted from the bottom in both textures.
    const int sy = (y - y0) * source->height() / (y1 - y0);
    for (int x = x0; x < x1; ++x) {
      const int sx = (x - x0) * source->width() / (x1 - x0);
      target->SetPixel(x, h - 1 - y, source->GetPixel(sx, source->height() - 1 - sy));
    }
  }
}

}  // namespace engine
