#include "widgets/numbers/chip_converter.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/game_object.h"
#include "engine/ui/ui_components.h"

namespace widgets {

std::string_view CodeText(ChipCode code) {
  switch (code) {
    case ChipCode::kOk:
      return "ok";
    case ChipCode::kFormat:
      return "Input string was not in a correct format.";
    case ChipCode::kOverflow:
      return "Value was either too large or too small for an Int64.";
  }
  return "unknown";
}

namespace {

constexpr std::uint64_t kInt64Magnitude = std::uint64_t{1} << 63;  // |INT64_MIN|

std::vector<std::string> DefaultUnits() { return {"K", "M", "B", "T", "Q"}; }

std::vector<std::string>& Units() {
  static std::vector<std::string> units = DefaultUnits();
  return units;
}

// Shared scratch text of the compact formatters.
std::string& Builder() {
  static std::string builder = [] {
    std::string s;
    s.reserve(32);
    return s;
  }();
  return builder;
}

std::string& MoneyCharToStr() {
  static std::string text;
  return text;
}

std::uint64_t Magnitude(std::int64_t v) {
  // Two's complement negation in unsigned arithmetic: the most negative value gives 2^63.
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

void AppendDigits(std::string& out, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Decimal digits with ',' between groups of three, a '-' in front when negative.
std::string Grouped(bool negative, std::uint64_t v) {
  char buf[32];
  char* end = buf + sizeof buf;
  char* p = end;
  int n = 0;
  do {
    if (n > 0 && n % 3 == 0) *--p = ',';
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
    ++n;
  } while (v != 0);
  if (negative) *--p = '-';
  return std::string(p, end);
}

// The threshold 10^KMBT as the single-precision value it is held in; false when that value is
// beyond every 64-bit amount (so every amount is below it).
bool Threshold(int KMBT, std::uint64_t* out) {
  if (KMBT >= 20) return false;
  if (KMBT < 0) {
    *out = 0;  // below 1: nothing is below it
    return true;
  }
  const float t = static_cast<float>(std::pow(10.0, KMBT));
  if (!(t < 18446744073709551616.0F)) return false;
  *out = static_cast<std::uint64_t>(t);
  return true;
}

// Steps 4 to 7 of the compact form on a magnitude.
void Compact(bool positive, std::uint64_t m,
             void (*format)(bool, std::uint64_t, std::uint64_t, const std::string&)) {
  const auto& units = Units();
  std::uint64_t integer = m / 1000;
  std::size_t i = 0;
  const std::size_t cap = units.size() - 1;  // SetUnits keeps at least one letter
  while (m > 999999 && i < cap) {
    m = integer;
    integer /= 1000;
    ++i;
  }
  format(positive, integer, (m % 1000) / 10, units[i]);
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// A whole signed 64-bit number, white space around it and a leading sign allowed.
bool ParseWhole(std::string_view s, std::int64_t* out) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    if (__builtin_mul_overflow(v, 10U, &v) ||
        __builtin_add_overflow(v, static_cast<unsigned>(c - '0'), &v))
      return false;
  }
  if (v > (negative ? kInt64Magnitude : kInt64Magnitude - 1)) return false;
  *out = negative ? static_cast<std::int64_t>(std::uint64_t{0} - v) : static_cast<std::int64_t>(v);
  return true;
}

// A decimal number (sign, digits, point, exponent, white space around) times 10^unitExp, cut
// toward zero, computed exactly.
engine::Result<std::int64_t> ParseScaled(std::string_view s, int unitExp) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  std::string digits;  // significant digits, leading zeros dropped
  long scale = unitExp;
  std::size_t i = 0;
  bool any = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    any = true;
    if (!digits.empty() || s[i] != '0') digits.push_back(s[i]);
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      any = true;
      if (!digits.empty() || s[i] != '0') digits.push_back(s[i]);
      --scale;
    }
  }
  if (!any) return engine::Failure(ChipCode::kFormat);
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    if (i == s.size() || s[i] < '0' || s[i] > '9') return engine::Failure(ChipCode::kFormat);
    long e = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      if (e < 100000) e = e * 10 + (s[i] - '0');
    scale += expNegative ? -e : e;
  }
  if (i != s.size()) return engine::Failure(ChipCode::kFormat);
  if (digits.empty()) return std::int64_t{0};
  // Integer digits of digits * 10^scale.
  const long whole = static_cast<long>(digits.size()) + scale;
  if (whole <= 0) return std::int64_t{0};
  if (whole > 20) return engine::Failure(ChipCode::kOverflow);
  std::uint64_t v = 0;
  for (long k = 0; k < whole; ++k) {
    const unsigned d =
        k < static_cast<long>(digits.size()) ? static_cast<unsigned>(digits[k] - '0') : 0U;
    if (__builtin_mul_overflow(v, 10U, &v) || __builtin_add_overflow(v, d, &v))
      return engine::Failure(ChipCode::kOverflow);
  }
  if (v > (negative ? kInt64Magnitude : kInt64Magnitude - 1))
    return engine::Failure(ChipCode::kOverflow);
  return negative ? static_cast<std::int64_t>(std::uint64_t{0} - v) : static_cast<std::int64_t>(v);
}

int UnitExponent(char letter) {
  switch (letter) {
    case 'K':
      return 3;
    case 'M':
      return 6;
    case 'B':
      return 9;
    case 'T':
      return 12;
    case 'Q':
      return 15;
    default:
      return 0;
  }
}

}  // namespace

bool ParseWholeAmount(std::string_view text, std::int64_t* out) { return ParseWhole(text, out); }

const std::vector<std::string>& ChipConverter::units() { return Units(); }

bool ChipConverter::SetUnits(std::vector<std::string> letters) {
  if (letters.empty()) return false;
  for (const auto& l : letters) {
    // One character: one byte, or one UTF-8 sequence.
    if (l.empty()) return false;
    const auto lead = static_cast<unsigned char>(l[0]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (l.size() != len) return false;
  }
  Units() = std::move(letters);
  return true;
}

void ChipConverter::ResetUnits() { Units() = DefaultUnits(); }

void ChipConverter::Formater(bool positive, std::uint64_t integer, std::uint64_t decimals,
                             const std::string& unit) {
  std::string& b = Builder();
  if (!positive) b.push_back('-');
  AppendDigits(b, integer);
  if (decimals != 0) {
    b.push_back('.');
    b.push_back(static_cast<char>('0' + decimals / 10));
    b.push_back(static_cast<char>('0' + decimals % 10));
  }
  b.append(unit);
}

std::string ChipConverter::ConvertTo(std::int64_t money, int KMBT) {
  const std::uint64_t m = Magnitude(money);
  std::uint64_t threshold = 0;
  if (!Threshold(KMBT, &threshold) || m < threshold) return ConvertToWithComma(money);
  Builder().clear();
  Compact(money >= 0, m, &ChipConverter::Formater);
  return Builder();
}

std::string ChipConverter::ConvertTo(std::uint64_t money, bool isLong) {
  if (isLong && money < 999999) return ConvertToWithComma(money);
  Builder().clear();
  Compact(true, money, &ChipConverter::Formater);
  return Builder();
}

std::string ChipConverter::ConvertToWithComma(std::int64_t money) {
  return Grouped(money < 0, Magnitude(money));
}

std::string ChipConverter::ConvertToWithComma(std::uint64_t money) { return Grouped(false, money); }

std::string ChipConverter::ConvertToWithComma(std::string_view money) {
  std::string out;
  out.reserve(money.size() + money.size() / 3);
  const std::size_t lead = money.size() % 3;
  out.append(money.substr(0, lead));
  if (lead != 0 && money.size() > lead) out.push_back(',');
  for (std::size_t j = lead; j < money.size(); ++j) {
    if (j > lead && (j - lead) % 3 == 0) out.push_back(',');
    out.push_back(money[j]);
  }
  return out;
}

engine::Result<std::int64_t> ChipConverter::ConvertFrom(std::string_view txt) {
  std::string plain;
  plain.reserve(txt.size());
  for (char c : txt)
    if (c != ',') plain.push_back(c);
  std::int64_t whole = 0;
  if (ParseWhole(plain, &whole)) return whole;
  if (plain.empty()) return engine::Failure(ChipCode::kFormat);
  const int exp = UnitExponent(plain.back());
  if (exp == 0) return std::int64_t{-1};
  return ParseScaled(std::string_view(plain).substr(0, plain.size() - 1), exp);
}

std::string ChipConverter::ConvertToWithFirstTwo(std::int64_t money) {
  std::string& cut = MoneyCharToStr();
  cut.clear();
  AppendDigits(cut, Magnitude(money));
  for (std::size_t k = 2; k < cut.size(); ++k) cut[k] = '0';
  if (money < 0) cut.insert(cut.begin(), '-');
  std::int64_t back = 0;
  (void)ParseWhole(cut, &back);  // digits we wrote ourselves, within the range of `money`
  return ConvertTo(back, 3);
}

const std::string& ChipConverter::moneyCharToStr() { return MoneyCharToStr(); }

void ChipInfo::SetNum(std::int64_t num) {
  if (auto* text = gameObject()->GetComponent<engine::Text>()) text->text = std::to_string(num);
}

}  // namespace widgets
