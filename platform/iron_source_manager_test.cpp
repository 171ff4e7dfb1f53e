/*
 * Drives the manager through whole start-ups and shows, and checks it by its log lines, the SDK's
 * recorded calls and the answers its callbacks receive. The SDK's outcomes are set beforehand, and
 * its events arrive only as frames are stepped, so a test can look at the state between a request
 * and its answer. Tests that loop over cases reset the engine, the log, the singleton and the SDK
 * each time, because a manager that has started once would skip its next start.
 */
#include "platform/iron_source_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/lua_binder.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "phone/ad_mediation_sdk.h"
#include "phone/plugin_registry.h"
#include "platform/iron_source_manager_bindings.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace platform {
namespace {

using phone::AdMediationSdk;
using phone::AdPlacementKind;
using phone::AdShowOutcome;
using Event = phone::AdMediationSdk::Event;

// A manager whose start-up can be run a second time.
class RestartableIronSource : public IronSourceManager {
 public:
  // OnInit is protected in the manager, so a derived class is needed to call it directly.
  void InitAgain() { OnInit(); }
};

// Answers the device id query before a manager exists, since start-up reads the id. The helpers
// start the manager, count SDK calls and collect the answers of a show.
class IronSourceTest : public testing_support::EngineTest {
 protected:
  IronSourceTest() {
    phone::PluginRegistry::Instance().SetAnswer(phone::PluginRegistry::kDeviceIdClass,
                                                "getDeviceId", "device-42");
  }
  // The manager, started and settled: the SDK answered its start and loaded the rewarded ad.
  IronSourceManager& Ads() {
    IronSourceManager* m = IronSourceManager::Instance();
    StepFrames(3);
    return *m;
  }
  // Counts exact matches. An entry holds the operation and its arguments in one text, such as
  // "LoadRewarded R1".
  int Calls(const std::string& call) const {
    const auto& calls = AdMediationSdk::calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
  // Shows the rewarded video and lets the SDK's events arrive; the callback's answers.
  std::vector<bool> ShowRewarded(IronSourceManager& m) {
    std::vector<bool> answers;
    // Captures the fixture and not the local vector, so an answer that comes after this helper has
    // returned still has a live place to land.
    m.ShowRewardBasedVideo([this](bool ok) { m_answers.push_back(ok); });
    StepFrames(2);
    // Leaves m_answers empty, so that a test can later check that no further answer came in.
    answers.swap(m_answers);
    return answers;
  }
  std::vector<bool> m_answers;
};

TEST_F(IronSourceTest, TheStartStartsTheSdkOnceWithTheDeviceIdAndLoadsTheRewardedPlacement) {
  // Adding the component starts the manager, and Instance must then return this object and not
  // make a second one.
  auto* m = engine::GameObject::Create("ads")->AddComponent<RestartableIronSource>();
  ASSERT_EQ(IronSourceManager::Instance(), m);
  EXPECT_EQ(log().Count("[Brindle] Initializing SDK - Test:False"), 1);
  ASSERT_TRUE(AdMediationSdk::lastSettings());
  const phone::AdInitSettings& s = *AdMediationSdk::lastSettings();
  EXPECT_FALSE(s.testMode);
  EXPECT_FALSE(s.verboseMode);
  // The manager fills in only the two mode flags and the user id; the remaining settings keep
  // their unset state.
  EXPECT_FALSE(s.clientVersion);
  EXPECT_TRUE(s.placementIds.empty());
  EXPECT_FALSE(s.consent);
  EXPECT_EQ(s.userProperties.userId, "device-42");
  EXPECT_EQ(AdMediationSdk::lastAppKey(), IronSourceManager::DefaultAppKey);
  EXPECT_TRUE(m->hasInit);

  // The second start must return at the hasInit check, before it reaches Init.
  m->InitAgain();
  EXPECT_EQ(log().Count("[Brindle] SDK already initialized, skipping"), 1);
  EXPECT_EQ(Calls("Init"), 1);

  // No frame has passed yet: the start is requested, but the SDK has not answered, so nothing is
  // loaded.
  EXPECT_FALSE(m->IsRewardedVideoReady());
  StepFrames(3);
  EXPECT_EQ(log().Count("[Brindle] SDK initialized successfully"), 1);
  EXPECT_EQ(Calls("LoadRewarded " + m->REWARDED_PLACEMENT_ID), 1);
  EXPECT_EQ(log().Count("[Brindle] Rewarded video loaded"), 1);
  EXPECT_TRUE(m->IsRewardedVideoReady());
  EXPECT_FALSE(m->IsInterstitialReady()) << "the interstitial is never loaded";
  m->DebugAdStatus();
  EXPECT_EQ(log().Count("[Brindle] Init:True Rewarded:True Interstitial:False Test:False"), 1);
}

TEST_F(IronSourceTest, AFailedStartIsLoggedAndLoadsNothing) {
  struct Case {
    const char* description;
    const char* line;
  };
  // The first description goes into the log line as it is; the empty one is replaced by "Unknown
  // error".
  for (const Case& c : {Case{"network down", "[Brindle] Init failed: network down"},
                        Case{"", "[Brindle] Init failed: Unknown error"}}) {
    SCOPED_TRACE(c.line);
    ResetEngine();
    log().Clear();
    IronSourceManager::ResetForTesting();
    AdMediationSdk::Reset();
    // Must be set before Ads, which starts the manager and steps the frames in which the SDK
    // answers.
    AdMediationSdk::SetInitError(phone::AdInitError{508, c.description});
    Ads();
    EXPECT_EQ(log().Count(engine::LogType::Error, c.line), 1);
    // The rewarded load is requested only from the success branch of the start's answer.
    EXPECT_EQ(Calls("LoadRewarded " + std::string(IronSourceManager::DefaultRewardedPlacementId)),
              0);
  }
}

TEST_F(IronSourceTest, TheKeyAndPlacementsAreDeploymentSettings) {
  engine::ApplicationFacts facts;
  // Covers the three states of a setting: the key and the rewarded id have values, the
  // interstitial id is absent and the banner id is empty.
  facts.settings = nlohmann::json::parse(
      R"({"IronSourceManager": {"appKey": "K1K2K3K4K5K6", "REWARDED_PLACEMENT_ID": "R1",
          "BANNER_PLACEMENT_ID": ""}})");
  // The settings are read once, at start-up, so they have to be in place before Ads creates the
  // manager.
  engine::Application::Configure(facts);
  IronSourceManager& m = Ads();
  EXPECT_EQ(AdMediationSdk::lastAppKey(), "K1K2K3K4K5K6");
  EXPECT_EQ(Calls("LoadRewarded R1"), 1);
  EXPECT_EQ(m.INTERSTITIAL_PLACEMENT_ID, IronSourceManager::DefaultInterstitialPlacementId);
  EXPECT_EQ(m.BANNER_PLACEMENT_ID, IronSourceManager::DefaultBannerPlacementId)
      << "an empty text keeps the default";
  // Only the empty setting is expected to warn; the text is the part of the line that names the
  // key.
  EXPECT_EQ(log().Count(engine::LogType::Warning, "IronSourceManager.BANNER_PLACEMENT_ID"), 1);
}

// A show runs to the first of reward earned (true) and failed to show (false); a dismissal
// without reward calls nothing and leaves the callback for the next show to replace.
TEST_F(IronSourceTest, ARewardedShowAnswersItsCallbackOnceByOutcome) {
  struct Case {
    const char* what;
    // Whether the SDK has an ad to give when the manager loads the placement.
    bool fill;
    AdShowOutcome outcome;
    // The values the callback receives, in order; empty when it is not called.
    std::vector<bool> answers;
    const char* line;  // a line the show logs
  };
  const Case cases[] = {
      {"rewarded",
       true,
       AdShowOutcome::kRewardThenDismiss,
       {true},
       "[Brindle] Rewarded video reward granted"},
      {"not ready",
       false,
       AdShowOutcome::kRewardThenDismiss,
       {false},
       "[Brindle] Rewarded video not ready"},
      {"failed to show",
       true,
       AdShowOutcome::kFailToShow,
       {false},
       "[Brindle] Rewarded failed to show: NoFill"},
      {"dismissed early",
       true,
       AdShowOutcome::kDismissWithoutReward,
       {},
       "[Brindle] Rewarded dismissed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngine();
    log().Clear();
    IronSourceManager::ResetForTesting();
    AdMediationSdk::Reset();
    // Fill matters as early as the load inside Ads, so the SDK's behaviour is set before the
    // manager starts.
    AdMediationSdk::SetFill(c.fill);
    AdMediationSdk::SetRevenue(0.0025);
    AdMediationSdk::SetShowOutcome(c.outcome, "NoFill");
    IronSourceManager& m = Ads();
    EXPECT_EQ(ShowRewarded(m), c.answers);
    EXPECT_EQ(log().Count(c.line), 1);
    // The flag is true in the rewarded case alone; each show first sets it to false.
    EXPECT_EQ(m.m_rewardVideoSuc, c.answers == std::vector<bool>{true});
    // An impression needs an ad on screen. Without fill the manager never calls Show, and a show
    // that fails brings no impression.
    const bool shown = c.fill && c.outcome != AdShowOutcome::kFailToShow;
    EXPECT_EQ(log().Count("[Brindle] Rewarded impression: $0.0025"), shown ? 1 : 0);
    // A show that fails still counts as a call, because the ad was ready when the manager asked.
    EXPECT_EQ(Calls("ShowRewarded " + m.REWARDED_PLACEMENT_ID), c.fill ? 1 : 0);
    // Only the early dismissal leaves the callback stored; the other three outcomes take it out
    // through FinishShow.
    EXPECT_EQ(static_cast<bool>(m.rewardVedioHandler), c.answers.empty());
  }
}

TEST_F(IronSourceTest, ARewardAfterTheCallbackWasDroppedOnlyLogs) {
  IronSourceManager& m = Ads();
  // This show uses up the stored callback, so both events raised next find none.
  ASSERT_EQ(ShowRewarded(m), std::vector<bool>{true});
  AdMediationSdk::Raise(AdPlacementKind::kRewarded, Event::kRewardEarned);
  AdMediationSdk::Raise(AdPlacementKind::kRewarded, Event::kFailedToShow, "Late");
  StepFrames(2);
  EXPECT_TRUE(m_answers.empty());
  // One line comes from the show itself and one from the raised event: the handler logs before it
  // looks for a callback.
  EXPECT_EQ(log().Count("[Brindle] Rewarded video reward granted"), 2);
  EXPECT_EQ(log().Count("[Brindle] Rewarded failed to show: Late"), 1);
}

// The SDK's events of a show still under way when the manager goes (released at quit, or its
// object destroyed) reach nothing: the stored callback is never called.
TEST_F(IronSourceTest, AShowUnderWayWhenTheManagerGoesCallsNothing) {
  for (bool released : {true, false}) {
    SCOPED_TRACE(released ? "released" : "destroyed");
    ResetEngine();
    log().Clear();
    IronSourceManager::ResetForTesting();
    AdMediationSdk::Reset();
    IronSourceManager& m = Ads();
    int calls = 0;
    // No frame is stepped between the show and the release or destruction, so the show's events
    // are still to come.
    m.ShowRewardBasedVideo([&calls](bool) { ++calls; });
    if (released)
      IronSourceManager::ReleaseSingle();
    else
      engine::Object::DestroyImmediate(&m);
    // Both ways of ending the manager must remove its handlers from the SDK.
    EXPECT_FALSE(AdMediationSdk::HasEvents(AdPlacementKind::kRewarded));
    StepFrames(3);
    // An event raised after the end must be harmless too, not just those the show had under way.
    AdMediationSdk::Raise(AdPlacementKind::kRewarded, Event::kFailedToShow, "Late");
    StepFrames(2);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log().Count("[Brindle] Rewarded video reward granted"), 0);
  }
}

TEST_F(IronSourceTest, InterstitialAndBanner) {
  IronSourceManager& m = Ads();
  m.ShowInterstitial();
  EXPECT_EQ(log().Count(engine::LogType::Warning, "[Brindle] Interstitial not ready"), 1);
  // The test loads the placement itself, since the manager's start loads only the rewarded one.
  AdMediationSdk::Load(AdPlacementKind::kInterstitial, m.INTERSTITIAL_PLACEMENT_ID);
  StepFrames(2);
  ASSERT_TRUE(m.IsInterstitialReady());
  m.ShowInterstitial();
  EXPECT_EQ(Calls("ShowInterstitial " + m.INTERSTITIAL_PLACEMENT_ID), 1);

  m.CreateBannerAd();
  EXPECT_EQ(Calls("CreateBanner " + m.BANNER_PLACEMENT_ID + " phone top"), 1);
  EXPECT_EQ(log().Count("[Brindle] Banner created"), 1);
  // Makes the second creation fail, so that both branches of CreateBannerAd run.
  AdMediationSdk::SetBannerError("no fill");
  m.CreateBannerAd();
  EXPECT_EQ(log().Count(engine::LogType::Error, "[Brindle] Banner creation failed: no fill"), 1);

  // The interstitial's handlers, were they subscribed.
  m.InterstitialOnAdShowFailed("Timeout");
  EXPECT_EQ(log().Count(engine::LogType::Error, "[Brindle] Interstitial failed to show: Timeout"),
            1);
  // One load is the test's own above; the other is the reload that the failure handler requests.
  EXPECT_EQ(Calls("LoadInterstitial " + m.INTERSTITIAL_PLACEMENT_ID), 2);
  m.InterstitialOnAdImpression({m.INTERSTITIAL_PLACEMENT_ID, "net", 0.5});
  EXPECT_EQ(log().Count("[Brindle] Interstitial impression: $0.5"), 1);
}

TEST_F(IronSourceTest, ChangeToDecimalRoundsToSixPlacesOrGivesTheTextBack) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The first six rows are converted and the rest come back unchanged. For "0.123456789" the value
  // times 1e6 is 123456.789, which rounds to 123457 and gives "0.123457"; "0.0000004" scales to
  // 0.4, rounds to 0 and loses its point and decimals.
  const Case cases[] = {
      {"1.5E-05", "0.000015"},
      {"2.5E+3", "2500"},
      {"0.123456789", "0.123457"},
      {"12", "12"},
      {"-3.0000004", "-3"},
      {"0.0000004", "0"},
      {"abc", "abc"},
      {"", ""},
      {"1e-5", "1e-5"},
      {"1.5E", "1.5E"},
      {"12.5x", "12.5x"},
      {"9E999", "9E999"},
  };
  for (const Case& c : cases) EXPECT_EQ(IronSourceManager::ChangeToDecimal(c.in), c.out) << c.in;
}

TEST_F(IronSourceTest, ScriptsShowTheRewardedVideoWithACallback) {
  bridge::ScriptLoader loader{false};
  bridge::LuaState state{&loader};
  // The registry slots are filled before Bind, so that the new Lua state gets the two classes.
  ProvideIronSourceLuaBindings();
  app::LuaBinder::Bind(state);
  ASSERT_TRUE(testing_support::LuaRun(state.L(), R"(
    ads = Velotra.Engine.Utility.ComponentSingleton_IronSourceManager.Instance()
  )"));
  // Instance() in the script has just started the manager; these frames bring the SDK's answer and
  // the loaded ad.
  StepFrames(3);
  ASSERT_TRUE(testing_support::LuaRun(state.L(), R"(
    got = {}
    ready = ads:IsRewardedVideoReady()
    ads:ShowRewardBasedVideo(function(ok) got[#got + 1] = tostring(ok) end)
  )"));
  StepFrames(2);
  EXPECT_EQ(testing_support::LuaEval(state.L(), "tostring(ready) .. ' ' .. table.concat(got, ',')"),
            "true true");
  // No frames are stepped after this call: an ad that is not ready is answered with false before
  // ShowRewardBasedVideo returns, so the second value is already in the table.
  ASSERT_TRUE(testing_support::LuaRun(state.L(),
                                      "ads:ShowRewardBasedVideo(function(ok) "
                                      "got[#got + 1] = tostring(ok) end)"));
  EXPECT_EQ(testing_support::LuaEval(state.L(), "table.concat(got, ',')"), "true,false")
      << "the ad was used up: not ready";
  // The slots do not belong to this Lua state, so they are emptied here and not left filled for
  // later tests.
  ProvideIronSourceLuaBindings(false);
}

}  // namespace
}  // namespace platform
