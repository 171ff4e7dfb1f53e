#include "platform/firebase_manager.h"

#include <utility>

#include "engine/handle.h"
#include "engine/log.h"
#include "engine/seam.h"

namespace platform {

std::string FirebaseManager::MaskedToken(std::string_view token) {
  if (token.size() <= 8) return "***";
  return std::string(token.substr(0, 4)) + "***(" + std::to_string(token.size()) + " chars)";
}

void FirebaseManager::OnInit() {
  phone::FirebaseSdk::CheckAndFixDependencies(
      [self = engine::Handle<FirebaseManager>(this)](
          engine::Result<phone::FirebaseDependencyStatus> answer) {
        if (FirebaseManager* live = self.get()) live->OnDependencies(std::move(answer));
      });
}

void FirebaseManager::OnDependencies(engine::Result<phone::FirebaseDependencyStatus> answer) {
  if (!answer) {
    // A check that could not finish leaves the status as it was.
    engine::Debug::LogError("Could not resolve all Firebase dependencies: " + answer.message());
    return;
  }
  m_dependencyStatus = *answer;
  const std::string status = phone::DependencyStatusName(m_dependencyStatus);
  if (m_dependencyStatus != phone::FirebaseDependencyStatus::Available) {
    engine::Debug::LogError("Could not resolve all Firebase dependencies: " + status);
    return;
  }
  engine::Debug::Log("Firebase init success: " + status);
  phone::FirebaseSdk::SetAnalyticsCollectionEnabled(true);
  phone::FirebaseSdk::SetTokenHandler([](const std::string& token) {
    engine::Debug::Log("Firebase Received Registration Token: " + MaskedToken(token));
    MsgToken = token;
  });
  phone::FirebaseSdk::SetMessageHandler([](const phone::FirebaseMessage& message) {
    engine::Debug::Log("Firebase Received a new message from: " + message.From);
  });
}

void FirebaseManager::OnRelease() {
  phone::FirebaseSdk::SetTokenHandler(nullptr);
  phone::FirebaseSdk::SetMessageHandler(nullptr);
}

void FirebaseManager::TraceEvent(const std::string& name,
                                 const std::map<std::string, std::string>& payload) {
  phone::FirebaseSdk::Parameters parameters(payload.begin(), payload.end());
  if (engine::Status logged = phone::FirebaseSdk::LogEvent(name, std::move(parameters)); !logged)
    engine::Debug::LogError("Firebase TraceEvent " + name + " failed: " + logged.message());
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.FirebaseManager.MsgToken",
                                         engine::ResetLayer::Platform,
                                         [] { FirebaseManager::MsgToken.clear(); }};

}  // namespace
}  // namespace platform
