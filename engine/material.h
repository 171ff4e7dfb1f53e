// Material and Mesh: the engine's render assets as this host needs them. A Material names its
// shader and holds float, vector, colour and texture properties (with texture scale and offset),
// shader keywords and a render queue; every write is also kept, in order, in a bounded record
// (the most recent kWriteRecordSize writes) so callers can be checked. A copy
// (`Material(const Material&)`, Object::Instantiate) carries the properties, keywords and queue
// and links to the material it was copied from. A Mesh holds vertex positions, colours, texture
// coordinates and triangle indices.
//
// Live counts: LiveCount() of each class is the number of objects of that class not yet freed
// (objects the engine destroyed are freed at the end of the frame), so a test can see whether a
// component leaves materials or meshes behind.
//
// Main thread only, like every object. The package that loaded one owns it (see
// engine/asset_bundle.h); one made with std::make_unique is owned by its maker.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/texture.h"

namespace engine {

class Shader;

class Material final : public Object {
 public:
  using Vector4 = std::array<float, 4>;
  static constexpr std::size_t kWriteRecordSize = 256;

  // One recorded write: a property set (floats as the vector's first value; textures by the
  // instance id of the texture, 0 for none) or a keyword switched.
  struct Write {
    enum class Kind {
      Float,
      Vector,
      Color,
      Texture,
      TextureScale,
      TextureOffset,
      KeywordOn,
      KeywordOff
    };
    Kind kind = Kind::Float;
    std::string name;
    Vector4 value{};
    int textureId = 0;
    friend bool operator==(const Write&, const Write&) = default;
  };

  // A material with that name and no shader (a package entry keeps only the name).
  explicit Material(std::string name = {});
  explicit Material(const Shader* shader);
  // A copy with the same shader, properties, textures and keywords, linked to `source`.
  explicit Material(const Material& source);
  ~Material() override;

  const std::string& shaderName() const { return m_shader; }
  // The material this one was copied from, or null (also once that one is destroyed).
  Material* copiedFrom() const { return m_copiedFrom.get(); }
  // Instance id of the material this one was copied from (0 when made fresh).
  int copiedFromId() const { return m_copiedFromId; }

  // Whether the shader declares the property or it was set on this material.
  bool HasProperty(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  // The float when it was set on this material.
  std::optional<float> FindFloat(const std::string& name) const;
  // Whether the float was set on this material (not only declared by its shader).
  bool HasFloat(const std::string& name) const { return m_floats.contains(name); }
  void SetVector(const std::string& name, Vector4 value);
  Vector4 GetVector(const std::string& name) const;
  void SetColor(const std::string& name, Vector4 rgba);
  Vector4 GetColor(const std::string& name) const;
  // "_MainTex" is the main texture.
  void SetTexture(const std::string& name, Texture* texture);
  Texture* GetTexture(const std::string& name) const;
  void SetTextureScale(const std::string& name, Vector2 scale);
  Vector2 GetTextureScale(const std::string& name) const;
  void SetTextureOffset(const std::string& name, Vector2 offset);
  Vector2 GetTextureOffset(const std::string& name) const;
  void EnableKeyword(const std::string& keyword);
  void DisableKeyword(const std::string& keyword);
  bool IsKeywordEnabled(const std::string& keyword) const { return m_keywords.contains(keyword); }

  Handle<Texture> mainTexture;

  // The render queue the material draws in (lower first); -1, its shader's own queue, until set.
  // Copies carry it.
  int renderQueue() const { return m_renderQueue; }
  void set_renderQueue(int queue) { m_renderQueue = queue; }

  // The most recent writes, oldest first, and how many were made in all.
  const std::deque<Write>& writes() const { return m_writes; }
  std::uint64_t writeCount() const { return m_writeCount; }

  // Every float, vector and colour property (floats as the vector's first value) and every
  // texture property by instance id (0 for none), as set now.
  void SnapshotInto(std::map<std::string, Vector4>& properties,
                    std::map<std::string, int>& textures) const;

  // Property ids are the names themselves.
  static std::string PropertyToID(const std::string& name) { return name; }
  static int LiveCount();

 protected:
  std::unique_ptr<Object> CopyPlain() const override { return std::make_unique<Material>(*this); }

 private:
  void Record(Write w);

  std::string m_shader;
  Handle<Material> m_copiedFrom;
  int m_copiedFromId = 0;
  std::map<std::string, float> m_floats;
  std::map<std::string, Vector4> m_vectors;
  std::map<std::string, Vector4> m_colors;
  std::map<std::string, Handle<Texture>> m_textures;
  std::map<std::string, Vector2> m_scales;
  std::map<std::string, Vector2> m_offsets;
  std::set<std::string> m_keywords;
  int m_renderQueue = -1;
  std::deque<Write> m_writes;
  std::uint64_t m_writeCount = 0;
};

class Mesh final : public Object {
 public:
  explicit Mesh(std::string name = {});
  ~Mesh() override;

  std::vector<Vector3> vertices;
  std::vector<Color32> colors;
  std::vector<Vector2> uv;
  std::vector<int> triangles;
  void Clear() {
    vertices.clear();
    colors.clear();
    uv.clear();
    triangles.clear();
  }

  static int LiveCount();

 protected:
  std::unique_ptr<Object> CopyPlain() const override;
};

}  // namespace engine
