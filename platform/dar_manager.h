// DARManager: the counterpart of the age-signals bridge for the declared-age-range service. It
// has no native side in this build: every request is answered by a simulation that reports a
// verified adult after 0.5 seconds. A native side would answer through OnDARResult on the scene
// object "DARManager" (the name the bridge gives its object) with the answer record of
// platform/age_signals_result.h.
//
// A component, one instance kept across scene loads; a second one destroys its own scene object.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/routine.h"
#include "phone/native_message.h"
#include "platform/age_signals_result.h"

namespace platform {

class DARManager : public engine::MonoBehaviour, public phone::INativeMessageReceiver {
 public:
  using Handler = std::function<void(const AgeSignalsResult&)>;

  static constexpr std::int32_t USER_STATUS_VERIFIED = 1;
  static constexpr std::int32_t USER_STATUS_SUPERVISED = 2;
  static constexpr std::int32_t USER_STATUS_UNKNOWN = 3;
  static constexpr std::int32_t USER_STATUS_NOT_APPLICABLE = 4;
  static constexpr std::int32_t ERROR_API_NOT_AVAILABLE = -1;
  static constexpr std::int32_t ERROR_NOT_ELIGIBLE = -2;
  static constexpr std::int32_t ERROR_REQUEST_FAILED = -3;
  static constexpr std::int32_t ERROR_TIMEOUT = -4;
  static constexpr double kSimulationSeconds = 0.5;

  // The bridge; an error line and null when there is none.
  static DARManager* Instance();
  static DARManager* InstanceOrNull() { return s_instance; }

  void RequestAgeVerification(Handler onResult, std::string requestId = {});
  void OnDARResult(const std::string& json);
  bool IsDARAvailable() const { return false; }
  bool HasInit() const { return hasInit; }
  static std::string GetStatusName(std::int32_t status);

  void Awake() override;
  void OnDestroy() override;
  bool OnNativeMessage(std::string_view method, const std::string& text) override;

 private:
  static engine::Routine Simulate(DARManager* self, std::string requestId);

  static DARManager* s_instance;
  bool hasInit = false;
  Handler m_callback;
};

}  // namespace platform
