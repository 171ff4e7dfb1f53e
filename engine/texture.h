// Texture, Texture2D and Sprite: images with real pixels (RGBA, 8 bits a channel, row 0 at the
// top), decoded from and encoded to image files with stb, and sprites: a rectangle of a texture.
//
// Main thread only, like every engine object. A texture or sprite loaded from a content package
// is owned by that package until it is unloaded (AssetBundle::Unload); one made with `new` or
// std::make_unique is owned by its maker. A sprite borrows its texture (a Handle that reads null
// once the texture is destroyed).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color32&, const Color32&) = default;
};

class Texture : public Object {
 public:
  int width() const { return m_width; }
  int height() const { return m_height; }

 protected:
  explicit Texture(std::string name) : Object(Kind::Plain, std::move(name)) {}
  int m_width = 0;
  int m_height = 0;
};

class Texture2D : public Texture {
 public:
  // Largest image LoadImage decodes (width × height), so that a small file cannot ask for an
  // arbitrarily large allocation.
  static constexpr std::int64_t kMaxPixels = 16 * 1024 * 1024;

  // A texture of the given size, all pixels transparent black.
  Texture2D(int width, int height, std::string name = {});

  // Replaces size and pixels with those of an image file (PNG, JPEG, TGA, BMP, ...). False (and
  // the texture unchanged) for bytes that are not a decodable image or exceed kMaxPixels.
  bool LoadImage(std::span<const std::uint8_t> bytes);
  // The pixels as a PNG file.
  std::vector<std::uint8_t> EncodeToPNG() const;

  // Clamped to the edges; transparent black for an empty texture.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 color);
  // width × height × 4 bytes, row by row.
  const std::vector<std::uint8_t>& GetRawTextureData() const { return m_pixels; }

  // The engine's plain white 4 × 4 texture (lives for the whole process).
  static Texture2D* whiteTexture();

 protected:
  // Same size and pixels.
  std::unique_ptr<Object> CopyPlain() const override;
  // All pixels transparent black. Pages of the pixels that hold only zeros go back to the
  // system: they read as zeros and take memory again once drawn on.
  void ZeroPixels();

 private:
  std::vector<std::uint8_t> m_pixels;
};

class Sprite final : public Object {
 public:
  // A sprite over `rect` of `texture` with its pivot given relative to the rectangle (0..1).
  static std::unique_ptr<Sprite> Create(Texture2D* texture, Rect rect, float pivotX = 0.5f,
                                        float pivotY = 0.5f, std::string name = {});

  // The texture, or null once it has been destroyed.
  Texture2D* texture() const { return m_texture.get(); }
  const Rect& rect() const { return m_rect; }
  float pivotX() const { return m_pivotX; }
  float pivotY() const { return m_pivotY; }
  // Pixels per world unit (100 unless changed).
  float pixelsPerUnit = 100;
  // Borders in pixels of the rectangle that slicing keeps unscaled: left, bottom, right, top.
  float border[4] = {0, 0, 0, 0};
  // Texture coordinates (0..1, v from the bottom) of the rectangle (outer) and of the part
  // inside the borders (inner): uMin, vMin, uMax, vMax; all 0 without a texture.
  std::array<float, 4> outerUV() const;
  std::array<float, 4> innerUV() const;

 protected:
  // Same rectangle and pivot over the same (borrowed) texture.
  std::unique_ptr<Object> CopyPlain() const override;

 private:
  explicit Sprite(std::string name) : Object(Kind::Plain, std::move(name)) {}
  Handle<Texture2D> m_texture;
  Rect m_rect;
  float m_pivotX = 0.5f;
  float m_pivotY = 0.5f;
};

}  // namespace engine
