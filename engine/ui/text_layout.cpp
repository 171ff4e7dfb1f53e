#include "engine/ui/text_layout.h"

#include <string>

#include "engine/game_object.h"
#include "engine/ui/ui_renderer.h"

namespace engine {

namespace {

// Lines of one paragraph (no line feed) wrapped at `width`.
int ParagraphLines(const std::string& paragraph, int size, float width) {
  if (width <= 0) return 1;
  int lines = 1;
  std::string line;
  size_t start = 0;
  while (start <= paragraph.size()) {
    size_t end = paragraph.find(' ', start);
    if (end == std::string::npos) end = paragraph.size();
    const std::string word = paragraph.substr(start, end - start);
    const std::string candidate = line.empty() ? word : line + " " + word;
    if (!line.empty() && UIRenderer::MeasureText(candidate, size) > width) {
      ++lines;
      line = word;
    } else {
      line = candidate;
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace

int TextLayout::LineCount(const Text& text, float width) {
  if (text.text.empty()) return 0;
  int lines = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.text.find('\n', start);
    const std::string paragraph =
        text.text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    lines += ParagraphLines(paragraph, text.fontSize, width);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

float TextLayout::PreferredHeight(const Text& text) {
  const auto* rect = text.GetComponent<RectTransform>();
  const float width = rect ? rect->width() : 0;
  return static_cast<float>(LineCount(text, width) * text.fontSize);
}

}  // namespace engine
