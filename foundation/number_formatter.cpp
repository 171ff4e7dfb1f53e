#include "foundation/number_formatter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace foundation {
namespace {

constexpr int kLastUnit = 5;

// Digits of the integer nearest to v (0 has one digit).
int IntegerDigits(double v) {
  double r = std::fabs(std::nearbyint(v));
  int digits = 1;
  while (r >= 10) {
    r /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

std::string NumberFormatter::BytesText(double v, bool negative, std::int64_t raw) {
  if (negative) return std::to_string(raw) + unitArray[0];  // shown unchanged
  int i = 0;
  while (v >= 1000 && i < kLastUnit) {
    v /= 1024;
    ++i;
  }
  char text[64];
  if (v > 1000) {
    std::snprintf(text, sizeof text, "%.0f", std::trunc(v));
  } else {
    // Three significant digits in the general format, no trailing zeros ("1E+03" style exponent).
    std::snprintf(text, sizeof text, "%.3G", v);
  }
  return std::string(text) + unitArray[i];
}

std::string NumberFormatter::ToBytesString(std::int32_t num) {
  return BytesText(static_cast<double>(num), num < 0, num);
}
std::string NumberFormatter::ToBytesString(std::int64_t num) {
  return BytesText(static_cast<double>(num), num < 0, num);
}
std::string NumberFormatter::ToBytesString(std::uint32_t num) {
  return BytesText(static_cast<double>(num), false, num);
}
std::string NumberFormatter::ToBytesString(std::uint64_t num) {
  return BytesText(static_cast<double>(num), false, 0);
}

std::string NumberFormatter::BriefNumber(std::int64_t num, const std::vector<int>& divitionPosition,
                                         const std::vector<std::string>& divitionSign,
                                         int integerCount, int decimalPointCount) {
  if (decimalPointCount < 0 || integerCount <= 0 || divitionPosition.size() != divitionSign.size())
    return "";
  double v = static_cast<double>(num);
  std::size_t k = 0;
  if (!divitionPosition.empty()) {
    double step = std::pow(10.0, divitionPosition[0]);
    for (;;) {
      if (v < step) break;
      const double w = v / step;
      if (IntegerDigits(w) < integerCount) break;
      v = w;
      ++k;
      if (k == divitionPosition.size()) break;
      step = std::pow(10.0, divitionPosition[k] - divitionPosition[k - 1]);
    }
  }
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimalPointCount > 100 ? 100 : decimalPointCount, v);
  std::string out = text;
  if (out.find('.') != std::string::npos) {
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
  }
  if (k >= 1) out += divitionSign[k - 1];
  return out;
}

double NumberFormatter::Pow(int baseNum, int exponent) {
  if (baseNum < 0 || exponent < 0) return 0;
  double r = 1;
  for (int i = 0; i < exponent; ++i) r *= baseNum;
  return r;
}

bool StringHelper::ReplaceFirst(std::string_view srcStr, std::string_view oldValue,
                                std::string_view newValue, std::string& result,
                                std::size_t startIndex) {
  if (srcStr.empty()) {
    result.clear();
    return false;
  }
  result = std::string(srcStr);
  if (oldValue.empty() || oldValue.size() > srcStr.size() || startIndex > srcStr.size())
    return false;
  const std::size_t at = srcStr.find(oldValue, startIndex);
  if (at == std::string_view::npos) return false;
  result.replace(at, oldValue.size(), newValue);
  return true;
}

bool StringHelper::CountString(std::string_view srcStr, std::string_view mark, int& count,
                               std::size_t startIndex) {
  count = 0;
  if (srcStr.empty() || mark.empty()) return false;
  std::string text(srcStr);
  std::size_t at = startIndex;
  while (at <= text.size() && (at = text.find(mark, at)) != std::string::npos) {
    text.erase(at, mark.size());
    ++count;
  }
  return true;
}

bool StringHelper::DelLastChar(std::string_view srcStr, std::string_view mark,
                               std::string& result) {
  if (srcStr.empty()) {
    result.clear();
    return false;
  }
  const std::size_t at = srcStr.rfind(mark);
  if (mark.empty() || at == std::string_view::npos) {
    result = std::string(srcStr);
    return false;
  }
  result = std::string(srcStr.substr(0, at));
  return true;
}

bool StringHelper::QuickValidate(const std::string& express, const std::string& value) {
  if (value.empty()) return false;
  try {
    return std::regex_search(value, std::regex(express));
  } catch (const std::regex_error&) {
    return false;
  }
}

}  // namespace foundation
