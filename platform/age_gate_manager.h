// The age gate: decides at cold start, before the services that depend on the user's age start,
// in which mode the application runs: Adult (everything), Minor (start-up goes on, adult-only
// features stay off) or Blocked (locked behind a full-screen panel that cannot be dismissed).
//
// AgeGateManager asks the age-signals bridge (platform/age_signals_manager.h), waits at most
// `signalTimeout` seconds of frame time, and decides from the answer; it persists only the mode
// ("AgeGate_Mode"), the fallback flag ("AgeGate_IsFallback") and the time of the last Adult
// decision ("AgeGate_AdultTimestamp"). At start it activates `initSceneObjects`, and, once the
// mode is Adult or Minor, `startSceneObjects`; in Blocked mode only the blocking screen
// (AgeGateBlockedPanel) shows and the start objects stay (or are put back) inactive. On resume it
// asks again when the last decision was a fallback or the Adult decision is 12 hours old.
//
// A component of the first scene, one instance kept across scene loads (a second one destroys its
// own scene object). Main thread only. The scene objects in the lists and the panel belong to the
// scene; the gate holds checked handles.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/ui/ui_components.h"
#include "platform/age_signals_result.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace platform {

enum class AppMode : std::int32_t { Unknown = 0, Adult = 1, Minor = 2, Blocked = 3 };

// "Unknown", "Adult", "Minor", "Blocked" (the persisted names).
std::string_view AppModeName(AppMode mode);
// The mode of a persisted name; none for any other text.
std::optional<AppMode> ParseAppMode(std::string_view name);

// The blocking screen. Its scene object is inactive until shown; nothing on it closes it.
class AgeGateBlockedPanel : public engine::MonoBehaviour {
 public:
  static constexpr const char* kDeniedMessage =
      "Something went wrong. The app is in restricted mode now. Turn the app off and on if you "
      "believe this is a mistake. Otherwise you may need to update your Play Store App/Device to "
      "the latest version.";

  engine::Handle<engine::Text> titleText;    // child "Text" when unset
  engine::Handle<engine::Text> messageText;  // child "bottom/infor" when unset
  bool autoFindOnStart = true;
  std::string deniedTitle = "Access Blocked";
  std::string deniedMessage = kDeniedMessage;
  std::string unknownTitle = "Age Status Unknown";
  std::string unknownMessage = kDeniedMessage;

  void Start() override;
  void ShowBlockedPanel(const std::string& title, const std::string& message);
  void ShowDenied() { ShowBlockedPanel(deniedTitle, deniedMessage); }
  void ShowUnknown() { ShowBlockedPanel(unknownTitle, unknownMessage); }
  void Hide();
  void AutoFindUIComponents();
  bool IsShown() const;

  // A full-screen blocking screen in the UI model, inactive: a canvas drawn over everything with
  // a dark backdrop, the title in "Text" and the message in "bottom/infor".
  static AgeGateBlockedPanel* Create(std::string name = "AgeGateBlockedPanel");
};

class AgeGateManager : public engine::MonoBehaviour {
 public:
  using ModeResolved = std::function<void(AppMode)>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  using AnswerHandler = std::function<void(const AgeSignalsResult&)>;

  static constexpr std::string_view kModeKey = "AgeGate_Mode";
  static constexpr std::string_view kFallbackKey = "AgeGate_IsFallback";
  static constexpr std::string_view kAdultTimestampKey = "AgeGate_AdultTimestamp";

  float signalTimeout = 2.0f;   // seconds
  float adultCacheTTL = 12.0f;  // hours
  bool enableDebugLogs = true;
  std::vector<engine::Handle<engine::GameObject>> initSceneObjects;
  std::vector<engine::Handle<engine::GameObject>> startSceneObjects;
  engine::Handle<AgeGateBlockedPanel> blockedPanel;

  // The gate; an error line and null when there is none.
  static AgeGateManager* Instance();
  // The gate or null, without a line.
  static AgeGateManager* InstanceOrNull() { return s_instance; }

  AppMode CurrentMode() const { return m_currentMode; }
  bool IsAgeSignalResolved() const { return m_isAgeSignalResolved; }
  bool IsInFallbackMode() const { return m_isInFallbackMode; }
  bool IsRequestInFlight() const { return m_isRequestInFlight; }
  const std::optional<AgeSignalsResult>& LastResult() const { return m_lastResult; }

  // Stores the callback (replacing any earlier one), drops the last answer, starts the resolver.
  void InitializeOnColdStart(ModeResolved onModeResolved);
  // The resume check: asks again after a fallback or once the Adult decision has expired.
  void OnAppResumed();

  // The inner steps, open to the diagnostic runners.
  void InitActiveGame();
  void InitializeAgeGate();
  engine::Coroutine* StartResolver(std::function<void()> onComplete = {});
  void RequestAndroidAgeSignals(AnswerHandler onResult);
  void RequestiOSDAR(AnswerHandler onResult);
  void SimulateAgeVerification(AnswerHandler onResult);
  void ProcessAgeSignalResult(const AgeSignalsResult& result);
  static bool IsNonAffectedRegion(const AgeSignalsResult& result);
  static AppMode DetermineMode(const AgeSignalsResult& result);
  void HandleAPIError(const AgeSignalsResult& result);
  void FallbackToAdultMode(const std::string& reason);
  void SetMode(AppMode mode);
  void SaveModeToCache();
  bool IsAdultCacheExpired();
  void ClearInMemoryData() { m_lastResult.reset(); }
  void StartGame(AppMode mode);
  void StartActiveGame();
  void ShowBlockingScreen();
  void ShowFallbackNotification();
  void LogDebug(const std::string& message);

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // The UTC clock of the Adult timestamp; the system clock when empty. Tests only.
  static void SetClockForTesting(Clock clock);
  // "2026-12-30T17:33:27.1234567Z": the round-trip form of a UTC time.
  static std::string FormatRoundTrip(std::chrono::system_clock::time_point t);
  // The instant of a round-trip text ("Z", an offset "+hh:mm", or none for UTC; 0 to 7
  // fractional digits); none for any other text.
  static std::optional<std::chrono::system_clock::time_point> ParseRoundTrip(std::string_view text);

 private:
  static engine::Routine ResolveAgeSignalWithTimeout(engine::Handle<AgeGateManager> self,
                                                     std::function<void()> onComplete);
  void OnSignal(const AgeSignalsResult& result, const std::function<void()>& onComplete);
  void OnTimeout();
  void Resolved(AppMode mode);

  static AgeGateManager* s_instance;
  AppMode m_currentMode = AppMode::Adult;
  bool m_isAgeSignalResolved = false;
  bool m_isInFallbackMode = false;
  std::optional<AgeSignalsResult> m_lastResult;
  ModeResolved m_onModeResolved;
  bool m_signalReceived = false;
  bool m_isRequestInFlight = false;
  // Counts the requests, so that a routine of an earlier request ends without deciding.
  std::uint64_t m_request = 0;
};

}  // namespace platform
