#include "platform/dar_manager.h"

#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace platform {
namespace {

AgeSignalsResult VerifiedAdult(std::string requestId, std::int32_t errorCode, std::string message) {
  AgeSignalsResult r;
  r.success = true;
  r.requestId = std::move(requestId);
  r.userStatus = DARManager::USER_STATUS_VERIFIED;
  r.userStatusName = "VERIFIED";
  r.isUserStatusNull = false;
  r.errorCode = errorCode;
  r.errorMessage = std::move(message);
  return r;
}

}  // namespace

DARManager* DARManager::s_instance = nullptr;

DARManager* DARManager::Instance() {
  if (s_instance == nullptr)
    engine::Debug::LogError("[DAR] DARManager instance is null! Make sure it exists in the scene.");
  return s_instance;
}

void DARManager::Awake() {
  if (s_instance != nullptr && s_instance != this) {
    engine::Debug::LogWarning("[DAR] Another DARManager exists, destroying this one");
    engine::Object::Destroy(gameObject());
    return;
  }
  s_instance = this;
  engine::Object::DontDestroyOnLoad(gameObject());
  if (hasInit) return;
  gameObject()->set_name("DARManager");
  hasInit = true;
  engine::Debug::LogWarning("[DAR] Declared Age Range requires iOS 26.2 or later");
  engine::Debug::LogWarning("[DAR] No native Declared Age Range side: requests default to Adult");
}

void DARManager::OnDestroy() {
  if (s_instance == this) s_instance = nullptr;
  m_callback = nullptr;
}

void DARManager::RequestAgeVerification(Handler onResult, std::string requestId) {
  HOST_ASSERT_MAIN_THREAD("DARManager::RequestAgeVerification");
  if (!onResult) {
    engine::Debug::LogError("[DAR] Callback cannot be null");
    return;
  }
  m_callback = std::move(onResult);
  StartCoroutine(Simulate(this, std::move(requestId)));
}

engine::Routine DARManager::Simulate(DARManager* self, std::string requestId) {
  co_await engine::WaitForSeconds{kSimulationSeconds};
  if (!self->m_callback) co_return;
  Handler h = std::exchange(self->m_callback, nullptr);
  h(VerifiedAdult(std::move(requestId), 0, "DAR only available on iOS 26.2+ - default Adult Mode"));
}

void DARManager::OnDARResult(const std::string& json) {
  HOST_ASSERT_MAIN_THREAD("DARManager::OnDARResult");
  engine::Debug::Log("[DAR] Received result: " + json);
  engine::Result<AgeSignalsResult> parsed = AgeSignalsResult::FromJson(json);
  if (!parsed.ok()) {
    engine::Debug::LogError("[DAR] Failed to parse result: " + parsed.status().message());
    if (m_callback) {
      Handler h = std::exchange(m_callback, nullptr);
      h(VerifiedAdult({}, ERROR_REQUEST_FAILED,
                      "Failed to parse result - default Adult Mode: " + parsed.status().message()));
    }
    return;
  }
  if (!m_callback) {
    engine::Debug::LogWarning("[DAR] No callback registered for result");
    return;
  }
  Handler h = std::exchange(m_callback, nullptr);
  h(*parsed);
}

bool DARManager::OnNativeMessage(std::string_view method, const std::string& text) {
  if (method != "OnDARResult") return false;
  OnDARResult(text);
  return true;
}

std::string DARManager::GetStatusName(std::int32_t status) {
  switch (status) {
    case USER_STATUS_VERIFIED:
      return "VERIFIED";
    case USER_STATUS_SUPERVISED:
      return "SUPERVISED";
    case USER_STATUS_NOT_APPLICABLE:
      return "NOT_APPLICABLE";
    default:
      return "UNKNOWN";
  }
}

}  // namespace platform
