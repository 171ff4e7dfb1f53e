#include "platform/event_manager.h"

#include "platform/firebase_manager.h"

namespace platform {

void EventManager::TraceEvent(const std::string& eventName,
                              const std::map<std::string, std::string>& payload) {
  if (FirebaseManager::IsReleased()) return;
  if (FirebaseManager* service = FirebaseManager::Instance())
    service->TraceEvent(eventName, payload);
}

}  // namespace platform
