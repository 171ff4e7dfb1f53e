// RuntimePermissions: the stand-in for the phone's runtime-permission checks (microphone,
// camera, ...). This device grants every permission unless a test or the device profile's
// "Permissions" → "Denied" (a list of permission names) says otherwise.
//
// Main thread only; Reset() forgets what tests set.
#pragma once

#include <string>

namespace phone {

class RuntimePermissions {
 public:
  static bool HasUserAuthorizedPermission(const std::string& permission);
  // For tests: grants or denies one permission, over what the profile says.
  static void SetGranted(const std::string& permission, bool granted);
  static void Reset();
};

}  // namespace phone
