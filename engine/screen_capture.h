// ScreenCapture: pictures of the headless screen, which is the UI of the loaded scenes drawn in
// software (engine/ui/ui_renderer.h) at the screen's size (Screen::width × height), and the
// reading of a rectangle of a picture into a 24-bit RGB PNG, as the engine's pixel read-back and
// PNG encoding do. Rectangles are in pixels with the origin at the lower left, as screen
// rectangles are; pixels outside the picture read black.
//
// Main thread only. Pictures and bytes belong to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/texture.h"

namespace engine {

class ScreenCapture {
 public:
  // The screen's picture written as a PNG file at `filename`; false (with an error line) when the
  // file cannot be written.
  static bool CaptureScreenshot(const std::string& filename);
  // The screen's picture now.
  static std::unique_ptr<Texture2D> ScreenPicture();
  // `rect` of `source` as 24-bit RGB pixels encoded as PNG; empty for an empty rectangle or one
  // above Texture2D::kMaxPixels.
  static std::vector<std::uint8_t> EncodeRectToRGB24PNG(const Texture2D& source, Rect rect);
  // Writes `bytes` to `filename`; false (with an error line) when it cannot.
  static bool WriteFile(const std::string& filename, const std::vector<std::uint8_t>& bytes);
};

}  // namespace engine
