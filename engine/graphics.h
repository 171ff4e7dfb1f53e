// Materials, render textures and drawing into them: the least of a graphics device the UI needs.
// A Material names its shader and holds float, vector and colour properties and a main texture;
// a RenderTexture is a texture that lives "on the device" (IsCreated) and can be lost there
// (Release, as a device reset does), after which its pixels are gone until Create; Graphics::Blit
// draws a texture into a render texture through a material. Shader::Find answers the built-in
// shaders, which tests may remove to play a missing shader.
//
// Built-in shaders:
// - "RenderTexture/IconRender": copies the source into the rectangle "_DrawRect" (x-min, y-min,
//   x-max, y-max in 0..1 of the target, y counted from the bottom row), nearest sample, alpha
//   copied as it is (so a transparent source clears the rectangle).
// - "Custom/UI/UIColorLerp": an icon material; "_Lerp" 1 full colour, 0 grey; "_Color".
// - "Custom/grayShader": a grey image material.
//
// Main thread only. Materials and render textures belong to whoever made them.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/texture.h"

namespace engine {

class Shader;

// The shader registry of built-in shaders.
struct Shaders {
  // The built-in shader of that name, or null when there is none.
  static const Shader* Find(const std::string& name);
  // Removes (present false) or restores a built-in shader; for tests.
  static void SetPresentForTesting(const std::string& name, bool present);
};

class Material final : public Object {
 public:
  using Vector4 = std::array<float, 4>;
  explicit Material(const Shader* shader);
  // A copy with the same shader, properties and main texture.
  explicit Material(const Material& source);

  const std::string& shaderName() const { return m_shader; }
  // Whether the shader declares the property or it was set on this material.
  bool HasProperty(const std::string& name) const;
  void SetFloat(const std::string& name, float value) { m_floats[name] = value; }
  float GetFloat(const std::string& name) const;
  // Whether the float was set on this material (not only declared by its shader).
  bool HasFloat(const std::string& name) const { return m_floats.contains(name); }
  void SetVector(const std::string& name, Vector4 value) { m_vectors[name] = value; }
  Vector4 GetVector(const std::string& name) const;
  void SetColor(const std::string& name, Vector4 rgba) { m_colors[name] = rgba; }
  Vector4 GetColor(const std::string& name) const;
  Handle<Texture> mainTexture;

  // Property ids are the names themselves.
  static std::string PropertyToID(const std::string& name) { return name; }

 protected:
  std::unique_ptr<Object> CopyPlain() const override { return std::make_unique<Material>(*this); }

 private:
  std::string m_shader;
  std::map<std::string, float> m_floats;
  std::map<std::string, Vector4> m_vectors;
  std::map<std::string, Vector4> m_colors;
};

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp };

class RenderTexture final : public Texture2D {
 public:
  RenderTexture(int width, int height, int depth, std::string name = {});
  int depth() const { return m_depth; }
  bool useMipMap = false;
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  // Samples per pixel.
  int antiAliasing = 1;

  // Whether the texture exists on the device.
  bool IsCreated() const { return m_created; }
  // Makes it exist on the device again (pixels transparent).
  void Create();
  // Frees it on the device (a device loss does the same): the pixels are gone.
  void Release();
  // The contents are undefined from now on (here: transparent).
  void DiscardContents();

 private:
  void ClearPixels();
  int m_depth = 0;
  bool m_created = true;
};

struct Graphics {
  // Draws `source` into `target` through `material` (see the built-in shaders above). Nothing
  // for a missing source, target or material, a target not on the device or another shader.
  static void Blit(const Texture2D* source, RenderTexture* target, const Material* material);
};

}  // namespace engine
