// UIRenderer: draws the UI model in software into a picture: every active root tree that holds
// rectangles, root canvases ordered by their sorting order, then children in sibling order
// (later siblings on top); images and raw images tinted by their colour and the alpha of their
// canvas groups, texts through a TrueType font, masks clipping their children. A rectangle at
// the top of a tree fills its anchors inside the picture.
//
// Main thread only. The picture belongs to the caller; the font is loaded once per process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/texture.h"

namespace engine {

class Camera;
class Transform;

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
  // The trees whose root canvas names this camera, drawn into its target texture over
  // transparent black; nothing without a target texture or one not on the device.
  static void RenderCamera(const Camera& camera);
  // Width of `text` (UTF-8, one line) at `size` pixels; 0 without a font (the first call without
  // one tries kDefaultFont).
  static float MeasureText(const std::string& text, int size);
  // Advance of one code point at `size` pixels (0 without a font).
  static float GlyphAdvance(int codePoint, float size);
  // Ascent (above the baseline, positive), descent (below, negative) and line gap at `size`
  // pixels; false (all 0) without a font.
  static bool LineMetrics(float size, float& ascent, float& descent, float& gap);

 private:
  // The root trees drawn by `camera` (null: on the screen), by sorting order.
  static std::vector<const Transform*> RootsFor(const Camera* camera);
};

}  // namespace engine
