// ChipConverter: chip amounts (64-bit) to their two text forms and back. The full form groups the
// digits by three with ',' (12,345); the compact form keeps at most four integer digits, up to two
// truncated decimals and a unit letter (1.23M). ChipInfo shows one amount as plain digits.
//
// Main thread only: the compact formatters share one static builder and are not re-entrant.
// Results are returned by value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/result.h"

namespace widgets {

// Failures of reading an amount back from its text.
enum class ChipCode : int {
  kOk = 0,
  kFormat = 1,    // the text is empty or the part before the unit is not a number
  kOverflow = 2,  // the amount does not fit a signed 64-bit value
};
std::string_view CodeText(ChipCode code);

class ChipConverter {
 public:
  // The unit letters of 10^3, 10^6, 10^9, 10^12 and 10^15: "K", "M", "B", "T", "Q". Scripts may
  // replace them (SetUnits); the compact forms take at most size() - 1 unit steps.
  static const std::vector<std::string>& units();
  // Refuses (false) an empty list or an entry that is not one character.
  static bool SetUnits(std::vector<std::string> letters);
  static void ResetUnits();

  // Full form below 10^KMBT, else the compact form.
  static std::string ConvertTo(std::int64_t money, int KMBT = 3);
  // Full form when isLong and money < 999,999, else the compact form (500 reads 0.50K).
  static std::string ConvertTo(std::uint64_t money, bool isLong = true);

  // The "N0" form: -12,345.
  static std::string ConvertToWithComma(std::int64_t money);
  static std::string ConvertToWithComma(std::uint64_t money);
  // A digit text with ',' between groups of three counted from the right.
  static std::string ConvertToWithComma(std::string_view money);

  // The amount a text of either form holds: ',' are dropped; a whole number is read as it is,
  // otherwise the last letter is the unit and the number before it is scaled exactly (1.5T is
  // 1,500,000,000,000; digits below one chip are cut). -1 when the last letter is no unit.
  // Fails on an empty text, a part before the unit that is not a number, or an amount beyond 64
  // bits.
  static engine::Result<std::int64_t> ConvertFrom(std::string_view txt);

  // The compact form of the amount cut to its two leading digits (1234567 reads 1.20M).
  static std::string ConvertToWithFirstTwo(std::int64_t money);
  // The cut digit text the last ConvertToWithFirstTwo built.
  static const std::string& moneyCharToStr();

 private:
  static void Formater(bool positive, std::uint64_t integer, std::uint64_t decimals,
                       const std::string& unit);
};

// A whole signed 64-bit number (white space around it and a leading sign allowed); false for any
// other text, a number beyond 64 bits included.
bool ParseWholeAmount(std::string_view text, std::int64_t* out);

// Shows one amount in the text component on its object, as plain decimal digits.
class ChipInfo : public engine::MonoBehaviour {
 public:
  void SetNum(std::int64_t num);
};

}  // namespace widgets
