// Render textures and drawing into them: the least of a graphics device the UI needs (materials
// are in engine/material.h). A RenderTexture is a texture that lives "on the device" (IsCreated)
// and can be lost there (Release, as a device reset does), after which its pixels are gone until
// Create; Graphics::Blit draws a texture into a render texture through a material. Shader::Find
// answers the built-in shaders, which tests may remove to play a missing shader.
//
// Built-in shaders:
// - "RenderTexture/IconRender": copies the source into the rectangle "_DrawRect" (x-min, y-min,
//   x-max, y-max in 0..1 of the target, y counted from the bottom row), nearest sample, alpha
//   copied as it is (so a transparent source clears the rectangle).
// - "Custom/UI/UIColorLerp": an icon material; "_Lerp" 1 full colour, 0 grey; "_Color".
// - "Custom/grayShader": a grey image material.
// - "UI/Default": the UI's default material.
// - "Hidden/BloomMobile", "Hidden/DepthOfFieldMobile": the camera effects' shaders (their passes
//   are recorded, not drawn).
// - "Hidden/SpineAvatarShadow": a skeleton's projected shadow (its draws are recorded, not drawn).
//
// Main thread only. Render textures belong to whoever made them, temporaries to the engine.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/material.h"
#include "engine/texture.h"

namespace engine {

class Shader;

// The shader registry of built-in shaders.
struct Shaders {
  // The built-in shader of that name, or null when there is none.
  static const Shader* Find(const std::string& name);
  // Removes (present false) or restores a built-in shader; for tests.
  static void SetPresentForTesting(const std::string& name, bool present);
  // Whether the built-in shader of that name declares the property.
  static bool Declares(const std::string& shader, const std::string& property);
};

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp };
enum class RenderTextureFormat { Default, ARGB32, RGB111110Float, Depth };

class RenderTexture final : public Texture2D {
 public:
  RenderTexture(int width, int height, int depth, std::string name = {},
                RenderTextureFormat format = RenderTextureFormat::Default);
  ~RenderTexture() override;
  int depth() const { return m_depth; }
  RenderTextureFormat format() const { return m_format; }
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
  // How many times a render texture has been freed on the device so far, counted over all of
  // them: while it stays the same, every render texture that existed on the device still does.
  static std::uint64_t ReleaseCount();
  // The contents are undefined from now on (here: transparent).
  void DiscardContents();

  // A work texture lent by the engine until ReleaseTemporary (which frees it). Sizes below 1
  // are taken as 1.
  static RenderTexture* GetTemporary(int width, int height, int depth = 0,
                                     RenderTextureFormat format = RenderTextureFormat::Default,
                                     FilterMode filter = FilterMode::Bilinear);
  // Gives a temporary texture back; null is ignored, a texture that is not an outstanding
  // temporary is refused with an error line.
  static void ReleaseTemporary(RenderTexture* texture);
  // Temporary textures lent and not given back.
  static int TemporaryCount();
  // Render textures not yet freed (temporaries included).
  static int LiveCount();
  bool isTemporary() const { return m_temporary; }

 private:
  void ClearPixels();
  int m_depth = 0;
  RenderTextureFormat m_format = RenderTextureFormat::Default;
  bool m_created = true;
  bool m_temporary = false;
};

// A blit as the engine recorded it: source and target by instance id (0 for the screen or none),
// their sizes, the material's shader and pass (-1: every pass), and the material's float, vector
// and colour properties at that moment (floats as the vector's first value) with its texture
// properties by instance id.
struct BlitRecord {
  std::uint64_t serial = 0;
  int sourceId = 0;
  int targetId = 0;
  int sourceWidth = 0, sourceHeight = 0, targetWidth = 0, targetHeight = 0;
  std::string shader;
  int materialId = 0;
  int pass = -1;
  std::map<std::string, Material::Vector4> properties;
  std::map<std::string, int> textures;
};

struct Graphics {
  // Draws `source` into `target` through `material` (see the built-in shaders above), recording
  // the blit. A null target is the screen (recorded, nothing drawn). Without a material the
  // source is copied, scaled to the target (nearest sample). Nothing is drawn for a missing
  // source, a target not on the device or another shader.
  static void Blit(const Texture2D* source, RenderTexture* target, const Material* material,
                   int pass = -1);
  static void Blit(const Texture2D* source, RenderTexture* target) {
    Blit(source, target, nullptr);
  }
  // The serial the next blit gets; BlitsSince(mark) gives the recorded blits from that serial on
  // (the most recent 4096 are kept).
  static std::uint64_t BlitMark();
  static std::vector<BlitRecord> BlitsSince(std::uint64_t mark);
};

}  // namespace engine
