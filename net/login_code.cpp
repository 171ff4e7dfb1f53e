#include "net/login_code.h"

namespace net {

std::string_view CodeText(LoginCode code) {
  switch (code) {
    case LoginCode::kOk:
      return "ok";
    case LoginCode::kNoAndroidPlayer:
      return "no Android player class";
    case LoginCode::kAndroidCallFailed:
      return "the Android call failed";
    case LoginCode::kUnknownLanguage:
      return "no such language";
  }
  return "unknown login code";
}

}  // namespace net
