// AgeSignalsManager: the bridge from the age gate to the platform's age-signals service, through
// the application's Android plugin class (phone/age_signals_plugin.h). One request at a time: it
// sends the request id and a test scenario, and the plugin's answer, a native message carrying the
// JSON record, goes to the one waiting handler (answers are not matched to requests by id).
//
// A component of the first scene, one instance kept across scene loads; a second one destroys its
// own scene object. Main thread only. The handler is the caller's and is dropped once answered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "phone/native_message.h"
#include "platform/age_signals_result.h"

namespace platform {

class AgeSignalsManager : public engine::MonoBehaviour, public phone::INativeMessageReceiver {
 public:
  using Handler = std::function<void(const AgeSignalsResult&)>;

  static constexpr std::int32_t USER_STATUS_VERIFIED = 0;
  static constexpr std::int32_t USER_STATUS_SUPERVISED = 1;
  static constexpr std::int32_t USER_STATUS_SUPERVISED_APPROVAL_PENDING = 2;
  static constexpr std::int32_t USER_STATUS_SUPERVISED_APPROVAL_DENIED = 3;
  static constexpr std::int32_t USER_STATUS_UNKNOWN = 4;
  static constexpr std::int32_t USER_STATUS_NULL = -999;
  static constexpr std::int32_t USER_STATUS_NOT_APPLICABLE = -1000;

  static constexpr std::int32_t TEST_SCENARIO_VERIFIED = 0;
  static constexpr std::int32_t TEST_SCENARIO_SUPERVISED = 1;
  static constexpr std::int32_t TEST_SCENARIO_SUPERVISED_PENDING = 2;
  static constexpr std::int32_t TEST_SCENARIO_SUPERVISED_DENIED = 3;
  static constexpr std::int32_t TEST_SCENARIO_UNKNOWN = 4;
  static constexpr std::int32_t TEST_SCENARIO_NETWORK_ERROR = 5;

  static constexpr std::int32_t API_NOT_AVAILABLE = -1;
  static constexpr std::int32_t PLAY_STORE_NOT_FOUND = -2;
  static constexpr std::int32_t NETWORK_ERROR = -3;
  static constexpr std::int32_t PLAY_SERVICES_NOT_FOUND = -4;
  static constexpr std::int32_t CANNOT_BIND_TO_SERVICE = -5;
  static constexpr std::int32_t PLAY_STORE_VERSION_OUTDATED = -6;
  static constexpr std::int32_t PLAY_SERVICES_VERSION_OUTDATED = -7;
  static constexpr std::int32_t CLIENT_TRANSIENT_ERROR = -8;
  static constexpr std::int32_t APP_NOT_OWNED = -9;
  static constexpr std::int32_t INTERNAL_ERROR = -100;

  // The bridge; an error line and null when there is none.
  static AgeSignalsManager* Instance();
  // The bridge or null, without a line.
  static AgeSignalsManager* InstanceOrNull() { return s_instance; }

  // Sends one request; `scenario` -1 takes the scenario set with SetTestScenario (0 when none).
  void RequestAgeSignals(Handler onResult, std::string requestId = {}, std::int32_t scenario = -1);
  // The plugin's answer (the entry it calls by native message, by this name).
  void OnAgeSignalsResult(const std::string& json);

  void SetTestScenario(std::int32_t scenario) { currentTestScenario = scenario; }
  void ClearTestScenario() { currentTestScenario = -1; }
  std::int32_t CurrentTestScenario() const { return currentTestScenario; }
  bool HasInit() const { return hasInit; }
  bool HasPendingHandler() const { return static_cast<bool>(m_callback); }

  static std::string GetErrorUserFriendlyMessage(std::int32_t errorCode);
  static bool IsRetryableError(std::int32_t errorCode);

  void Awake() override;
  void OnDestroy() override;
  bool OnNativeMessage(std::string_view method, const std::string& text) override;

 private:
  void Answer(const AgeSignalsResult& result);

  static AgeSignalsManager* s_instance;
  bool hasInit = false;
  Handler m_callback;
  std::int32_t currentTestScenario = -1;
  bool m_pluginClass = false;  // the plugin class is open
};

}  // namespace platform
