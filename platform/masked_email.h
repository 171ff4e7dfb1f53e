// An e-mail address as the log may show it: personal data, so only its first character, "***"
// and its domain ("jane@mail.example" reads "j***@mail.example"); "***" for text that is no
// address (no "@", nothing before or after it).
//
// Any thread; a plain function.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline std::string MaskedEmail(std::string_view email) {
  const std::size_t at = email.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == email.size()) return "***";
  return std::string(email.substr(0, 1)) + "***" + std::string(email.substr(at));
}

}  // namespace platform
