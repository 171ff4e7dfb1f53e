// UIRenderer: draws the UI model in software into a picture: every active root tree that holds
// rectangles, root canvases ordered by their sorting order, then children in sibling order
// (later siblings on top); images and raw images tinted by their colour and the alpha of their
// canvas groups, texts through a TrueType font, masks clipping their children. A rectangle at
// the top of a tree fills its anchors inside the picture. A graphic whose material has "_GrayLerp"
// or "_Lerp" is blended towards grey: 1 (or unset) full colour, 0 grey (the pixel's luminance).
// A tree whose root canvas names a camera (worldCamera) that renders into a texture is drawn into
// that texture by the camera (RenderCamera), not into the screen's picture; Render first renders
// every enabled camera that has a target texture, so a raw image showing that texture shows it.
//
// Main thread only. The picture belongs to the caller; the font is loaded once per process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/texture.h"

namespace engine {

class Camera;

class UIRenderer {
 public:
  static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The TrueType font that texts are drawn with; false (texts not drawn) when the file cannot
  // be read as a font. Files above 32 MiB are refused.
  static bool LoadFont(const std::string& path);
  // The UI of the loaded scenes drawn into a width × height picture (both 1..8192), over
  // opaque black. Without a font loaded, the first call tries kDefaultFont.
  // Trees whose root canvas names (worldCamera) an enabled camera with a target texture are not
  // drawn on the screen: that camera draws them into its texture.
  static std::unique_ptr<Texture2D> Render(int width, int height);
  // The UI trees whose root canvas names `camera`'s object drawn into `into`, over transparent
  // black.
  static void RenderCamera(const Camera& camera, Texture2D& into);
  // Width of `text` (UTF-8, one line) at `size` pixels; 0 without a font (the first call without
  // one tries kDefaultFont).
  static float MeasureText(const std::string& text, int size);
  // Advance of one code point at `size` pixels (0 without a font).
  static float GlyphAdvance(int codePoint, float size);
  // Ascent (above the baseline, positive), descent (below, negative) and line gap at `size`
  // pixels; false (all 0) without a font.
  static bool LineMetrics(float size, float& ascent, float& descent, float& gap);
};

}  // namespace engine
