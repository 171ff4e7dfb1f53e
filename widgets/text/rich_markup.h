// The markup of rich texts with pictures and links, matched as these regular expressions would
// match them (single-line: the dot takes line feeds too), without a regex engine:
// - picture tag "<quad name=(.+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?) />";
// - coloured link "<a href=([^>\n\s]+) color=(\d*\.?\d+%?)>(.*?)(</a>)";
// - plain link "<a href=([^>\n\s]+)>(.*?)(</a>)".
// Offsets are byte offsets into the searched text.
//
// Any thread; plain functions over the text given.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace widgets {

struct PictureMatch {
  std::size_t position = 0;
  std::size_t length = 0;
  std::string_view name;
  std::string_view size;
  std::string_view width;
};

struct LinkMatch {
  std::size_t position = 0;
  std::size_t length = 0;
  std::string_view name;
  std::string_view color;  // empty for the plain form
  std::string_view text;
};

// The first match at or after `from`, or nothing.
std::optional<PictureMatch> FindPictureTag(std::string_view text, std::size_t from);
std::optional<LinkMatch> FindColorLink(std::string_view text, std::size_t from);
std::optional<LinkMatch> FindPlainLink(std::string_view text, std::size_t from);

// A matched number read as a plain number: a per-cent sign is dropped ("50%" reads 50).
float MarkupNumber(std::string_view number);
// A matched number read as a whole number: its part before the point ("5.7" reads 5).
int MarkupInteger(std::string_view number);

}  // namespace widgets
