// EventManager: the scripts' and the host's way to raise an analytics event; it hands the event
// to the analytics service's shared instance (platform/firebase_manager.h).
//
// Main thread only; static, owns nothing.
#pragma once

#include <map>
#include <string>

namespace platform {

struct EventManager {
  // FirebaseManager::TraceEvent on the shared instance (nothing once the service is released).
  static void TraceEvent(const std::string& eventName,
                         const std::map<std::string, std::string>& payload);
};

}  // namespace platform
