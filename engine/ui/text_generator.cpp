#include "engine/ui/text_generator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "engine/ui/ui_renderer.h"

namespace engine {
namespace {

enum class Kind : std::uint8_t { Glyph, Markup, LineFeed, Picture };

struct Char {
  int cp = 0;
  Kind kind = Kind::Glyph;
  float size = 0;     // pixel size of a glyph
  float advance = 0;  // pen advance
  float height = 0;   // picture height
  Color32 color;
};

// Code points of UTF-8 text; a broken sequence gives one code point per lead byte.
void Decode(std::string_view text, std::vector<int>& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    int cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len && i + static_cast<std::size_t>(k) < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
}

std::size_t Utf8Length(unsigned char c) {
  return c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
}

bool ParseNumber(std::string_view s, float& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

bool Lower(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

bool ParseColor(std::string_view v, Color32& out) {
  if (!v.empty() && v.front() == '#') {
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8) return false;
    std::array<std::uint8_t, 4> c{0, 0, 0, 255};
    for (std::size_t k = 0; k < v.size() / 2; ++k) {
      unsigned value = 0;
      auto [p, ec] = std::from_chars(v.data() + 2 * k, v.data() + 2 * k + 2, value, 16);
      if (ec != std::errc() || p != v.data() + 2 * k + 2) return false;
      c[k] = static_cast<std::uint8_t>(value);
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  struct Named {
    std::string_view name;
    Color32 color;
  };
  static constexpr Named kNamed[] = {
      {"aqua", {0, 255, 255, 255}},     {"black", {0, 0, 0, 255}},
      {"blue", {0, 0, 255, 255}},       {"brown", {165, 42, 42, 255}},
      {"cyan", {0, 255, 255, 255}},     {"darkblue", {0, 0, 160, 255}},
      {"fuchsia", {255, 0, 255, 255}},  {"green", {0, 128, 0, 255}},
      {"grey", {128, 128, 128, 255}},   {"lightblue", {173, 216, 230, 255}},
      {"lime", {0, 255, 0, 255}},       {"magenta", {255, 0, 255, 255}},
      {"maroon", {128, 0, 0, 255}},     {"navy", {0, 0, 128, 255}},
      {"olive", {128, 128, 0, 255}},    {"orange", {255, 165, 0, 255}},
      {"purple", {128, 0, 128, 255}},   {"red", {255, 0, 0, 255}},
      {"silver", {192, 192, 192, 255}}, {"teal", {0, 128, 128, 255}},
      {"white", {255, 255, 255, 255}},  {"yellow", {255, 255, 0, 255}},
  };
  for (const Named& n : kNamed)
    if (Lower(v, n.name)) {
      out = n.color;
      return true;
    }
  return false;
}

// The value of `key=` among the picture tag's attributes.
bool Attribute(std::string_view tag, std::string_view key, float& out) {
  for (std::size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
    if (at > 0 && tag[at - 1] != ' ') continue;
    std::size_t from = at + key.size();
    std::size_t to = tag.find_first_of(" /", from);
    return ParseNumber(tag.substr(from, to == std::string_view::npos ? tag.npos : to - from), out);
  }
  return false;
}

struct Layout {
  std::vector<int> cps;
  std::vector<Char> chars;
  std::vector<int> lineStarts;
};

// Kinds, sizes, colours and advances of every character.
void Measure(const TextGenerationSettings& s, Layout& l) {
  const std::size_t n = l.cps.size();
  l.chars.assign(n, Char{});
  std::vector<Color32> colors{s.color};
  std::vector<float> sizes{static_cast<float>(s.fontSize) * s.scaleFactor};
  std::string tag;
  for (std::size_t i = 0; i < n; ++i) {
    int cp = l.cps[i];
    Char& c = l.chars[i];
    c.cp = cp;
    if (s.richText && cp == '<') {
      std::size_t j = i + 1;
      tag.clear();
      while (j < n && l.cps[j] != '>' && l.cps[j] != '<' && l.cps[j] != '\n' && j - i < 256) {
        tag.push_back(l.cps[j] < 0x80 ? static_cast<char>(l.cps[j]) : '?');
        ++j;
      }
      if (j < n && l.cps[j] == '>') {
        std::string_view t = tag;
        bool markup = true;
        float number = 0;
        Color32 color;
        float pictureSize = 0, pictureWidth = 0;
        bool picture = false;
        if (t == "b" || t == "/b" || t == "i" || t == "/i") {
        } else if (t == "/color") {
          if (colors.size() > 1) colors.pop_back();
        } else if (t == "/size") {
          if (sizes.size() > 1) sizes.pop_back();
        } else if (t.starts_with("color=") && ParseColor(t.substr(6), color)) {
          colors.push_back(color);
        } else if (t.starts_with("size=") && ParseNumber(t.substr(5), number) && number > 0) {
          sizes.push_back(number * s.scaleFactor);
        } else if (t.starts_with("quad") && (t.size() == 4 || t[4] == ' ')) {
          picture = true;
          if (!Attribute(t, "size=", pictureSize)) pictureSize = sizes.back();
          if (!Attribute(t, "width=", pictureWidth)) pictureWidth = 1;
        } else {
          markup = false;
        }
        if (markup) {
          for (std::size_t k = i; k <= j; ++k) {
            l.chars[k].cp = l.cps[k];
            l.chars[k].kind = Kind::Markup;
            l.chars[k].color = colors.back();
          }
          if (picture) {
            c.kind = Kind::Picture;
            c.advance = std::max(0.0f, pictureSize * pictureWidth * s.scaleFactor);
            c.height = std::max(0.0f, pictureSize * s.scaleFactor);
          }
          i = j;
          continue;
        }
      }
    }
    c.color = colors.back();
    c.size = sizes.back();
    if (cp == '\n') {
      c.kind = Kind::LineFeed;
    } else if (cp == '\r') {
      c.kind = Kind::Markup;
    } else {
      c.advance = TextGenerator::Advance(cp, c.size);
    }
  }
}

bool Breakable(const Char& c) { return c.kind == Kind::Glyph && (c.cp == ' ' || c.cp == '\t'); }

// Line starts: line feeds, and with wrapping before the word that passes the width.
void BreakLines(const TextGenerationSettings& s, Layout& l) {
  l.lineStarts.assign(1, 0);
  const float width = s.generationExtents.x;
  const bool wrap = s.wrap && width > 0;
  const int n = static_cast<int>(l.chars.size());
  float pen = 0;
  int wordStart = -1;  // first character after the last breakable space on this line
  for (int i = 0; i < n; ++i) {
    const Char& c = l.chars[static_cast<std::size_t>(i)];
    if (c.kind == Kind::LineFeed) {
      l.lineStarts.push_back(i + 1);
      pen = 0;
      wordStart = -1;
      continue;
    }
    if (wrap && c.advance > 0 && !Breakable(c) && pen + c.advance > width && pen > 0) {
      int start = wordStart > l.lineStarts.back() ? wordStart : i;
      l.lineStarts.push_back(start);
      pen = 0;
      for (int k = start; k < i; ++k) pen += l.chars[static_cast<std::size_t>(k)].advance;
      wordStart = -1;
    }
    pen += c.advance;
    if (Breakable(c)) wordStart = i + 1;
  }
}

UIVertex Vertex(Vector3 p, Color32 color, Vector4f uv) {
  UIVertex v;
  v.position = p;
  v.color = color;
  v.uv0 = uv;
  return v;
}

}  // namespace

float TextGenerator::Advance(int codePoint, float size) {
  return UIRenderer::GlyphAdvance(codePoint, size);
}

float TextGenerator::LineHeight(float size) {
  float a = 0, d = 0, g = 0;
  UIRenderer::LineMetrics(size, a, d, g);
  return a - d + g;
}

int TextGenerator::CharacterCount(std::string_view text) {
  return CharacterIndex(text, text.size());
}

int TextGenerator::CharacterIndex(std::string_view text, std::size_t bytes) {
  bytes = std::min(bytes, text.size());
  int count = 0;
  for (std::size_t i = 0; i < bytes; i += Utf8Length(static_cast<unsigned char>(text[i]))) ++count;
  return count;
}

std::u32string TextGenerator::CodePoints(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t len = Utf8Length(c);
    char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& s) {
  m_verts.clear();
  m_lines.clear();
  m_width = m_height = 0;
  float ascent = 0, descent = 0, gap = 0;
  if (!UIRenderer::LineMetrics(1, ascent, descent, gap)) {
    m_characterCount = 0;
    return false;
  }
  thread_local Layout l;
  Decode(text, l.cps);
  Measure(s, l);
  BreakLines(s, l);
  const int n = static_cast<int>(l.chars.size());
  m_characterCount = n;

  // Line sizes.
  const std::size_t lineCount = l.lineStarts.size();
  const float baseSize = static_cast<float>(s.fontSize) * s.scaleFactor;
  std::vector<float> lineSize(lineCount, 0), lineWidth(lineCount, 0);
  for (std::size_t k = 0; k < lineCount; ++k) {
    int from = l.lineStarts[k];
    int to = k + 1 < lineCount ? l.lineStarts[k + 1] : n;
    for (int i = from; i < to; ++i) {
      const Char& c = l.chars[static_cast<std::size_t>(i)];
      lineWidth[k] += c.advance;
      if (c.kind == Kind::Glyph) lineSize[k] = std::max(lineSize[k], c.size);
    }
    if (lineSize[k] == 0) lineSize[k] = baseSize;
    m_width = std::max(m_width, lineWidth[k]);
    m_height += (ascent - descent + gap) * lineSize[k] * s.lineSpacing;
  }

  const Vector2 ext = s.generationExtents;
  const float xMin = -s.pivot.x * ext.x, xMax = xMin + ext.x;
  const float yMin = -s.pivot.y * ext.y, yMax = yMin + ext.y;
  const int row = std::clamp(s.textAnchor, 0, 8) / 3, column = std::clamp(s.textAnchor, 0, 8) % 3;
  float top = row == 0 ? yMax : row == 1 ? (yMin + yMax) / 2 + m_height / 2 : yMin + m_height;

  m_verts.reserve(static_cast<std::size_t>(n + 1) * 4);
  float pen = 0, baseline = 0;
  for (std::size_t k = 0; k < lineCount; ++k) {
    const float height = (ascent - descent + gap) * lineSize[k] * s.lineSpacing;
    m_lines.push_back({l.lineStarts[k], height, top});
    baseline = top - ascent * lineSize[k];
    pen = column == 0   ? xMin
          : column == 1 ? (xMin + xMax) / 2 - lineWidth[k] / 2
                        : xMax - lineWidth[k];
    int from = l.lineStarts[k];
    int to = k + 1 < lineCount ? l.lineStarts[k + 1] : n;
    for (int i = from; i < to; ++i) {
      const Char& c = l.chars[static_cast<std::size_t>(i)];
      if (c.kind == Kind::Glyph) {
        const float y0 = baseline + descent * c.size, y1 = baseline + ascent * c.size;
        const float x1 = pen + c.advance;
        const float cp = static_cast<float>(c.cp);
        m_verts.push_back(Vertex({pen, y1, 0}, c.color, {0, 1, cp, c.size}));
        m_verts.push_back(Vertex({x1, y1, 0}, c.color, {1, 1, cp, c.size}));
        m_verts.push_back(Vertex({x1, y0, 0}, c.color, {1, 0, cp, c.size}));
        m_verts.push_back(Vertex({pen, y0, 0}, c.color, {0, 0, cp, c.size}));
      } else if (c.kind == Kind::Picture) {
        const float x1 = pen + c.advance, y1 = baseline + c.height;
        m_verts.push_back(Vertex({pen, y1, 0}, c.color, {}));
        m_verts.push_back(Vertex({x1, y1, 0}, c.color, {}));
        m_verts.push_back(Vertex({x1, baseline, 0}, c.color, {}));
        m_verts.push_back(Vertex({pen, baseline, 0}, c.color, {}));
      } else {
        for (int v = 0; v < 4; ++v) m_verts.push_back(Vertex({pen, baseline, 0}, c.color, {}));
      }
      pen += c.advance;
    }
    top -= height;
  }
  for (int v = 0; v < 4; ++v) m_verts.push_back(Vertex({pen, baseline, 0}, s.color, {}));
  return true;
}

float TextGenerator::GetPreferredWidth(std::string_view text,
                                       const TextGenerationSettings& settings) {
  TextGenerationSettings s = settings;
  s.wrap = false;
  Populate(text, s);
  return m_width;
}

float TextGenerator::GetPreferredHeight(std::string_view text,
                                        const TextGenerationSettings& settings) {
  Populate(text, settings);
  return m_height;
}

}  // namespace engine
