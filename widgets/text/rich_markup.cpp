#include "widgets/text/rich_markup.h"

#include <cctype>
#include <charconv>

namespace widgets {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// End of "\d*\.?\d+%?" at `at`, or npos.
std::size_t MatchNumber(std::string_view s, std::size_t at) {
  std::size_t i = at;
  while (i < s.size() && Digit(s[i])) ++i;
  if (i < s.size() && s[i] == '.' && i + 1 < s.size() && Digit(s[i + 1])) {
    i += 1;
    while (i < s.size() && Digit(s[i])) ++i;
  } else if (i == at) {
    return std::string_view::npos;
  }
  if (i < s.size() && s[i] == '%') ++i;
  return i;
}

bool Space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// "[^>\n\s]+" at `at`: its end, or npos when empty.
std::size_t MatchLinkName(std::string_view s, std::size_t at) {
  std::size_t i = at;
  while (i < s.size() && s[i] != '>' && !Space(s[i])) ++i;
  return i == at ? std::string_view::npos : i;
}

bool At(std::string_view s, std::size_t at, std::string_view lit) {
  return at <= s.size() && s.substr(at, lit.size()) == lit;
}

std::optional<LinkMatch> FindLink(std::string_view s, std::size_t from, bool colored) {
  static constexpr std::string_view kOpen = "<a href=";
  static constexpr std::string_view kClose = "</a>";
  for (std::size_t at = s.find(kOpen, from); at != std::string_view::npos;
       at = s.find(kOpen, at + 1)) {
    LinkMatch m;
    std::size_t i = at + kOpen.size();
    std::size_t nameEnd = MatchLinkName(s, i);
    if (nameEnd == std::string_view::npos) continue;
    m.name = s.substr(i, nameEnd - i);
    i = nameEnd;
    if (colored) {
      if (!At(s, i, " color=")) continue;
      i += 7;
      std::size_t numEnd = MatchNumber(s, i);
      if (numEnd == std::string_view::npos) continue;
      m.color = s.substr(i, numEnd - i);
      i = numEnd;
    }
    if (!At(s, i, ">")) continue;
    ++i;
    std::size_t close = s.find(kClose, i);
    if (close == std::string_view::npos) continue;
    m.text = s.substr(i, close - i);
    m.position = at;
    m.length = close + kClose.size() - at;
    return m;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PictureMatch> FindPictureTag(std::string_view s, std::size_t from) {
  static constexpr std::string_view kOpen = "<quad name=";
  static constexpr std::string_view kSize = " size=";
  for (std::size_t at = s.find(kOpen, from); at != std::string_view::npos;
       at = s.find(kOpen, at + 1)) {
    const std::size_t nameStart = at + kOpen.size();
    // The lazy name: the shortest one (at least one character) after which the rest matches.
    for (std::size_t sz = s.find(kSize, nameStart + 1); sz != std::string_view::npos;
         sz = s.find(kSize, sz + 1)) {
      std::size_t i = sz + kSize.size();
      std::size_t sizeEnd = MatchNumber(s, i);
      if (sizeEnd == std::string_view::npos || !At(s, sizeEnd, " width=")) continue;
      std::size_t w = sizeEnd + 7;
      std::size_t widthEnd = MatchNumber(s, w);
      if (widthEnd == std::string_view::npos || !At(s, widthEnd, " />")) continue;
      PictureMatch m;
      m.position = at;
      m.length = widthEnd + 3 - at;
      m.name = s.substr(nameStart, sz - nameStart);
      m.size = s.substr(i, sizeEnd - i);
      m.width = s.substr(w, widthEnd - w);
      return m;
    }
  }
  return std::nullopt;
}

std::optional<LinkMatch> FindColorLink(std::string_view s, std::size_t from) {
  return FindLink(s, from, true);
}

std::optional<LinkMatch> FindPlainLink(std::string_view s, std::size_t from) {
  return FindLink(s, from, false);
}

float MarkupNumber(std::string_view number) {
  if (!number.empty() && number.back() == '%') number.remove_suffix(1);
  float value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

int MarkupInteger(std::string_view number) {
  int value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

}  // namespace widgets
