#include "schema/catalogue.h"

#include <cctype>
#include <limits>

namespace schema {
namespace {

using Velotra::Common::Config::EMessageCode;
using Velotra::Common::Config::EMessageCode_IsValid;
using Velotra::Common::Config::EMessageCode_Name;
using Velotra::Common::Config::EMessageId;
using Velotra::Common::Config::EMessageId_IsValid;
using Velotra::Common::Config::EMessageId_Name;

std::string RemoveAll(std::string text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
    text.erase(at, word.size());
  }
  return text;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string MessageIdToText(int32_t id) {
  if (EMessageId_IsValid(id)) return EMessageId_Name(static_cast<EMessageId>(id));
  return std::to_string(id);
}

std::string MessageCodeToText(int32_t code) {
  if (EMessageCode_IsValid(code)) return EMessageCode_Name(static_cast<EMessageCode>(code));
  return std::to_string(code);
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
