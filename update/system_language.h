// SystemLanguage: the update screen's built-in English texts, looked up by dialog title type,
// error code or progress message id. There is one set; there is no choice by language.
// Plain functions; any thread. The texts are returned by value.
#pragma once

#include <string>

namespace update {

class SystemLanguage {
 public:
  // The dialog title of an E_TitleType value; "" for any other value.
  static std::string GetTitleMsg(int titleType);
  // The text of a CCommonErrCode; "({0}){1}" with the code in both places for a code without
  // one, such as "(-22514)-22514".
  static std::string GetErrorMsg(int errCode);
  // The text of a CCommonMsgCode; "" (shows nothing) for any other id.
  static std::string GetSystemLang(int msgCode);
};

}  // namespace update
