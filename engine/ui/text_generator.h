// TextGenerator: lays a UI string out with the UI font (the TrueType font the software drawing
// uses) and hands out its vertices, lines and preferred sizes, as an engine's text generator
// does.
//
// The vertex model: four vertices for every character of the string (UTF-8 code points), in
// string order, markup and line feeds included, then four more after the last character (not
// drawn). Character i owns vertices 4i (upper left), 4i + 1 (upper right), 4i + 2 (lower right)
// and 4i + 3 (lower left).
// - A drawn character's quad spans its advance and the font's ascent to descent around the
//   line's baseline; uv0 = (corner u, corner v, code point, pixel size).
// - Rich-text markup (<color=..>, </color>, <b>, </b>, <i>, </i>, <size=N>, </size>) and line
//   feeds get a quad of zero size at the pen, uv0 all zero (nothing drawn).
// - A picture tag "<quad ... size=S width=W ... />" reserves S × W of advance: its first
//   character's quad is S × W wide and S high, standing on the baseline (uv0 zero), the rest of
//   the tag zero-size quads.
// Lines break at line feeds and, with wrapping on and a width above zero, before a word that
// would pass the width (a word longer than the width breaks between characters). Positions are
// in the rectangle's local space: the rectangle of the extents placed around the pivot, y up;
// the lines are placed by the anchor (rows upper, middle, lower; columns left, centre, right).
// Advances come from the font's metrics, so a layout is the same on every run.
//
// Main thread only. A generator owns its vertices until the next Populate.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/texture.h"
#include "engine/ui/canvas_renderer.h"

namespace engine {

struct TextGenerationSettings {
  int fontSize = 14;
  float lineSpacing = 1;
  bool richText = true;
  // 0 upper left .. 8 lower right (as Text::alignment).
  int textAnchor = 0;
  Vector2 generationExtents;
  Vector2 pivot{0.5f, 0.5f};
  // Wrap lines at the width of the extents (a width of 0 never wraps).
  bool wrap = true;
  Color32 color{255, 255, 255, 255};
  float scaleFactor = 1;
  bool alignByGeometry = false;
};

struct UILineInfo {
  int startCharIdx = 0;
  float height = 0;
  // The line's top edge in local space.
  float topY = 0;
};

class TextGenerator {
 public:
  // Lays `text` out; false (and no vertices) when the UI font cannot be loaded.
  bool Populate(std::string_view text, const TextGenerationSettings& settings);
  const std::vector<UIVertex>& verts() const { return m_verts; }
  int vertexCount() const { return static_cast<int>(m_verts.size()); }
  int characterCount() const { return m_characterCount; }
  const std::vector<UILineInfo>& lines() const { return m_lines; }
  int lineCount() const { return static_cast<int>(m_lines.size()); }
  // Width of the widest line and height of all lines of the last layout.
  float preferredWidth() const { return m_width; }
  float preferredHeight() const { return m_height; }

  // The width of the text laid out without wrapping, and the height of the text laid out at
  // the settings' width.
  float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

  // Advance of one code point at a pixel size (0 without the font).
  static float Advance(int codePoint, float size);
  // Height of one line at a pixel size and line spacing 1.
  static float LineHeight(float size);
  // The number of characters (code points) in UTF-8 text, and of its first `bytes` bytes.
  static int CharacterCount(std::string_view text);
  static int CharacterIndex(std::string_view text, std::size_t bytes);
  // The code points of UTF-8 text, one per character as CharacterCount counts them (a cut-off
  // sequence keeps the bits it has).
  static std::u32string CodePoints(std::string_view text);

 private:
  std::vector<UIVertex> m_verts;
  std::vector<UILineInfo> m_lines;
  int m_characterCount = 0;
  float m_width = 0;
  float m_height = 0;
};

}  // namespace engine
