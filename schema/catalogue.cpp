#include "schema/catalogue.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "schema/wire_rules_table.h"

namespace schema {
namespace {

// The name of `number` in a generated name table (schema/wire_rules_table.h), or its decimal
// text. The generated EMessageId_Name would build the enumeration's descriptor, several hundred
// kilobytes that nothing else needs.
std::string NameOrNumber(int32_t number, const int32_t* numbers, const uint32_t* nameAt,
                         const char* names, std::size_t count) {
  const int32_t* end = numbers + count;
  const int32_t* it = std::lower_bound(numbers, end, number);
  if (it == end || *it != number) return std::to_string(number);
  return std::string(names + nameAt[it - numbers]);
}

std::string RemoveAll(std::string text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
    text.erase(at, word.size());
  }
  return text;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string MessageIdToText(int32_t id) {
  return NameOrNumber(id, detail::kMessageIdNumbers, detail::kMessageIdNameAt,
                      detail::kMessageIdNames, detail::kMessageIdCount);
}

std::string MessageCodeToText(int32_t code) {
  return NameOrNumber(code, detail::kMessageCodeNumbers, detail::kMessageCodeNameAt,
                      detail::kMessageCodeNames, detail::kMessageCodeCount);
}

std::string RequestPairingKey(int32_t id) { return RemoveAll(MessageIdToText(id), "Request"); }

std::string ResponsePairingKey(int32_t id) { return RemoveAll(MessageIdToText(id), "Response"); }

bool IsAwaitingAnswerId(int32_t id) {
  return id == Velotra::Common::Config::MSG_Ping || (id >= 0xA00002 && id <= 0xAFFFFF);
}

std::optional<int32_t> ParseDecimalInt32(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
    negative = text[begin] == '-';
    ++begin;
  }
  if (begin == end) return std::nullopt;
  int64_t value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

}  // namespace schema
