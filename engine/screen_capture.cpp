#include "engine/screen_capture.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <fstream>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/ui/ui_renderer.h"

namespace engine {

std::unique_ptr<Texture2D> ScreenCapture::ScreenPicture() {
  const int w = std::clamp(Screen::width(), 1, 8192);
  const int h = std::clamp(Screen::height(), 1, 8192);
  return UIRenderer::Render(w, h);
}

bool ScreenCapture::CaptureScreenshot(const std::string& filename) {
  return WriteFile(filename, ScreenPicture()->EncodeToPNG());
}

std::vector<std::uint8_t> ScreenCapture::EncodeRectToRGB24PNG(const Texture2D& source, Rect rect) {
  std::vector<std::uint8_t> png;
  const auto w = static_cast<std::int64_t>(rect.width);
  const auto h = static_cast<std::int64_t>(rect.height);
  if (w <= 0 || h <= 0 || w * h > Texture2D::kMaxPixels) return png;
  const auto x0 = static_cast<std::int64_t>(rect.x);
  const auto y0 = static_cast<std::int64_t>(rect.y);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3), 0);
  for (std::int64_t row = 0; row < h; ++row) {
    // PNG rows run top-down; the rectangle's rows count from its bottom edge, and the picture's
    // row 0 is its top.
    const std::int64_t fromBottom = y0 + (h - 1 - row);
    const std::int64_t pictureRow = source.height() - 1 - fromBottom;
    for (std::int64_t col = 0; col < w; ++col) {
      const std::int64_t x = x0 + col;
      if (x < 0 || x >= source.width() || pictureRow < 0 || pictureRow >= source.height()) continue;
      const Color32 c = source.GetPixel(static_cast<int>(x), static_cast<int>(pictureRow));
      std::uint8_t* out = &rgb[static_cast<std::size_t>((row * w + col) * 3)];
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
    }
  }
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(context);
        auto* p = static_cast<const std::uint8_t*>(data);
        v->insert(v->end(), p, p + size);
      },
      &png, static_cast<int>(w), static_cast<int>(h), 3, rgb.data(), static_cast<int>(w * 3));
  return png;
}

bool ScreenCapture::WriteFile(const std::string& filename, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(filename, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  if (!out || bytes.empty()) {
    Debug::LogError("ScreenCapture: cannot write " + filename);
    return false;
  }
  return true;
}

}  // namespace engine
