#include "platform/age_gate_test_runners.h"

#include <memory>
#include <string>
#include <utility>

#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/time.h"
#include "platform/age_signals_manager.h"
#include "platform/google_cmp_manager.h"

namespace platform {
namespace {

using Prefs = engine::PlayerPrefs;

constexpr int kLastScenario = static_cast<int>(TDDTestScenario::AllTestsComplete);
constexpr double kFullFlowWait = 5.0;

const char* const kScenarioNames[] = {
    "NonAffectedRegion_EmptyUserStatus",
    "ColdStart_InitializationOrder",
    "ColdStart_TimeoutFallback",
    "AdultMode_Verified",
    "AdultMode_Supervised_Age18Plus",
    "AdultMode_CMPDisplay",
    "MinorMode_Unknown",
    "MinorMode_Supervised_AgeUnder18",
    "MinorMode_Pending",
    "MinorMode_NoCMP",
    "MinorMode_NoTracking",
    "BlockedMode_Denied",
    "BlockedMode_ImmediateLock",
    "BlockedMode_Persistent",
    "ParentalApprovalDate_Parsing",
    "ErrorHandling_NetworkError",
    "ErrorHandling_APIUnavailable",
    "ErrorHandling_FallbackBehavior",
    "Resume_TTLExpired",
    "Resume_FallbackMode",
    "Resume_AccountSwitch",
    "SocialIAP_AccessCheck",
    "SocialIAP_TriggerRefetch",
    "Cache_AdultModeTTL",
    "Cache_ModeOnly",
    "Cache_NoRawData",
    "AllTestsComplete",
};

void Log(const std::string& m) { engine::Debug::Log("[TDD] " + m); }
void Warn(const std::string& m) { engine::Debug::LogWarning("[TDD] " + m); }
void Error(const std::string& m) { engine::Debug::LogError("[TDD] " + m); }
void DarLog(const std::string& m) { engine::Debug::Log("[DAR TDD] " + m); }

std::string ModeName(AppMode m) { return std::string(AppModeName(m)); }

void DeleteAgeGateKeys() {
  Prefs::DeleteKey(AgeGateManager::kModeKey);
  Prefs::DeleteKey(AgeGateManager::kAdultTimestampKey);
  Prefs::DeleteKey(AgeGateManager::kFallbackKey);
  Prefs::Save();
}

// The gate's inner SetMode, by the mode's name.
void SetModeByName(AgeGateManager* gate, const char* name) {
  if (std::optional<AppMode> m = ParseAppMode(name)) gate->SetMode(*m);
}

const char* Recommendation(const AgeSignalsResult& r) {
  if (!r.success) return "Recommendation: keep the stored decision or fall back to Adult Mode";
  switch (r.userStatus) {
    case 0:
      return "Recommendation: full access (Adult Mode)";
    case 1:
      return "Recommendation: age-appropriate content for the age range";
    case 2:
      return "Recommendation: wait for parental approval (Minor Mode)";
    case 3:
      return "Recommendation: lock the app (Blocked Mode)";
    case 4:
      return "Recommendation: restricted content (Minor Mode)";
    default:
      return "Recommendation: treat as Adult Mode";
  }
}

}  // namespace

const char* TDDTestScenarioName(int index) {
  if (index < 0 || index > kLastScenario) return "Unknown";
  return kScenarioNames[index];
}

// ---- Age-signals runner ----

void AgeSignalsTestExample::Start() { StartCoroutine(StartupFlow(this)); }

engine::Routine AgeSignalsTestExample::StartupFlow(AgeSignalsTestExample* self) {
  while (AgeGateManager::InstanceOrNull() == nullptr) co_await engine::WaitForSeconds{0.1};
  double waited = 0;
  while (!AgeGateManager::InstanceOrNull()->IsAgeSignalResolved() && waited < 10.0) {
    waited += engine::Time::deltaTime();
    co_await engine::NextFrame{};
    if (AgeGateManager::InstanceOrNull() == nullptr) co_return;
  }
  if (AgeGateManager::InstanceOrNull()->IsAgeSignalResolved())
    Log("Age Gate resolved, mode: " + ModeName(AgeGateManager::InstanceOrNull()->CurrentMode()));
  else
    Warn("Age Gate not resolved after 10s, going on");
  co_await engine::WaitForSeconds{1.0};
  if (self->runOneTDDTestPerStart) {
    if (self->resetTDDTestIndex) self->ResetTDDIndex();
    self->currentTDDTestIndex = Prefs::GetInt(kIndexKey, 0);
    co_await engine::WaitForSeconds{1.0};
    co_await RunScenario(self, self->currentTDDTestIndex);
    co_return;
  }
  if (self->autoRunAllTests) self->StartCoroutine(RunAll(self));
  if (self->testAgeGateColdStart) {
    co_await engine::WaitForSeconds{1.0};
    self->TestAgeGateColdStart();
  }
  if (self->testCMPLogic) {
    co_await engine::WaitForSeconds{1.0};
    self->TestCMPLogic();
  }
}

void AgeSignalsTestExample::ResetTDDIndex() {
  currentTDDTestIndex = 0;
  Prefs::SetInt(kIndexKey, 0);
  for (int i = 0; i <= 25; ++i) Prefs::DeleteKey(kCompletedKeyPrefix + std::to_string(i));
  Prefs::Save();
  resetTDDTestIndex = false;
  Log("TDD test index reset to 0");
}

void AgeSignalsTestExample::RunTDDTest(int index) { StartCoroutine(RunScenario(this, index)); }

void AgeSignalsTestExample::MarkDone(int index) {
  Prefs::SetInt(kCompletedKeyPrefix + std::to_string(index), 1);
  engine::Debug::Log("\n[TDD] ✅ Test #" + std::to_string(index) + " completed!");
  engine::Debug::Log("[TDD] Next test will run on next app start.\n");
  currentTDDTestIndex = index + 1;
  Prefs::SetInt(kIndexKey, currentTDDTestIndex);
  Prefs::Save();
}

void AgeSignalsTestExample::HideShownPanelForTest() {
  if (!disableBlockedPanelInTests || keepBlockedPanelLocked) return;
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  if (gate == nullptr) return;
  if (AgeGateBlockedPanel* panel = gate->blockedPanel.get(); panel && panel->IsShown())
    panel->Hide();
}

void AgeSignalsTestExample::Verdict(bool pass, const std::string& what) {
  if (pass)
    Log("✅ PASS: " + what);
  else
    Error("❌ FAIL: " + what);
}

void AgeSignalsTestExample::CheckNoConsent(const char* what) {
  Verdict(!GoogleCmpManager::IsInitialized(), std::string(what) + ": consent not initialised");
}

void AgeSignalsTestExample::LogResult(const AgeSignalsResult& r) {
  Log("Request ID: " + r.requestId);
  if (!r.success) {
    Log("Error code: " + std::to_string(r.errorCode));
    Log("Error message: " + r.errorMessage);
    Log(Recommendation(r));
    return;
  }
  Log("Status: " + r.userStatusName + " (" + std::to_string(r.userStatus) + ")");
  Log(std::string("Verified: ") + (r.isVerified ? "True" : "False"));
  Log("Age range: " + std::to_string(r.ageLower) + "-" + std::to_string(r.ageUpper));
  Log("Install ID: " + r.installId);
  if (r.HasApprovalDate())
    Log("Approval date: " + r.ApprovalDateText() + " UTC (raw " +
        std::to_string(r.mostRecentApprovalDate) + ")");
  else
    Log("Approval date: none");
  Log(Recommendation(r));
}

engine::Routine AgeSignalsTestExample::RunScenario(AgeSignalsTestExample* self, int index) {
  ++self->m_scenariosRun;
  engine::Debug::Log(std::string(60, '='));
  Log("TDD Test #" + std::to_string(index) + ": " + TDDTestScenarioName(index));
  engine::Debug::Log(std::string(60, '='));
  if (index < 0 || index > kLastScenario) {
    Error("TDD test index out of range: " + std::to_string(index));
    self->currentTDDTestIndex = index + 1;
    Prefs::SetInt(kIndexKey, self->currentTDDTestIndex);
    Prefs::Save();
    co_return;
  }
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  if (gate == nullptr) {
    Error("AgeGateManager not found");
    co_return;
  }
  using S = TDDTestScenario;
  const auto scenario = static_cast<S>(index);
  if (scenario != S::AllTestsComplete && scenario != S::BlockedMode_Persistent)
    self->HideShownPanelForTest();
  bool done = true;
  switch (scenario) {
    case S::NonAffectedRegion_EmptyUserStatus:
      co_await DirectCheck(self, "test_non_affected", 0, AppMode::Adult, false);
      break;
    case S::ColdStart_InitializationOrder:
      co_await ColdStartCheck(self);
      break;
    case S::ColdStart_TimeoutFallback:
      co_await TimeoutCheck(self);
      break;
    case S::AdultMode_Verified:
      if (self->useRealAgeGateFlow)
        co_await FullFlowCheck(self, 0, AppMode::Adult);
      else
        co_await DirectCheck(self, "test_verified", 0, AppMode::Adult, false);
      break;
    case S::AdultMode_Supervised_Age18Plus:
    case S::MinorMode_Supervised_AgeUnder18: {
      const AppMode expected =
          scenario == S::AdultMode_Supervised_Age18Plus ? AppMode::Adult : AppMode::Minor;
      if (self->useRealAgeGateFlow)
        co_await FullFlowCheck(self, 1, expected);
      else
        co_await DirectCheck(self, "test_supervised", 1, std::nullopt, false);
      break;
    }
    case S::AdultMode_CMPDisplay:
      self->CheckConsentModes();
      break;
    case S::MinorMode_Unknown:
      co_await DirectCheck(self, "test_unknown", 4, AppMode::Minor, false);
      self->CheckNoConsent("Minor (unknown)");
      break;
    case S::MinorMode_Pending:
      if (self->useRealAgeGateFlow)
        co_await FullFlowCheck(self, 2, AppMode::Minor);
      else
        co_await DirectCheck(self, "test_pending", 2, AppMode::Minor, false);
      self->CheckNoConsent("Minor (pending)");
      break;
    case S::MinorMode_NoCMP:
      SetModeByName(gate, "Minor");
      self->CheckNoConsent("Minor");
      break;
    case S::MinorMode_NoTracking:
      SetModeByName(gate, "Minor");
      AppTrackingTransparencyRequest::RequestATT();
      Log("Manual check: no app-tracking prompt in Minor Mode");
      break;
    case S::BlockedMode_Denied:
    case S::BlockedMode_ImmediateLock:
      co_await DirectCheck(self, "test_denied", 3, AppMode::Blocked, true);
      self->CheckNoConsent("Blocked");
      break;
    case S::BlockedMode_Persistent:
      self->keepBlockedPanelLocked = true;
      co_await DirectCheck(self, "test_denied", 3, AppMode::Blocked, true);
      Log("Blocked Mode persists: this test runs again at every start");
      done = false;
      break;
    case S::ParentalApprovalDate_Parsing:
      co_await DirectCheck(self, "tdd_approval_date", 1, std::nullopt, false);
      break;
    case S::ErrorHandling_NetworkError:
    case S::ErrorHandling_APIUnavailable:
    case S::ErrorHandling_FallbackBehavior:
      co_await DirectCheck(self, "test_network_error", 5, std::nullopt, false);
      Log("Mode after the error: " + ModeName(gate->CurrentMode()) +
          " (Fallback: " + (gate->IsInFallbackMode() ? "True" : "False") + ")");
      break;
    case S::Resume_TTLExpired:
    case S::Resume_FallbackMode:
    case S::Resume_AccountSwitch:
      gate->OnAppResumed();
      Log("Manual check: a re-fetch happens only after a fallback or an expired Adult decision");
      break;
    case S::SocialIAP_AccessCheck:
      self->CheckAccessModes();
      break;
    case S::SocialIAP_TriggerRefetch:
    case S::Cache_AdultModeTTL:
      Log("Adult cache TTL: " + std::to_string(static_cast<int>(gate->adultCacheTTL)) + " hours");
      Log("Manual check: social and purchase entry points re-check the mode");
      break;
    case S::Cache_ModeOnly:
    case S::Cache_NoRawData:
      Log("Stored mode: " + Prefs::GetString(AgeGateManager::kModeKey));
      Log("Manual check: only the mode, the fallback flag and the Adult timestamp are stored");
      break;
    case S::AllTestsComplete:
      Log("🎉 ALL TDD TESTS COMPLETED! 🎉");
      Log("Set resetTDDTestIndex to run them again from the start");
      done = false;
      break;
  }
  if (done) self->MarkDone(index);
}

engine::Routine AgeSignalsTestExample::DirectCheck(AgeSignalsTestExample* self,
                                                   std::string requestId, int scenario,
                                                   std::optional<AppMode> expected,
                                                   bool expectBlockedPanel) {
  AgeSignalsManager* bridge = AgeSignalsManager::Instance();
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  if (bridge == nullptr || gate == nullptr) co_return;
  auto answer = std::make_shared<Answer>();
  bridge->RequestAgeSignals([answer](const AgeSignalsResult& r) { answer->result = r; }, requestId,
                            scenario);
  double waited = 0;
  while (!answer->result && waited < kFullFlowWait) {
    waited += engine::Time::deltaTime();
    co_await engine::NextFrame{};
  }
  if (!answer->result) {
    Error("No answer within 5s");
    co_return;
  }
  self->LogResult(*answer->result);
  gate = AgeGateManager::InstanceOrNull();
  if (gate == nullptr) co_return;
  gate->ProcessAgeSignalResult(*answer->result);
  if (scenario == AgeSignalsManager::TEST_SCENARIO_SUPERVISED && !expected) {
    const AgeSignalsResult& r = *answer->result;
    expected = r.ageLower >= 18 ? AppMode::Adult : AppMode::Minor;
  }
  if (expected)
    Verdict(gate->CurrentMode() == *expected,
            "expected " + ModeName(*expected) + ", got " + ModeName(gate->CurrentMode()));
  if (expectBlockedPanel) {
    co_await engine::WaitForSeconds{0.5};
    gate = AgeGateManager::InstanceOrNull();
    AgeGateBlockedPanel* panel = gate ? gate->blockedPanel.get() : nullptr;
    Verdict(panel != nullptr && panel->IsShown(), "blocking panel shown");
  }
}

engine::Routine AgeSignalsTestExample::FullFlowCheck(AgeSignalsTestExample* self, int scenario,
                                                     AppMode expected) {
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  if (AgeSignalsManager* bridge = AgeSignalsManager::Instance()) bridge->SetTestScenario(scenario);
  if (gate == nullptr) co_return;
  DeleteAgeGateKeys();
  gate->ClearInMemoryData();
  auto resolved = std::make_shared<std::optional<AppMode>>();
  gate->InitializeOnColdStart([resolved](AppMode m) { *resolved = m; });
  double waited = 0;
  while (!*resolved && waited < kFullFlowWait) {
    waited += engine::Time::deltaTime();
    co_await engine::NextFrame{};
  }
  gate = AgeGateManager::InstanceOrNull();
  if (!*resolved || gate == nullptr) {
    Error("Full flow: no decision within 5s");
    co_return;
  }
  Log(std::string("Resolved: ") + (gate->IsAgeSignalResolved() ? "True" : "False") +
      ", mode: " + ModeName(gate->CurrentMode()) + ", fallback: " +
      (gate->IsInFallbackMode() ? "True" : "False") + ", callback mode: " + ModeName(**resolved));
  Verdict(gate->CurrentMode() == expected,
          "expected " + ModeName(expected) + ", got " + ModeName(gate->CurrentMode()));
  Verdict(GoogleCmpManager::IsInitialized() == false || expected == AppMode::Adult,
          "consent only in Adult Mode");
  if (expected != AppMode::Blocked) co_return;
  AgeGateBlockedPanel* panel = gate->blockedPanel.get();
  Verdict(panel != nullptr && panel->IsShown(), "blocking panel shown");
  if (self->keepBlockedPanelLocked || panel == nullptr) co_return;
  co_await engine::WaitForSeconds{self->blockedPanelDemoDuration};
  if (AgeGateManager* g = AgeGateManager::InstanceOrNull())
    if (AgeGateBlockedPanel* p = g->blockedPanel.get()) p->Hide();
}

engine::Routine AgeSignalsTestExample::ColdStartCheck(AgeSignalsTestExample* self) {
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  if (gate == nullptr) co_return;
  auto checked = std::make_shared<bool>(false);
  gate->InitializeOnColdStart([checked](AppMode mode) {
    *checked = true;
    Log("Cold start resolved: " + ModeName(mode));
    std::optional<bool> consent;
    GoogleCmpManager::InitializeAndShowCMP([&consent](bool ok) { consent = ok; });
    switch (mode) {
      case AppMode::Adult:
        Verdict(consent == true, "Adult: consent shown");
        break;
      case AppMode::Minor:
        Verdict(consent == false, "Minor: consent not shown");
        break;
      case AppMode::Blocked: {
        AgeGateManager* g = AgeGateManager::InstanceOrNull();
        AgeGateBlockedPanel* panel = g ? g->blockedPanel.get() : nullptr;
        Verdict(panel != nullptr && panel->IsShown(), "Blocked: panel shown");
        Verdict(consent == false, "Blocked: consent not shown");
        break;
      }
      case AppMode::Unknown:
        break;
    }
  });
  double waited = 0;
  while (!*checked && waited < kFullFlowWait) {
    waited += engine::Time::deltaTime();
    co_await engine::NextFrame{};
  }
  if (!*checked) Error("Cold start: no decision within 5s");
}

engine::Routine AgeSignalsTestExample::TimeoutCheck(AgeSignalsTestExample* self) {
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  if (gate == nullptr) co_return;
  const float saved = gate->signalTimeout;
  gate->signalTimeout = 0.1f;
  auto resolved = std::make_shared<std::optional<AppMode>>();
  gate->InitializeOnColdStart([resolved](AppMode m) {
    if (!*resolved) *resolved = m;
  });
  double waited = 0;
  while (!*resolved && waited < kFullFlowWait) {
    waited += engine::Time::deltaTime();
    co_await engine::NextFrame{};
  }
  if (AgeGateManager* g = AgeGateManager::InstanceOrNull()) g->signalTimeout = saved;
  Verdict(*resolved == AppMode::Adult, "time-out decides Adult Mode");
}

void AgeSignalsTestExample::CheckConsentModes() {
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  if (gate == nullptr) return;
  for (const char* name : {"Adult", "Minor", "Blocked"}) {
    SetModeByName(gate, name);
    std::optional<bool> ok;
    GoogleCmpManager::InitializeAndShowCMP([&ok](bool r) { ok = r; });
    const bool adult = std::string(name) == "Adult";
    Verdict(ok == adult, std::string(name) + ": consent " + (adult ? "allowed" : "refused"));
  }
}

void AgeSignalsTestExample::CheckAccessModes() {
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  if (gate == nullptr) return;
  for (const char* name : {"Adult", "Minor", "Blocked"}) {
    SetModeByName(gate, name);
    const bool allowed = gate->CurrentMode() == AppMode::Adult;
    Log(std::string(name) + ": social and purchases " + (allowed ? "allowed" : "not allowed"));
  }
}

engine::Routine AgeSignalsTestExample::RunAll(AgeSignalsTestExample* self) {
  co_await engine::WaitForSeconds{1.0};
  void (AgeSignalsTestExample::*const steps[])() = {
      &AgeSignalsTestExample::TestVerifiedUser,
      &AgeSignalsTestExample::TestSupervisedUser,
      &AgeSignalsTestExample::TestPendingApproval,
      &AgeSignalsTestExample::TestDeniedApproval,
      &AgeSignalsTestExample::TestUnknownStatus,
      &AgeSignalsTestExample::TestNetworkError,
      &AgeSignalsTestExample::TestNonAffectedRegion,
      &AgeSignalsTestExample::TestAgeGateColdStart,
      &AgeSignalsTestExample::TestCMPLogic,
      &AgeSignalsTestExample::TestTimeout,
      &AgeSignalsTestExample::TestResume,
      &AgeSignalsTestExample::TestSocialIAPAccess,
  };
  for (auto step : steps) {
    (self->*step)();
    co_await engine::WaitForSeconds{self->testInterval};
  }
  Log("All age-signals checks ran");
}

void AgeSignalsTestExample::TestVerifiedUser() {
  StartCoroutine(DirectCheck(this, "test_verified", 0, AppMode::Adult, false));
}
void AgeSignalsTestExample::TestSupervisedUser() {
  StartCoroutine(DirectCheck(this, "test_supervised", 1, std::nullopt, false));
}
void AgeSignalsTestExample::TestPendingApproval() {
  StartCoroutine(DirectCheck(this, "test_pending", 2, AppMode::Minor, false));
}
void AgeSignalsTestExample::TestDeniedApproval() {
  StartCoroutine(DirectCheck(this, "test_denied", 3, AppMode::Blocked, true));
}
void AgeSignalsTestExample::TestUnknownStatus() {
  StartCoroutine(DirectCheck(this, "test_unknown", 4, AppMode::Minor, false));
}
void AgeSignalsTestExample::TestNetworkError() {
  StartCoroutine(DirectCheck(this, "test_network_error", 5, std::nullopt, false));
}
void AgeSignalsTestExample::TestNonAffectedRegion() {
  StartCoroutine(DirectCheck(this, "test_non_affected", 0, AppMode::Adult, false));
}
void AgeSignalsTestExample::TestAgeGateColdStart() { StartCoroutine(ColdStartCheck(this)); }
void AgeSignalsTestExample::TestCMPLogic() { CheckConsentModes(); }
void AgeSignalsTestExample::TestTimeout() { StartCoroutine(TimeoutCheck(this)); }
void AgeSignalsTestExample::TestResume() {
  if (AgeGateManager* gate = AgeGateManager::InstanceOrNull()) gate->OnAppResumed();
}
void AgeSignalsTestExample::TestSocialIAPAccess() { CheckAccessModes(); }

engine::Routine AgeSignalsTestExample::PanelDemo(AgeSignalsTestExample* self, bool denied) {
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  AgeGateBlockedPanel* panel = gate ? gate->blockedPanel.get() : nullptr;
  if (panel == nullptr) {
    Warn("No blocking panel to show");
    co_return;
  }
  if (denied)
    panel->ShowDenied();
  else
    panel->ShowUnknown();
  if (self->keepBlockedPanelLocked) co_return;
  co_await engine::WaitForSeconds{self->blockedPanelDemoDuration};
  if (AgeGateManager* g = AgeGateManager::InstanceOrNull())
    if (AgeGateBlockedPanel* p = g->blockedPanel.get()) p->Hide();
}

void AgeSignalsTestExample::ShowDeniedPanelDemo() { StartCoroutine(PanelDemo(this, true)); }
void AgeSignalsTestExample::ShowUnknownPanelDemo() { StartCoroutine(PanelDemo(this, false)); }

void AgeSignalsTestExample::CheckPanelExists() {
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  Verdict(gate != nullptr && gate->blockedPanel, "blocking panel exists");
}

void AgeSignalsTestExample::ForceHidePanel() {
  if (AgeGateManager* gate = AgeGateManager::InstanceOrNull())
    if (AgeGateBlockedPanel* panel = gate->blockedPanel.get()) panel->Hide();
}

engine::Routine AgeSignalsTestExample::RealLock(AgeSignalsTestExample* self, int scenario) {
  co_await engine::WaitForSeconds{3.0};
  self->keepBlockedPanelLocked = true;
  co_await DirectCheck(self, "test_real_lock", scenario, AppMode::Blocked, true);
}

void AgeSignalsTestExample::RealLockDenied() { StartCoroutine(RealLock(this, 3)); }
void AgeSignalsTestExample::RealLockUnknown() { StartCoroutine(RealLock(this, 4)); }

engine::Routine AgeSignalsTestExample::Example(AgeSignalsTestExample* self, int scenario,
                                               int kind) {
  AgeSignalsManager* bridge = AgeSignalsManager::Instance();
  if (bridge == nullptr) co_return;
  auto answer = std::make_shared<Answer>();
  bridge->RequestAgeSignals([answer](const AgeSignalsResult& r) { answer->result = r; }, {},
                            scenario);
  double waited = 0;
  while (!answer->result && waited < kFullFlowWait) {
    waited += engine::Time::deltaTime();
    co_await engine::NextFrame{};
  }
  if (!answer->result) {
    Error("No answer within 5s");
    co_return;
  }
  const AgeSignalsResult& r = *answer->result;
  switch (kind) {
    case 0:
      Log(std::string("Content access: ") + (r.CanAccessContent() ? "allowed" : "restricted") +
          " - " + r.GetUserFriendlyStatusMessage());
      break;
    case 1:
      Log(std::string("Ads: ") +
          (r.success && r.userStatus == AgeSignalsManager::USER_STATUS_VERIFIED
               ? "personalised"
               : "not personalised"));
      break;
    default:
      if (r.userStatus == AgeSignalsManager::USER_STATUS_SUPERVISED_APPROVAL_PENDING &&
          !r.installId.empty()) {
        Prefs::SetString(kPendingInstallIdKey, r.installId);
        Prefs::Save();
        Log("Supervised flow: waiting for approval, install id saved");
      } else {
        Log("Supervised flow: nothing to wait for");
      }
      break;
  }
}

void AgeSignalsTestExample::ContentAccessExample() { StartCoroutine(Example(this, 0, 0)); }
void AgeSignalsTestExample::AdPersonalizationExample() { StartCoroutine(Example(this, 0, 1)); }
void AgeSignalsTestExample::SupervisedFlowExample() { StartCoroutine(Example(this, 2, 2)); }

// ---- Declared-age-range runner ----

const char* DARTestExample::ScenarioName(int index) {
  static const char* const kNames[kScenarioCount] = {"GatedFeatureAccessMinorToAdult",
                                                     "SignificantAppUpdate",
                                                     "ParentalConsentRevocation",
                                                     "NotEligibleUser",
                                                     "EligibleUser",
                                                     "AgeUnder13",
                                                     "Age13To15",
                                                     "Age16To17",
                                                     "Age18Plus",
                                                     "UserDeclinedMinor",
                                                     "UserDeclinedAdult",
                                                     "APITimeout",
                                                     "APIError",
                                                     "WarmStartNoRefetch",
                                                     "WarmStartRefetch",
                                                     "iOSVersionCheck"};
  if (index < 0 || index >= kScenarioCount) return "Unknown";
  return kNames[index];
}

void DARTestExample::Start() {
  if (autoRunTests) StartCoroutine(Simulations(this));
  if (testAgeGateColdStart) ColdStart();
  if (runOneTDDTestPerStart) {
    if (resetTDDTestIndex) {
      Prefs::SetInt(kIndexKey, 0);
      Prefs::Save();
      resetTDDTestIndex = false;
    }
    currentTDDTestIndex = Prefs::GetInt(kIndexKey, 0);
    RunDARTest(currentTDDTestIndex);
  }
}

engine::Routine DARTestExample::Simulations(DARTestExample* self) {
  co_await engine::WaitForSeconds{2.0};
  DarLog("Simulation: gated feature access, Minor to Adult");
  Prefs::SetString(AgeGateManager::kModeKey, "Minor");
  DarLog("Stored mode Minor: the gated feature stays closed");
  Prefs::SetString(AgeGateManager::kModeKey, "Adult");
  Prefs::Save();
  DarLog("Stored mode Adult: the gated feature opens");
  co_await engine::WaitForSeconds{3.0};
  DarLog("Simulation: significant app update - the age range is asked again");
  co_await engine::WaitForSeconds{3.0};
  DarLog("Simulation: parental consent revocation - the app returns to restricted mode");
}

void DARTestExample::ColdStart() {
  AgeGateManager* gate = AgeGateManager::Instance();
  if (gate == nullptr) return;
  DeleteAgeGateKeys();
  gate->InitializeOnColdStart([](AppMode mode) {
    AgeGateManager* g = AgeGateManager::InstanceOrNull();
    DarLog("Cold start summary: mode " + ModeName(mode) + ", fallback " +
           (g && g->IsInFallbackMode() ? "True" : "False"));
  });
}

void DARTestExample::RunDARTest(int index) {
  if (index >= kScenarioCount) {
    DarLog("All DAR tests completed; starting again from 0");
    currentTDDTestIndex = 0;
    Prefs::SetInt(kIndexKey, 0);
    Prefs::Save();
    return;
  }
  DarLog("Running test " + std::to_string(index + 1) + "/" + std::to_string(kScenarioCount) + ": " +
         ScenarioName(index));
  AgeGateManager* gate = AgeGateManager::InstanceOrNull();
  switch (index) {
    case 5:
    case 6:
    case 7:
      DarLog("Expected: Minor Mode");
      break;
    case 8:
    case 10:
    case 4:
      DarLog("Expected: Adult Mode");
      break;
    case 13:
      if (gate) gate->OnAppResumed();
      DarLog("Expected: no re-fetch");
      break;
    case 14:
      Prefs::DeleteKey(AgeGateManager::kAdultTimestampKey);
      if (gate) gate->OnAppResumed();
      DarLog("Expected: no re-fetch without a timestamp unless the mode was a fallback");
      break;
    default:
      DarLog("Expected: see the scenario's notes");
      break;
  }
  currentTDDTestIndex = index + 1;
  Prefs::SetInt(kIndexKey, currentTDDTestIndex);
  Prefs::Save();
}

}  // namespace platform
