// Failure codes of the login manager's platform look-ups, and their texts. Any thread.
#pragma once

#include <string_view>

namespace net {

enum class LoginCode : int {
  kOk = 0,
  kNoAndroidPlayer = 1,    // the Android player class is not there (any platform but Android)
  kAndroidCallFailed = 2,  // an Android call raised an error
  kUnknownLanguage = 3,    // a name the language enumeration lacks
};

// The text of a code; "unknown login code" for a value not listed.
std::string_view CodeText(LoginCode code);

}  // namespace net
