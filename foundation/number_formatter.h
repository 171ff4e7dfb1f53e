// NumberFormatter: byte counts with a unit ("1.46KB") and numbers abbreviated with unit signs
// ("1.23M"); StringHelper: first-occurrence replacement, occurrence counts, cutting at the last
// mark and a regular-expression check.
//
// Any thread; pure functions. Operations that can fail return false and leave their result in
// the output argument; none throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class NumberFormatter {
 public:
  static constexpr const char* unitArray[] = {"B", "KB", "MB", "GB", "TB", "PB"};

  static std::string ToBytesString(std::int32_t num);
  static std::string ToBytesString(std::int64_t num);
  static std::string ToBytesString(std::uint32_t num);
  static std::string ToBytesString(std::uint64_t num);

  // `num` divided at the ascending powers of ten `divitionPosition` and followed by the matching
  // sign, while the quotient keeps at least `integerCount` integer digits; `decimalPointCount`
  // decimals without trailing zeros. The empty text for a negative decimal count, an integer
  // count below 1 or arrays of different lengths.
  static std::string BriefNumber(std::int64_t num, const std::vector<int>& divitionPosition,
                                 const std::vector<std::string>& divitionSign, int integerCount,
                                 int decimalPointCount);

  // 0 when baseNum < 0 or exponent < 0; 1 when exponent is 0; else baseNum ^ exponent.
  static double Pow(int baseNum, int exponent);

 private:
  static std::string BytesText(double v, bool negative, std::int64_t raw);
};

class StringHelper {
 public:
  // Replaces the first occurrence of oldValue at or after startIndex; true when one was
  // replaced. An empty srcStr gives "" and false; an empty or too long oldValue, a startIndex
  // outside the text or no occurrence give srcStr and false.
  static bool ReplaceFirst(std::string_view srcStr, std::string_view oldValue,
                           std::string_view newValue, std::string& result,
                           std::size_t startIndex = 0);
  // Occurrences of mark at or after startIndex, counted by removing them one at a time; false
  // (count 0) when either text is empty.
  static bool CountString(std::string_view srcStr, std::string_view mark, int& count,
                          std::size_t startIndex = 0);
  // The text before the last occurrence of mark; false with "" for an empty srcStr, false with
  // srcStr when mark does not occur.
  static bool DelLastChar(std::string_view srcStr, std::string_view mark, std::string& result);
  // Whether the regular expression (ECMAScript grammar) matches anywhere in value; false for an
  // empty value or an invalid expression.
  static bool QuickValidate(const std::string& express, const std::string& value);
};

}  // namespace foundation
