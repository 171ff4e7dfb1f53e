#include "platform/age_signals_manager.h"

#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "foundation/log_client.h"
#include "phone/age_signals_plugin.h"
#include "phone/plugin_registry.h"

namespace platform {
namespace {

constexpr std::string_view kPluginClass = phone::AgeSignalsPlugin::kClass;

AgeSignalsResult Failed(std::int32_t code, std::string message) {
  AgeSignalsResult r;
  r.success = false;
  r.errorCode = code;
  r.errorMessage = std::move(message);
  return r;
}

}  // namespace

AgeSignalsManager* AgeSignalsManager::s_instance = nullptr;

AgeSignalsManager* AgeSignalsManager::Instance() {
  if (s_instance == nullptr)
    engine::Debug::LogError(
        "[AgeSignals] AgeSignalsManager instance is null! Make sure it exists in the scene.");
  return s_instance;
}

void AgeSignalsManager::Awake() {
  if (s_instance != nullptr && s_instance != this) {
    engine::Debug::LogWarning("[AgeSignals] Another AgeSignalsManager exists, destroying this one");
    engine::Object::Destroy(gameObject());
    return;
  }
  s_instance = this;
  engine::Object::DontDestroyOnLoad(gameObject());
  if (hasInit) return;
  phone::PluginRegistry& plugins = phone::PluginRegistry::Instance();
  engine::Status opened = plugins.Construct(kPluginClass);
  engine::Status initialised =
      opened.ok() ? plugins.Call(kPluginClass, "initialize").status() : opened;
  if (!initialised.ok()) {
    engine::Debug::LogError("[AgeSignals] Plugin initialization failed: " + initialised.message());
    return;
  }
  m_pluginClass = true;
  hasInit = true;
  engine::Debug::Log("[AgeSignals] Plugin initialized");
}

void AgeSignalsManager::OnDestroy() {
  if (s_instance == this) s_instance = nullptr;
  m_callback = nullptr;
  m_pluginClass = false;
}

void AgeSignalsManager::RequestAgeSignals(Handler onResult, std::string requestId,
                                          std::int32_t scenario) {
  HOST_ASSERT_MAIN_THREAD("AgeSignalsManager::RequestAgeSignals");
  if (!onResult) {
    engine::Debug::LogError("[AgeSignals] Callback cannot be null");
    return;
  }
  if (scenario == -1) scenario = currentTestScenario >= 0 ? currentTestScenario : 0;
  if (!hasInit) {
    onResult(Failed(INTERNAL_ERROR, "Manager not initialized"));
    return;
  }
  m_callback = std::move(onResult);
  if (requestId.empty()) requestId = foundation::NewLogGuid();
  engine::Debug::Log("[AgeSignals] Requesting age signals with ID: " + requestId +
                     ", Scenario: " + std::to_string(scenario));
  engine::Result<phone::PluginValue> sent = phone::PluginRegistry::Instance().Call(
      kPluginClass, "requestAgeSignals", {requestId, scenario});
  if (!sent.ok()) {
    engine::Debug::LogError("[AgeSignals] Request failed: " + sent.status().message());
    Handler h = std::exchange(m_callback, nullptr);
    h(Failed(INTERNAL_ERROR, sent.status().message()));
  }
}

void AgeSignalsManager::OnAgeSignalsResult(const std::string& json) {
  HOST_ASSERT_MAIN_THREAD("AgeSignalsManager::OnAgeSignalsResult");
  engine::Debug::Log("[AgeSignals] Received result: " + json);
  engine::Result<AgeSignalsResult> parsed = AgeSignalsResult::FromJson(json);
  if (!parsed.ok()) {
    engine::Debug::LogError("[AgeSignals] Failed to parse result: " + parsed.status().message());
    if (m_callback)
      Answer(Failed(INTERNAL_ERROR, "Failed to parse result: " + parsed.status().message()));
    return;
  }
  if (!m_callback) {
    engine::Debug::LogWarning("[AgeSignals] No callback registered for result");
    return;
  }
  Answer(*parsed);
}

void AgeSignalsManager::Answer(const AgeSignalsResult& result) {
  // Cleared before the call: the handler may send the next request.
  Handler h = std::exchange(m_callback, nullptr);
  h(result);
}

bool AgeSignalsManager::OnNativeMessage(std::string_view method, const std::string& text) {
  if (method != "OnAgeSignalsResult") return false;
  OnAgeSignalsResult(text);
  return true;
}

std::string AgeSignalsManager::GetErrorUserFriendlyMessage(std::int32_t errorCode) {
  switch (errorCode) {
    case API_NOT_AVAILABLE:
      return "Please update Google Play Store to the latest version";
    case PLAY_STORE_NOT_FOUND:
      return "Google Play Store not found. Please install or enable it";
    case NETWORK_ERROR:
      return "Network connection failed. Please check your connection";
    case PLAY_SERVICES_NOT_FOUND:
      return "Google Play Services is required. Please install it";
    case CANNOT_BIND_TO_SERVICE:
      return "Service connection failed. Please try again later";
    case PLAY_STORE_VERSION_OUTDATED:
      return "Please update Google Play Store";
    case PLAY_SERVICES_VERSION_OUTDATED:
      return "Please update Google Play Services";
    case CLIENT_TRANSIENT_ERROR:
      return "Request failed. Please try again later";
    case APP_NOT_OWNED:
      return "Please download this app from Google Play Store";
    case INTERNAL_ERROR:
      return "Internal error. Please try again later";
    default:
      return "Unknown error";
  }
}

bool AgeSignalsManager::IsRetryableError(std::int32_t errorCode) {
  return errorCode >= CLIENT_TRANSIENT_ERROR && errorCode <= API_NOT_AVAILABLE;
}

}  // namespace platform
