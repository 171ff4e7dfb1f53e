// ZendeskManager: the support desk (phone/support_desk.h): the user's anonymous identity, the
// support screen and the help centre. Nothing in the client makes a desk object, so desk stays
// null and SetUserInfo only logs; the screens open only when a desk with its UI exists.
//
// The e-mail address is personal data: the log shows it masked (platform/masked_email.h).
//
// Main thread only; static. The desk object is borrowed.
#pragma once

#include <string>
#include <string_view>

#include "phone/support_desk.h"

namespace platform {

class ZendeskManager {
 public:
  // The support desk; null unless something makes one.
  static inline phone::SupportDesk* desk = nullptr;

  static void SetUserInfo(const std::string& email, const std::string& name);
  static void OpenSupport();
  static void OpenHelpCenter();

  // The address as the log shows it: its first character, "***" and its domain ("j***@mail.com");
  // "***" for a text without a local part and domain.
};

}  // namespace platform
