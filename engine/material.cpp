#include "engine/material.h"

#include "engine/graphics.h"
#include "engine/text_asset.h"

namespace engine {
namespace {
int g_liveMaterials = 0;
int g_liveMeshes = 0;
}  // namespace

Material::Material(std::string name) : Object(Kind::Plain, std::move(name)) { ++g_liveMaterials; }

Material::Material(const Shader* shader)
    : Object(Kind::Plain, shader ? shader->name() : std::string()),
      m_shader(shader ? shader->name() : std::string()) {
  ++g_liveMaterials;
}

Material::Material(const Material& source)
    : Object(Kind::Plain, source.name()),
      mainTexture(source.mainTexture),
      m_shader(source.m_shader),
      m_copiedFrom(const_cast<Material*>(&source)),
      m_copiedFromId(source.GetInstanceID()),
      m_floats(source.m_floats),
      m_vectors(source.m_vectors),
      m_colors(source.m_colors),
      m_textures(source.m_textures),
      m_scales(source.m_scales),
      m_offsets(source.m_offsets),
      m_keywords(source.m_keywords),
      m_renderQueue(source.m_renderQueue) {
  ++g_liveMaterials;
}

Material::~Material() { --g_liveMaterials; }

int Material::LiveCount() { return g_liveMaterials; }

void Material::Record(Write w) {
  m_writes.push_back(std::move(w));
  ++m_writeCount;
  if (m_writes.size() > kWriteRecordSize) m_writes.pop_front();
}

bool Material::HasProperty(const std::string& name) const {
  if (m_floats.contains(name) || m_vectors.contains(name) || m_colors.contains(name) ||
      m_textures.contains(name))
    return true;
  return Shaders::Declares(m_shader, name);
}

void Material::SetFloat(const std::string& name, float value) {
  m_floats[name] = value;
  Record({Write::Kind::Float, name, {value, 0, 0, 0}, 0});
}

float Material::GetFloat(const std::string& name) const {
  auto it = m_floats.find(name);
  return it == m_floats.end() ? 0.0f : it->second;
}

std::optional<float> Material::FindFloat(const std::string& name) const {
  auto it = m_floats.find(name);
  if (it == m_floats.end()) return std::nullopt;
  return it->second;
}

void Material::SetVector(const std::string& name, Vector4 value) {
  m_vectors[name] = value;
  Record({Write::Kind::Vector, name, value, 0});
}

Material::Vector4 Material::GetVector(const std::string& name) const {
  auto it = m_vectors.find(name);
  return it == m_vectors.end() ? Vector4{} : it->second;
}

void Material::SetColor(const std::string& name, Vector4 rgba) {
  m_colors[name] = rgba;
  Record({Write::Kind::Color, name, rgba, 0});
}

Material::Vector4 Material::GetColor(const std::string& name) const {
  auto it = m_colors.find(name);
  return it == m_colors.end() ? Vector4{1, 1, 1, 1} : it->second;
}

void Material::SetTexture(const std::string& name, Texture* texture) {
  if (name == "_MainTex")
    mainTexture = texture;
  else
    m_textures[name] = texture;
  Record({Write::Kind::Texture, name, {}, texture ? texture->GetInstanceID() : 0});
}

Texture* Material::GetTexture(const std::string& name) const {
  if (name == "_MainTex") return mainTexture.get();
  auto it = m_textures.find(name);
  return it == m_textures.end() ? nullptr : it->second.get();
}

void Material::SetTextureScale(const std::string& name, Vector2 scale) {
  m_scales[name] = scale;
  Record({Write::Kind::TextureScale, name, {scale.x, scale.y, 0, 0}, 0});
}

Vector2 Material::GetTextureScale(const std::string& name) const {
  auto it = m_scales.find(name);
  return it == m_scales.end() ? Vector2{1, 1} : it->second;
}

void Material::SetTextureOffset(const std::string& name, Vector2 offset) {
  m_offsets[name] = offset;
  Record({Write::Kind::TextureOffset, name, {offset.x, offset.y, 0, 0}, 0});
}

Vector2 Material::GetTextureOffset(const std::string& name) const {
  auto it = m_offsets.find(name);
  return it == m_offsets.end() ? Vector2{} : it->second;
}

void Material::EnableKeyword(const std::string& keyword) {
  m_keywords.insert(keyword);
  Record({Write::Kind::KeywordOn, keyword, {}, 0});
}

void Material::DisableKeyword(const std::string& keyword) {
  m_keywords.erase(keyword);
  Record({Write::Kind::KeywordOff, keyword, {}, 0});
}

void Material::SnapshotInto(std::map<std::string, Vector4>& properties,
                            std::map<std::string, int>& textures) const {
  for (const auto& [k, v] : m_floats) properties[k] = {v, 0, 0, 0};
  for (const auto& [k, v] : m_vectors) properties[k] = v;
  for (const auto& [k, v] : m_colors) properties[k] = v;
  for (const auto& [k, v] : m_textures) textures[k] = v ? v->GetInstanceID() : 0;
  if (mainTexture) textures["_MainTex"] = mainTexture->GetInstanceID();
}

Mesh::Mesh(std::string name) : Object(Kind::Plain, std::move(name)) { ++g_liveMeshes; }

Mesh::~Mesh() { --g_liveMeshes; }

int Mesh::LiveCount() { return g_liveMeshes; }

std::unique_ptr<Object> Mesh::CopyPlain() const {
  auto m = std::make_unique<Mesh>(name());
  m->vertices = vertices;
  m->colors = colors;
  m->uv = uv;
  m->triangles = triangles;
  return m;
}

}  // namespace engine
