#include "platform/google_cmp_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/game_object.h"
#include "phone/consent_service.h"
#include "platform/age_gate_manager.h"
#include "testing/engine_fixture.h"

namespace platform {
namespace {

using phone::ConsentService;
using phone::ConsentStatus;

class ConsentTest : public testing_support::EngineTest {
 protected:
  ConsentTest() {
    ConsentService::Reset();
    GoogleCmpManager::ResetForTesting();
  }
  // A gate in the given mode that asks nothing (it never starts: its object is made inactive
  // once it is the instance).
  AgeGateManager* Gate(AppMode mode) {
    engine::GameObject* go = engine::GameObject::Create("AgeGateManager");
    AgeGateManager* gate = go->AddComponent<AgeGateManager>();
    gate->enableDebugLogs = false;
    go->SetActive(false);
    gate->SetMode(mode);
    return gate;
  }
  std::optional<bool> Init() {
    std::optional<bool> reported;
    GoogleCmpManager::InitializeAndShowCMP([&reported](bool ok) { reported = ok; });
    return reported;
  }
};

TEST_F(ConsentTest, ConsentIsMadeOnlyInAdultModeOrWithoutAGate) {
  struct Case {
    std::optional<AppMode> mode;  // none: no gate
    bool made;
  };
  const Case cases[] = {{std::nullopt, true},
                        {AppMode::Adult, true},
                        {AppMode::Minor, false},
                        {AppMode::Blocked, false}};
  for (const Case& c : cases) {
    ResetEngine();
    GoogleCmpManager::ResetForTesting();
    if (c.mode) Gate(*c.mode);
    const char* what = c.mode ? AppModeName(*c.mode).data() : "no gate";
    EXPECT_EQ(Init(), c.made) << what;
    EXPECT_EQ(GoogleCmpManager::IsInitialized(), c.made) << what;
    EXPECT_EQ(engine::GameObject::Find("cmp") != nullptr, c.made) << what;
  }
  // A second call reuses the object and its component.
  ResetEngine();
  GoogleCmpManager::ResetForTesting();
  Init();
  engine::GameObject* cmp = engine::GameObject::Find("cmp");
  ASSERT_NE(cmp, nullptr);
  Init();
  EXPECT_EQ(engine::GameObject::Find("cmp"), cmp);
  EXPECT_EQ(cmp->GetComponents<CMP>().size(), 1u);
}

TEST_F(ConsentTest, InvokeWarnsWithoutAGateAndOutsideAdultMode) {
  GoogleCmpManager::googleCmpInvoke();
  EXPECT_EQ(log().Count("[GoogleCMP] ⚠️ AgeGateManager not found!"), 1);
  EXPECT_FALSE(GoogleCmpManager::IsInitialized());
  AgeGateManager* gate = Gate(AppMode::Minor);
  GoogleCmpManager::googleCmpInvoke();
  EXPECT_EQ(log().Count("[GoogleCMP] ⚠️ CMP invocation blocked - Current mode: Minor"), 1);
  EXPECT_FALSE(GoogleCmpManager::IsInitialized());
  gate->SetMode(AppMode::Adult);
  GoogleCmpManager::googleCmpInvoke();
  EXPECT_TRUE(GoogleCmpManager::IsInitialized());
  // Leaving Adult mode destroys the consent object.
  gate->SetMode(AppMode::Minor);
  EXPECT_FALSE(GoogleCmpManager::IsInitialized());
  EXPECT_EQ(engine::GameObject::Find("cmp"), nullptr);
}

TEST_F(ConsentTest, TheFormShowsWhenRequiredButNotOnceAdultModeHasEnded) {
  ConsentService::SetStatus(ConsentStatus::Required);
  ConsentService::SetDelay(0.1);
  AgeGateManager* gate = Gate(AppMode::Adult);
  Init();
  StepFrames(30, 0.02);
  EXPECT_EQ(ConsentService::updateCount(), 1);
  ASSERT_TRUE(ConsentService::lastParameters());
  EXPECT_FALSE(ConsentService::lastParameters()->tagForUnderAgeOfConsent);
  EXPECT_EQ(ConsentService::formsShown(), 1);

  // The mode leaves Adult while the information update is under way: no form for a minor.
  GoogleCmpManager::DestroyCMP();
  Step();
  ConsentService::Reset();
  ConsentService::SetStatus(ConsentStatus::Required);
  ConsentService::SetDelay(0.1);
  Init();
  Step();  // the component starts and asks
  EXPECT_EQ(ConsentService::updateCount(), 1);
  gate->SetMode(AppMode::Minor);
  StepFrames(30, 0.02);
  EXPECT_EQ(ConsentService::formsShown(), 0);

  // Errors are logged, nothing else happens.
  ConsentService::Reset();
  ConsentService::SetUpdateError("no network");
  gate->SetMode(AppMode::Adult);
  Init();
  StepFrames(10, 0.02);
  EXPECT_EQ(log().Count(engine::LogType::Error, "no network"), 1);
  EXPECT_EQ(ConsentService::formsShown(), 0);
}

TEST_F(ConsentTest, TheRegionAnswerIsCachedUntilReset) {
  ConsentService::SetStatus(ConsentStatus::Required);
  EXPECT_FALSE(GoogleCmpManager::IsGDPRRegion()) << "the first call comes before the answer";
  ASSERT_TRUE(ConsentService::lastParameters());
  EXPECT_TRUE(ConsentService::lastParameters()->debugGeographyDisabled);
  StepFrames(10, 0.02);
  EXPECT_TRUE(GoogleCmpManager::IsGDPRRegion());
  EXPECT_FALSE(GoogleCmpManager::IsNonGDPRRegion());
  EXPECT_EQ(ConsentService::updateCount(), 1) << "cached: no second request";

  struct Case {
    const char* what;
    std::optional<ConsentStatus> status;
    std::optional<std::string> error;
    bool failStart;
    bool region;
  };
  const Case cases[] = {
      {"not required", ConsentStatus::NotRequired, std::nullopt, false, false},
      {"unknown", ConsentStatus::Unknown, std::nullopt, false, true},
      {"answer with an error", std::nullopt, std::string("offline"), false, true},
      {"cannot start", std::nullopt, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    ConsentService::Reset();
    GoogleCmpManager::ResetGDPRRegionCache();
    if (c.status) ConsentService::SetStatus(*c.status);
    ConsentService::SetUpdateError(c.error);
    ConsentService::FailStart(c.failStart);
    GoogleCmpManager::IsGDPRRegion();
    StepFrames(10, 0.02);
    EXPECT_EQ(GoogleCmpManager::IsGDPRRegion(), c.region) << c.what;
  }
}

TEST_F(ConsentTest, AppTrackingOnlyGoesOnInAdultMode) {
  AppTrackingTransparencyRequest::RequestATT();
  EXPECT_EQ(log().Count("[ATT] ✅ Age Gate check passed: Adult Mode"), 1) << "no gate";
  AgeGateManager* gate = Gate(AppMode::Blocked);
  AppTrackingTransparencyRequest::RequestATT();
  EXPECT_EQ(
      log().Count("[ATT] ⚠️ ATT should only be requested in Adult Mode! Current mode: Blocked"),
      1);
  AppTrackingTransparencyRequest::RequestATTAfterCMPConsent();
  EXPECT_EQ(log().Count("[ATT] Mode changed to Blocked, canceling ATT request"), 1);
  gate->SetMode(AppMode::Adult);
  AppTrackingTransparencyRequest::RequestATT();
  EXPECT_EQ(log().Count("[ATT] ✅ Age Gate check passed: Adult Mode"), 2);
  AppTrackingTransparencyRequest::ResetATTRequestFlag();
  EXPECT_FALSE(AppTrackingTransparencyRequest::HasRequestedATT());
}

}  // namespace
}  // namespace platform
