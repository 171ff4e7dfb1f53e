// The layout sizes of a UI text as the layout system asks them: the preferred height is the
// number of lines the text takes when wrapped at the width of its own rectangle (words kept
// whole; a line feed starts a new line; a word wider than the rectangle takes a line alone) times
// the line height, which is the font size.
//
// Main thread only (measures with the UI font).
#pragma once

#include "engine/ui/ui_components.h"

namespace engine {

struct TextLayout {
  // Lines of the text wrapped at `width` (no wrapping for a width of 0 or less); 0 for no text.
  static int LineCount(const Text& text, float width);
  // LineCount at the width of the text's rectangle (none: unwrapped) times its font size.
  static float PreferredHeight(const Text& text);
};

}  // namespace engine
