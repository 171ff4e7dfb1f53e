#include "engine/texture.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>

namespace engine {
namespace {

// Buffers from this size on have their zeroed pages given back.
constexpr std::size_t kZeroPagesFrom = 64 * 1024;

// The whole pages inside `bytes`, which hold only zeros, go back to the system; they read as
// zeros again and are only backed by memory once written.
void ReleaseZeroPages(std::span<std::uint8_t> bytes) {
  if (bytes.size() < kZeroPagesFrom) return;
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + bytes.size()) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace

Texture2D::Texture2D(int width, int height, std::string name) : Texture(std::move(name)) {
  m_width = std::max(0, width);
  m_height = std::max(0, height);
  if (static_cast<std::int64_t>(m_width) * m_height > kMaxPixels) m_width = m_height = 0;
  m_pixels.assign(static_cast<std::size_t>(m_width) * m_height * 4, 0);
  ReleaseZeroPages(m_pixels);
}

void Texture2D::ZeroPixels() {
  std::fill(m_pixels.begin(), m_pixels.end(), 0);
  ReleaseZeroPages(m_pixels);
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return false;
  if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMaxPixels) return false;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, len, &w, &h, &channels, 4), stbi_image_free);
  if (!pixels || static_cast<std::int64_t>(w) * h > kMaxPixels) return false;
  m_width = w;
  m_height = h;
  m_pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 4);
  return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<std::uint8_t> out;
  if (m_width == 0 || m_height == 0) return out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(context);
        auto* p = static_cast<const std::uint8_t*>(data);
        v->insert(v->end(), p, p + size);
      },
      &out, m_width, m_height, 4, m_pixels.data(), m_width * 4);
  return out;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  if (m_width == 0 || m_height == 0) return {};
  x = std::clamp(x, 0, m_width - 1);
  y = std::clamp(y, 0, m_height - 1);
  const std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

Texture2D* Texture2D::whiteTexture() {
  static Texture2D* white = [] {
    auto* t = new Texture2D(4, 4, "WhiteTexture");
    std::fill(t->m_pixels.begin(), t->m_pixels.end(), 0xFF);
    return t;
  }();
  return white;
}

std::unique_ptr<Sprite> Sprite::Create(Texture2D* texture, Rect rect, float pivotX, float pivotY,
                                       std::string name) {
  std::unique_ptr<Sprite> s(new Sprite(std::move(name)));
  s->m_texture = texture;
  s->m_rect = rect;
  s->m_pivotX = pivotX;
  s->m_pivotY = pivotY;
  return s;
}

std::unique_ptr<Object> Texture2D::CopyPlain() const {
  auto copy = std::make_unique<Texture2D>(0, 0, name());
  copy->m_width = m_width;
  copy->m_height = m_height;
  copy->m_pixels = m_pixels;
  return copy;
}

std::unique_ptr<Object> Sprite::CopyPlain() const {
  std::unique_ptr<Sprite> copy(new Sprite(name()));
  copy->m_texture = m_texture.get();
  copy->m_rect = m_rect;
  copy->m_pivotX = m_pivotX;
  copy->m_pivotY = m_pivotY;
  copy->pixelsPerUnit = pixelsPerUnit;
  std::copy(std::begin(border), std::end(border), std::begin(copy->border));
  return copy;
}

std::array<float, 4> Sprite::outerUV() const {
  const Texture2D* t = texture();
  if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 0, 0};
  const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
  return {m_rect.x / w, m_rect.y / h, (m_rect.x + m_rect.width) / w,
          (m_rect.y + m_rect.height) / h};
}

std::array<float, 4> Sprite::innerUV() const {
  const Texture2D* t = texture();
  if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 0, 0};
  const float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
  return {(m_rect.x + border[0]) / w, (m_rect.y + border[1]) / h,
          (m_rect.x + m_rect.width - border[2]) / w, (m_rect.y + m_rect.height - border[3]) / h};
}

}  // namespace engine
