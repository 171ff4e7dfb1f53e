// The age gate's built-in diagnostic runners, acting only when placed in a scene:
//   AgeSignalsTestExample drives the gate through its cases over the age-signals route, one
//     scenario per application start (its place kept in "TDD_TestIndex"), or all of them in one
//     run, and offers the manual checks and demos as commands;
//   DARTestExample plays the declared-age-range cases as logged simulations and runs one of its
//     scenarios per start ("DAR_TDD_TestIndex").
// They write what they see to the log ("[TDD] ", "[DAR TDD] ").
//
// Main thread only. Components; they borrow the gate and the bridges of the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "platform/age_gate_manager.h"
#include "platform/age_signals_result.h"

namespace platform {

enum class TDDTestScenario : int {
  NonAffectedRegion_EmptyUserStatus = 0,
  ColdStart_InitializationOrder = 1,
  ColdStart_TimeoutFallback = 2,
  AdultMode_Verified = 3,
  AdultMode_Supervised_Age18Plus = 4,
  AdultMode_CMPDisplay = 5,
  MinorMode_Unknown = 6,
  MinorMode_Supervised_AgeUnder18 = 7,
  MinorMode_Pending = 8,
  MinorMode_NoCMP = 9,
  MinorMode_NoTracking = 10,
  BlockedMode_Denied = 11,
  BlockedMode_ImmediateLock = 12,
  BlockedMode_Persistent = 13,
  ParentalApprovalDate_Parsing = 14,
  ErrorHandling_NetworkError = 15,
  ErrorHandling_APIUnavailable = 16,
  ErrorHandling_FallbackBehavior = 17,
  Resume_TTLExpired = 18,
  Resume_FallbackMode = 19,
  Resume_AccountSwitch = 20,
  SocialIAP_AccessCheck = 21,
  SocialIAP_TriggerRefetch = 22,
  Cache_AdultModeTTL = 23,
  Cache_ModeOnly = 24,
  Cache_NoRawData = 25,
  AllTestsComplete = 26,
};

// The scenario's name ("AdultMode_Verified", ...); "Unknown" outside 0 to 26.
const char* TDDTestScenarioName(int index);

class AgeSignalsTestExample : public engine::MonoBehaviour {
 public:
  static constexpr const char* kIndexKey = "TDD_TestIndex";
  static constexpr const char* kCompletedKeyPrefix = "TDD_TestCompleted_";
  static constexpr const char* kPendingInstallIdKey = "PendingInstallId";

  bool autoRunAllTests = false;
  float testInterval = 2.0f;
  bool runOneTDDTestPerStart = true;
  bool resetTDDTestIndex = false;
  bool useRealAgeGateFlow = true;
  bool disableBlockedPanelInTests = true;
  bool autoCleanupAfterTest = true;  // kept for the scene; not read
  float blockedPanelDemoDuration = 5.0f;
  bool keepBlockedPanelLocked = true;
  bool showBlockedPanelDemo = false;  // kept for the scene; not read
  bool testAgeGateColdStart = false;
  bool testCMPLogic = false;
  int currentTDDTestIndex = 0;

  void Start() override;

  // Manual commands.
  void RunTDDTest(int index);
  void ResetTDDIndex();
  void TestVerifiedUser();
  void TestSupervisedUser();
  void TestPendingApproval();
  void TestDeniedApproval();
  void TestUnknownStatus();
  void TestNetworkError();
  void TestNonAffectedRegion();
  void TestAgeGateColdStart();
  void TestCMPLogic();
  void TestTimeout();
  void TestResume();
  void TestSocialIAPAccess();
  void ShowDeniedPanelDemo();
  void ShowUnknownPanelDemo();
  void CheckPanelExists();
  void ForceHidePanel();
  void RealLockDenied();
  void RealLockUnknown();
  void ContentAccessExample();
  void AdPersonalizationExample();
  void SupervisedFlowExample();

  // Scenarios run (also those that did not mark themselves done), for the tests.
  int scenariosRun() const { return m_scenariosRun; }

 private:
  struct Answer {
    std::optional<AgeSignalsResult> result;
  };
  static engine::Routine StartupFlow(AgeSignalsTestExample* self);
  static engine::Routine RunScenario(AgeSignalsTestExample* self, int index);
  static engine::Routine RunAll(AgeSignalsTestExample* self);
  static engine::Routine DirectCheck(AgeSignalsTestExample* self, std::string requestId,
                                     int scenario, std::optional<AppMode> expected,
                                     bool expectBlockedPanel);
  static engine::Routine FullFlowCheck(AgeSignalsTestExample* self, int scenario, AppMode expected);
  static engine::Routine ColdStartCheck(AgeSignalsTestExample* self);
  static engine::Routine TimeoutCheck(AgeSignalsTestExample* self);
  static engine::Routine PanelDemo(AgeSignalsTestExample* self, bool denied);
  static engine::Routine RealLock(AgeSignalsTestExample* self, int scenario);
  static engine::Routine Example(AgeSignalsTestExample* self, int scenario, int kind);

  void CheckConsentModes();
  void CheckAccessModes();
  void CheckNoConsent(const char* what);
  void LogResult(const AgeSignalsResult& r);
  void HideShownPanelForTest();
  void MarkDone(int index);
  static void Verdict(bool pass, const std::string& what);

  int m_scenariosRun = 0;
};

class DARTestExample : public engine::MonoBehaviour {
 public:
  static constexpr const char* kIndexKey = "DAR_TDD_TestIndex";
  static constexpr int kScenarioCount = 16;

  bool autoRunTests = false;
  bool testAgeGateColdStart = false;
  bool runOneTDDTestPerStart = false;
  bool resetTDDTestIndex = false;
  int currentTDDTestIndex = 0;

  void Start() override;
  void RunDARTest(int index);
  static const char* ScenarioName(int index);

 private:
  static engine::Routine Simulations(DARTestExample* self);
  void ColdStart();
};

}  // namespace platform
