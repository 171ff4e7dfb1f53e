#include "platform/age_gate_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/player_prefs.h"
#include "engine/time.h"
#include "engine/ui/ui_renderer.h"
#include "phone/age_signals_plugin.h"
#include "phone/consent_service.h"
#include "phone/native_message.h"
#include "phone/plugin_registry.h"
#include "platform/age_gate_scene.h"
#include "platform/age_signals_manager.h"
#include "platform/google_cmp_manager.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::system_clock;
using Prefs = engine::PlayerPrefs;

constexpr double kFrame = 1.0 / 60;

// 2026-12-30 12:00:00 UTC.
const system_clock::time_point kNoon{std::chrono::seconds(1798632000)};

// The first scene's gate with one start object and one init object; the plugin answers what a
// case scripts, after the delay it scripts; the UTC clock is the fixture's.
class AgeGateTest : public testing_support::EngineTest {
 protected:
  AgeGateTest() {
    Prefs::Open(m_dir.str());
    Prefs::DeleteAll();
    phone::PluginRegistry::Instance().Reset();
    phone::ConsentService::Reset();
    GoogleCmpManager::ResetForTesting();
    AgeGateManager::SetClockForTesting([this] { return m_now; });
  }
  ~AgeGateTest() override {
    AgeGateManager::SetClockForTesting(nullptr);
    Prefs::Close();
  }

  // The scene; the gate starts in the next frame.
  void Build(bool withBridge = true) {
    m_start = engine::GameObject::Create("StartUp");
    m_init = engine::GameObject::Create("Init");
    m_init->SetActive(false);
    m_scene = AgeGateScene::Build({m_start}, {m_init});
    if (!withBridge) engine::Object::DestroyImmediate(m_scene.ageSignals->gameObject());
    m_gate = m_scene.gate;
  }
  // Builds the scene and steps until the gate has decided (or `seconds` have passed).
  void ColdStart(double seconds = 3) {
    Build();
    StepFramesUntil([this] { return m_gate->IsAgeSignalResolved(); },
                    static_cast<int>(seconds / kFrame));
  }
  // Stores an earlier run's decision.
  void Store(const char* mode, std::optional<double> adultHoursAgo, int fallback = 0) {
    Prefs::SetString(AgeGateManager::kModeKey, mode);
    Prefs::SetInt(AgeGateManager::kFallbackKey, fallback);
    if (adultHoursAgo)
      Prefs::SetString(
          AgeGateManager::kAdultTimestampKey,
          AgeGateManager::FormatRoundTrip(
              m_now - std::chrono::duration_cast<system_clock::duration>(
                          std::chrono::duration<double, std::ratio<3600>>(*adultHoursAgo))));
  }
  static void Answer(nlohmann::json answer, double delay = 0) {
    phone::AgeSignalsPlugin::SetAnswer(std::move(answer));
    phone::AgeSignalsPlugin::SetDelay(delay);
  }
  static size_t Requests() {
    return phone::PluginRegistry::Instance()
        .CallsOf(phone::AgeSignalsPlugin::kClass, "requestAgeSignals")
        .size();
  }
  bool Started() const { return m_start->activeSelf(); }
  bool PanelShown() const { return m_scene.blockedPanel->IsShown(); }

  testing_support::TempDir m_dir{"age_gate_test"};
  system_clock::time_point m_now = kNoon;
  AgeGateScene m_scene;
  AgeGateManager* m_gate = nullptr;
  engine::GameObject* m_start = nullptr;
  engine::GameObject* m_init = nullptr;
};

TEST(AgeGateModeTable, DetermineModeAndTheRegionsWithoutRules) {
  struct Case {
    const char* what;
    AgeSignalsResult r;
    bool nonAffected;
    AppMode mode;
  };
  auto ok = [](int status, int lower = 0, int upper = 0, bool null = false, const char* id = "") {
    AgeSignalsResult r;
    r.success = true;
    r.userStatus = status;
    r.ageLower = lower;
    r.ageUpper = upper;
    r.isUserStatusNull = null;
    r.installId = id;
    return r;
  };
  auto failed = [](int code) {
    AgeSignalsResult r;
    r.errorCode = code;
    return r;
  };
  const Case cases[] = {
      {"verified", ok(0), true, AppMode::Adult},
      {"denied", ok(3, 13, 15, false, "i"), false, AppMode::Blocked},
      {"denied with no status", ok(3, 13, 15, true, "i"), false, AppMode::Blocked},
      {"no status but age data", ok(1, 13, 15, true), false, AppMode::Adult},
      {"no status, no data, no id", ok(4, 0, 0, true), true, AppMode::Adult},
      {"no status with an install id", ok(4, 0, 0, true, "i"), false, AppMode::Adult},
      {"unknown", ok(4), false, AppMode::Minor},
      {"approval pending", ok(2, 13, 15), false, AppMode::Minor},
      {"supervised 18 and 0", ok(1, 18, 0), false, AppMode::Adult},
      {"supervised 18 and 120", ok(1, 18, 120), false, AppMode::Adult},
      {"supervised 13 to 15", ok(1, 13, 15), false, AppMode::Minor},
      {"supervised 0 and 0", ok(1, 0, 0), false, AppMode::Adult},
      {"supervised 0 and 17", ok(1, 0, 17), false, AppMode::Minor},
      {"a status of its own", ok(7), false, AppMode::Adult},
      {"API not available", failed(-1), true, AppMode::Adult},
      {"Play Store not found", failed(-2), true, AppMode::Adult},
      {"network error", failed(-3), false, AppMode::Adult},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AgeGateManager::IsNonAffectedRegion(c.r), c.nonAffected) << c.what;
    if (c.r.success) EXPECT_EQ(AgeGateManager::DetermineMode(c.r), c.mode) << c.what;
  }
}

// A cold start from the plugin's answer: the mode, what is started and what is stored.
TEST_F(AgeGateTest, ColdStartDecidesFromTheAnswerAndStoresOnlyTheDecision) {
  struct Case {
    const char* what;
    nlohmann::json answer;
    AppMode mode;
    bool fallback;
  };
  const Case cases[] = {
      {"verified", {{"success", true}, {"userStatus", 0}}, AppMode::Adult, false},
      {"supervised minor",
       {{"success", true},
        {"userStatus", 1},
        {"ageLower", 13},
        {"ageUpper", 15},
        {"installId", "abc"},
        {"mostRecentApprovalDate", 1793611800000}},
       AppMode::Minor,
       false},
      {"approval denied", {{"success", true}, {"userStatus", 3}}, AppMode::Blocked, false},
      {"no Play Store", {{"success", false}, {"errorCode", -2}}, AppMode::Adult, false},
      {"network error, nothing stored",
       {{"success", false}, {"errorCode", -3}, {"errorMessage", "offline"}},
       AppMode::Adult,
       true},
      {"broken record", "{not json", AppMode::Adult, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngine();
    Prefs::DeleteAll();
    phone::PluginRegistry::Instance().Reset();
    log().Clear();
    Answer(c.answer, 0.5);
    Build();
    Step();
    EXPECT_TRUE(m_init->activeSelf()) << "init objects start with the gate";
    EXPECT_FALSE(Started()) << "nothing starts before the decision";
    EXPECT_TRUE(m_gate->IsRequestInFlight());
    ASSERT_TRUE(StepFramesUntil([this] { return m_gate->IsAgeSignalResolved(); }, 60));
    EXPECT_EQ(m_gate->CurrentMode(), c.mode);
    EXPECT_EQ(m_gate->IsInFallbackMode(), c.fallback);
    EXPECT_FALSE(m_gate->IsRequestInFlight());
    EXPECT_EQ(Started(), c.mode != AppMode::Blocked);
    EXPECT_EQ(PanelShown(), c.mode == AppMode::Blocked);
    EXPECT_EQ(Prefs::GetString(AgeGateManager::kModeKey), AppModeName(c.mode));
    EXPECT_EQ(Prefs::GetInt(AgeGateManager::kFallbackKey, -1), c.fallback ? 1 : 0);
    EXPECT_EQ(Prefs::GetString(AgeGateManager::kAdultTimestampKey),
              c.mode == AppMode::Adult ? "2026-12-30T12:00:00.0000000Z" : "");
    // No raw age data reaches the store.
    for (const char* raw : {"abc", "13", "15", "1793611800000"})
      for (const char* key : {AgeGateManager::kModeKey.data(), AgeGateManager::kFallbackKey.data(),
                              AgeGateManager::kAdultTimestampKey.data()})
        EXPECT_EQ(Prefs::GetString(key).find(raw), std::string::npos);
    EXPECT_EQ(log().Count("[AgeGate] Age Gate resolved: " + std::string(AppModeName(c.mode))), 1);
  }
}

TEST_F(AgeGateTest, NoAnswerWithinTwoSecondsFallsBackToAdultAndALateAnswerStillDecides) {
  Answer({{"success", true}, {"userStatus", 0}}, -1);  // the plugin never answers
  Build();
  Step();
  GoogleCmpManager::InitializeAndShowCMP(nullptr);
  ASSERT_TRUE(GoogleCmpManager::IsInitialized());
  // Just short of two seconds of frames: still waiting, nothing started.
  StepFrames(118, kFrame);
  EXPECT_FALSE(m_gate->IsAgeSignalResolved());
  EXPECT_FALSE(Started());
  StepFrames(3, kFrame);
  EXPECT_TRUE(m_gate->IsAgeSignalResolved());
  EXPECT_EQ(m_gate->CurrentMode(), AppMode::Adult);
  EXPECT_TRUE(m_gate->IsInFallbackMode());
  EXPECT_FALSE(m_gate->IsRequestInFlight());
  EXPECT_TRUE(Started());
  EXPECT_EQ(Prefs::GetInt(AgeGateManager::kFallbackKey), 1);
  EXPECT_EQ(Prefs::GetString(AgeGateManager::kAdultTimestampKey), "2026-12-30T12:00:00.0000000Z");
  EXPECT_EQ(log().Count("⏱️ Age Signal timeout (2s) - Fallback to Adult Mode"), 1);

  // The answer comes after all: approval denied. The consent object goes, the panel shows and
  // what the fallback started stops behind it.
  phone::NativeMessage::Send("AgeSignalsManager", "OnAgeSignalsResult",
                             R"({"success": true, "userStatus": 3})");
  Step();
  EXPECT_EQ(m_gate->CurrentMode(), AppMode::Blocked);
  EXPECT_FALSE(m_gate->IsInFallbackMode());
  EXPECT_FALSE(GoogleCmpManager::IsInitialized());
  EXPECT_EQ(engine::GameObject::Find("cmp"), nullptr);
  EXPECT_TRUE(PanelShown());
  EXPECT_FALSE(Started()) << "nothing runs behind the blocking screen";
  EXPECT_EQ(Prefs::GetString(AgeGateManager::kModeKey), "Blocked");
}

TEST_F(AgeGateTest, ATimeOutKeepsAStoredBlockedDecision) {
  Store("Blocked", std::nullopt);
  Answer({{"success", true}, {"userStatus", 0}}, -1);
  ColdStart();
  EXPECT_EQ(m_gate->CurrentMode(), AppMode::Blocked);
  EXPECT_TRUE(m_gate->IsInFallbackMode()) << "asked again on the next resume";
  EXPECT_FALSE(Started());
  EXPECT_TRUE(PanelShown());
  EXPECT_FALSE(Prefs::HasKey(AgeGateManager::kAdultTimestampKey));

  // A resume asks again; a verified answer lifts the lock and starts the game.
  Answer({{"success", true}, {"userStatus", 0}});
  engine().Pause(true);
  engine().Pause(false);
  StepFramesUntil([this] { return !m_gate->IsRequestInFlight(); }, 10);
  EXPECT_EQ(m_gate->CurrentMode(), AppMode::Adult);
  EXPECT_FALSE(PanelShown());
  EXPECT_TRUE(Started());
}

// An error answer falls back on the stored decision only when it is still usable.
TEST_F(AgeGateTest, AnErrorAnswerKeepsAUsableStoredDecision) {
  struct Case {
    const char* what;
    const char* stored;
    std::optional<double> adultHoursAgo;
    int storedFallback;
    AppMode mode;
    bool fallback;
  };
  const Case cases[] = {
      {"stored Blocked", "Blocked", 1.0, 0, AppMode::Blocked, false},
      {"Adult 11.9 hours old", "Adult", 11.9, 0, AppMode::Adult, false},
      {"Adult exactly 12 hours old", "Adult", 12.0, 0, AppMode::Adult, true},
      {"Adult without a timestamp", "Adult", std::nullopt, 0, AppMode::Adult, false},
      {"Adult from an earlier fallback", "Adult", 1.0, 1, AppMode::Adult, true},
      {"Adult stamped in the future", "Adult", -2.0, 0, AppMode::Adult, true},
      {"stored Minor", "Minor", std::nullopt, 0, AppMode::Adult, true},
      {"nothing stored", "", std::nullopt, 0, AppMode::Adult, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngine();
    Prefs::DeleteAll();
    phone::PluginRegistry::Instance().Reset();
    log().Clear();
    if (*c.stored) Store(c.stored, c.adultHoursAgo, c.storedFallback);
    Answer({{"success", false}, {"errorCode", -3}, {"errorMessage", "offline"}});
    ColdStart();
    EXPECT_EQ(m_gate->CurrentMode(), c.mode);
    EXPECT_EQ(m_gate->IsInFallbackMode(), c.fallback);
    EXPECT_EQ(Started(), c.mode != AppMode::Blocked);
    if (c.fallback) EXPECT_EQ(log().Count("Fallback to Adult Mode: API Error: offline"), 1);
  }
  // A timestamp that does not parse counts as expired.
  Prefs::SetString(AgeGateManager::kAdultTimestampKey, "yesterday");
  EXPECT_TRUE(m_gate->IsAdultCacheExpired());
}

TEST_F(AgeGateTest, ResumeAsksAgainOnlyAfterAFallbackOrAnExpiredAdultDecision) {
  struct Case {
    const char* what;
    nlohmann::json coldAnswer;
    double hoursLater;
    bool asksAgain;
  };
  const nlohmann::json verified = {{"success", true}, {"userStatus", 0}};
  const nlohmann::json minor = {{"success", true}, {"userStatus", 4}};
  const nlohmann::json offline = {{"success", false}, {"errorCode", -3}};
  const Case cases[] = {
      {"fresh Adult", verified, 11.0, false},
      {"Adult 12 hours on", verified, 12.0, true},
      {"fallback", offline, 0.0, true},
      {"Minor with a 13-hour-old Adult stamp", minor, 13.0, true},
      {"Minor, no Adult stamp", minor, 13.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngine();
    Prefs::DeleteAll();
    phone::PluginRegistry::Instance().Reset();
    log().Clear();
    m_now = kNoon;
    if (std::string(c.what).find("13-hour") != std::string::npos) Store("Adult", 0.0);
    Answer(c.coldAnswer);
    ColdStart();
    m_now += std::chrono::duration_cast<system_clock::duration>(
        std::chrono::duration<double, std::ratio<3600>>(c.hoursLater));
    const size_t before = Requests();
    m_gate->OnAppResumed();
    EXPECT_EQ(Requests() - before, c.asksAgain ? 1u : 0u);
    if (!c.asksAgain) EXPECT_EQ(log().Count("(no re-fetch needed)"), 1);
  }
  // While a request is in flight a resume does nothing.
  Answer({{"success", true}, {"userStatus", 0}}, -1);
  m_gate->FallbackToAdultMode("Timeout");
  m_gate->OnAppResumed();
  Step();
  ASSERT_TRUE(m_gate->IsRequestInFlight());
  const size_t before = Requests();
  m_gate->OnAppResumed();
  EXPECT_EQ(Requests(), before);
}

TEST_F(AgeGateTest, WithoutTheBridgeTheAnswerIsAVerifiedAdult) {
  Build(false);
  StepFramesUntil([this] { return m_gate->IsAgeSignalResolved(); }, 5);
  EXPECT_EQ(m_gate->CurrentMode(), AppMode::Adult);
  EXPECT_FALSE(m_gate->IsInFallbackMode());
  EXPECT_TRUE(Started());
  EXPECT_EQ(log().Count("AgeSignalsManager not found"), 1);
}

TEST_F(AgeGateTest, BlockedWithoutAPanelStartsNothing) {
  Answer({{"success", true}, {"userStatus", 3}});
  Build();
  m_gate->blockedPanel.reset();
  StepFramesUntil([this] { return m_gate->IsAgeSignalResolved(); }, 10);
  EXPECT_EQ(m_gate->CurrentMode(), AppMode::Blocked);
  EXPECT_FALSE(Started());
  EXPECT_GE(log().Count(engine::LogType::Warning, "Blocked panel is not set"), 1);
}

TEST_F(AgeGateTest, TheBlockingScreenShowsItsTextsAndHides) {
  AgeGateBlockedPanel* panel = AgeGateBlockedPanel::Create();
  EXPECT_FALSE(panel->IsShown());
  panel->ShowUnknown();
  EXPECT_TRUE(panel->IsShown());
  ASSERT_TRUE(panel->titleText);
  ASSERT_TRUE(panel->messageText);
  EXPECT_EQ(panel->titleText->text, "Age Status Unknown");
  EXPECT_EQ(panel->messageText->text, AgeGateBlockedPanel::kDeniedMessage);
  panel->ShowDenied();
  EXPECT_EQ(panel->titleText->text, "Access Blocked");
  // Drawn over the whole screen, above what is under it; gone once hidden.
  engine::GameObject* under = engine::GameObject::Create("Lobby");
  auto* r = under->AddComponent<engine::RectTransform>();
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  r->sizeDelta = {0, 0};
  under->AddComponent<engine::Image>()->color = {0, 200, 0, 255};
  const engine::Color32 backdrop{16, 18, 24, 255};
  EXPECT_EQ(engine::UIRenderer::Render(160, 90)->GetPixel(4, 4), backdrop);
  panel->Hide();
  EXPECT_FALSE(panel->IsShown());
  EXPECT_EQ(engine::UIRenderer::Render(160, 90)->GetPixel(4, 4), (engine::Color32{0, 200, 0, 255}));
}

TEST_F(AgeGateTest, ASecondGateDestroysItself) {
  Build();
  engine::Handle<engine::GameObject> second = engine::GameObject::Create("Second");
  second->AddComponent<AgeGateManager>();
  Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(AgeGateManager::Instance(), m_gate);
}

TEST(AgeGateTimestamp, RoundTripForm) {
  using namespace std::chrono;
  const auto t = kNoon + milliseconds(123) + microseconds(456) + nanoseconds(700);
  EXPECT_EQ(AgeGateManager::FormatRoundTrip(t), "2026-12-30T12:00:00.1234567Z");
  EXPECT_EQ(AgeGateManager::ParseRoundTrip("2026-12-30T12:00:00.1234567Z"),
            time_point_cast<system_clock::duration>(t));
  struct Case {
    const char* text;
    std::optional<system_clock::time_point> at;
  };
  const Case cases[] = {
      {"2026-12-30T12:00:00Z", kNoon},
      {"2026-12-30T12:00:00", kNoon},
      {"2026-12-30T14:00:00+02:00", kNoon},
      {"2026-12-30T12:00:00.5Z", kNoon + milliseconds(500)},
      {"2026-02-30T12:00:00Z", std::nullopt},
      {"2026-12-30T24:00:00Z", std::nullopt},
      {"2026-12-30T12:00:00.12345678Z", std::nullopt},
      {"2026-12-30T12:00:00Zjunk", std::nullopt},
      {"2026-12-30", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AgeGateManager::ParseRoundTrip(c.text), c.at) << c.text;
}

}  // namespace
}  // namespace platform
