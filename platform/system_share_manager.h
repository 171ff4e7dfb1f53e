// SystemShareManager: the system share sheet and SMS, through the app's Android share helper
// (`com.ombrelune.share.AndroidSystemShare`, phone/system_share_plugin.h).
//
// Main thread only. A plain singleton for the run.
#pragma once

#include <string>

#include "foundation/singleton_base.h"

namespace platform {

class SystemShareManager : public foundation::SingletonBase<SystemShareManager> {
 public:
  // Opens the share sheet with `title` and the chooser's text.
  void StartSystemShare(const std::string& title, const std::string& chooserText);
  // Opens the messaging app with a message to `phone`.
  void SendMsg(const std::string& phone, const std::string& text);

 private:
  friend class foundation::SingletonBase<SystemShareManager>;
  SystemShareManager() = default;
};

}  // namespace platform
