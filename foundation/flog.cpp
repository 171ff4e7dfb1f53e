#include "foundation/flog.h"

#include <charconv>
#include <cstdint>

namespace foundation {

void FormatArg::AppendTo(std::string& out) const {
  char buf[64];
  switch (m_Kind) {
    case Kind::Text: out += m_Text; return;
    case Kind::Char: out += m_Char; return;
    case Kind::Bool: out += m_Unsigned ? "True" : "False"; return;
    case Kind::Signed: {
      auto r = std::to_chars(buf, buf + sizeof buf, m_Signed);
      out.append(buf, r.ptr);
      return;
    }
    case Kind::Unsigned: {
      auto r = std::to_chars(buf, buf + sizeof buf, m_Unsigned);
      out.append(buf, r.ptr);
      return;
    }
    case Kind::Floating: {
      auto r = m_IsFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(m_Double))
                         : std::to_chars(buf, buf + sizeof buf, m_Double);
      out.append(buf, r.ptr);
      return;
    }
  }
}

std::string FLog::Format(std::string_view format, std::initializer_list<FormatArg> values) {
  std::string out;
  out.reserve(format.size() + 16 * values.size());
  const FormatArg* args = values.begin();
  const std::size_t count = values.size();
  std::size_t i = 0;
  while (i < format.size()) {
    const char ch = format[i];
    if (ch == '}') {
      out += '}';
      i += (i + 1 < format.size() && format[i + 1] == '}') ? 2 : 1;
      continue;
    }
    if (ch != '{') {
      out += ch;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    // "{" index [ "," alignment ] [ ":" format ] "}"
    std::size_t j = i + 1;
    std::size_t index = 0;
    bool digits = false;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && index < 1000000) {
      index = index * 10 + static_cast<std::size_t>(format[j] - '0');
      digits = true;
      ++j;
    }
    const std::size_t close = format.find('}', j);
    const bool tailOk =
        close != std::string_view::npos &&
        (j == close || format[j] == ',' || format[j] == ':') &&
        format.substr(j, close - j).find('{') == std::string_view::npos;
    if (!digits || !tailOk || index >= count) {
      // Kept as it stands.
      const std::size_t end = close == std::string_view::npos ? format.size() : close + 1;
      out.append(format.substr(i, end - i));
      i = end;
      continue;
    }
    args[index].AppendTo(out);
    i = close + 1;
  }
  return out;
}

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '!' || c == '*' || c == '(' || c == ')';
}

// Length of the valid UTF-8 sequence at s[i], 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t n;
  std::uint32_t cp;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;  // encoded surrogates are not characters
  return n;
}

}  // namespace

std::string FLog::UrlEncode(std::string_view strSrc, std::string_view /*encoding*/,
                            bool bToUpper) {
  const char* hex = bToUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(strSrc.size() * 3);
  auto percent = [&](unsigned char b) {
    out += '%';
    out += hex[b >> 4];
    out += hex[b & 15];
  };
  std::size_t i = 0;
  while (i < strSrc.size()) {
    const auto c = static_cast<unsigned char>(strSrc[i]);
    if (c < 0x80) {
      if (Unreserved(c))
        out += static_cast<char>(c);
      else if (c == ' ')
        out += bToUpper ? "%2B" : "+";
      else
        percent(c);
      ++i;
      continue;
    }
    const std::size_t n = Utf8Length(strSrc, i);
    if (n == 0) {
      // Not UTF-8: the replacement character, as for a lone surrogate.
      percent(0xEF);
      percent(0xBF);
      percent(0xBD);
      ++i;
      continue;
    }
    for (std::size_t k = 0; k < n; ++k) percent(static_cast<unsigned char>(strSrc[i + k]));
    i += n;
  }
  return out;
}

}  // namespace foundation
