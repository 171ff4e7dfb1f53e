#include "platform/age_signals_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "phone/age_signals_plugin.h"
#include "phone/native_message.h"
#include "phone/plugin_registry.h"
#include "platform/dar_manager.h"
#include "testing/engine_fixture.h"

namespace platform {
namespace {

using phone::AgeSignalsPlugin;
using phone::PluginRegistry;

// The bridge on its scene object, over the plugin stand-in; each request's answers recorded.
class AgeSignalsBridgeTest : public testing_support::EngineTest {
 protected:
  AgeSignalsBridgeTest() { PluginRegistry::Instance().Reset(); }
  ~AgeSignalsBridgeTest() override { PluginRegistry::Instance().Reset(); }

  AgeSignalsManager* MakeBridge() {
    return engine::GameObject::Create(std::string(AgeSignalsPlugin::kReceiverObject))
        ->AddComponent<AgeSignalsManager>();
  }
  AgeSignalsManager::Handler Recorder(std::vector<AgeSignalsResult>& into) {
    return [&into](const AgeSignalsResult& r) { into.push_back(r); };
  }
  static void Deliver(const std::string& json) {
    phone::NativeMessage::Send(std::string(AgeSignalsPlugin::kReceiverObject), "OnAgeSignalsResult",
                               json);
  }
};

TEST_F(AgeSignalsBridgeTest, OneRequestReachesThePluginAndItsAnswerTheHandler) {
  AgeSignalsManager* bridge = MakeBridge();
  ASSERT_TRUE(bridge->HasInit());
  AgeSignalsPlugin::SetDelay(0.25);
  std::vector<AgeSignalsResult> got;
  bridge->RequestAgeSignals(Recorder(got), "req-1", AgeSignalsManager::TEST_SCENARIO_SUPERVISED);
  auto calls = PluginRegistry::Instance().CallsOf(AgeSignalsPlugin::kClass, "requestAgeSignals");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (phone::PluginArgs{"req-1", 1}));
  StepFrames(10, 0.02);
  EXPECT_TRUE(got.empty()) << "the answer takes its time";
  StepFrames(10, 0.02);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].success);
  EXPECT_EQ(got[0].requestId, "req-1");
  EXPECT_EQ(got[0].userStatus, 1);
  EXPECT_EQ(got[0].ageLower, 13);
  EXPECT_EQ(got[0].ageUpper, 15);
  EXPECT_EQ(got[0].ApprovalDateText(), "");
  EXPECT_FALSE(bridge->HasPendingHandler());
}

TEST_F(AgeSignalsBridgeTest, TheScenarioAndTheRequestIdSent) {
  AgeSignalsManager* bridge = MakeBridge();
  std::vector<AgeSignalsResult> got;
  struct Case {
    int testScenario;  // set on the bridge; -1 none
    int passed;
    int sent;
  };
  const Case cases[] = {{-1, -1, 0}, {3, -1, 3}, {3, 4, 4}, {-1, 2, 2}};
  for (const Case& c : cases) {
    PluginRegistry::Instance().ClearCalls();
    bridge->ClearTestScenario();
    if (c.testScenario >= 0) bridge->SetTestScenario(c.testScenario);
    bridge->RequestAgeSignals(Recorder(got), "", c.passed);
    auto calls = PluginRegistry::Instance().CallsOf(AgeSignalsPlugin::kClass, "requestAgeSignals");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], c.sent) << c.testScenario << " " << c.passed;
    // An empty id is replaced by a new GUID.
    EXPECT_EQ(calls[0].args[0].get<std::string>().size(), 36u);
  }
}

TEST_F(AgeSignalsBridgeTest, AnswersGoToTheOneWaitingHandler) {
  AgeSignalsManager* bridge = MakeBridge();
  AgeSignalsPlugin::SetDelay(-1);  // answers come from the test
  std::vector<AgeSignalsResult> first, second;
  bridge->RequestAgeSignals(Recorder(first));
  bridge->RequestAgeSignals(Recorder(second));
  Deliver(R"({"success": true, "requestId": "whatever", "userStatus": 4})");
  Step();
  EXPECT_TRUE(first.empty()) << "a newer request replaces the older handler";
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].userStatus, 4);

  // With no handler waiting the answer is logged and dropped.
  Deliver(R"({"success": true})");
  Step();
  EXPECT_EQ(second.size(), 1u);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "No callback registered"), 1);

  // Defaults for missing keys; a broken or mistyped record answers -100 with the reason.
  struct Case {
    const char* json;
    bool success;
    int status;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {R"({"success": true})", true, 0, 0, ""},
      {"{not json", false, 0, -100, "Failed to parse result: "},
      {R"({"userStatus": "three"})", false, 0, -100, "Failed to parse result: member userStatus"},
      {R"({"ageLower": 99999999999})", false, 0, -100, "Failed to parse result: member ageLower"},
      {R"([1, 2])", false, 0, -100, "Failed to parse result: not a JSON object"},
      {R"({"a": {"b": {"c": 1}}})", false, 0, -100, "Failed to parse result: "},
  };
  for (const Case& c : cases) {
    std::vector<AgeSignalsResult> got;
    bridge->RequestAgeSignals(Recorder(got));
    Deliver(c.json);
    Step();
    ASSERT_EQ(got.size(), 1u) << c.json;
    EXPECT_EQ(got[0].success, c.success) << c.json;
    EXPECT_EQ(got[0].userStatus, c.status) << c.json;
    EXPECT_EQ(got[0].errorCode, c.code) << c.json;
    EXPECT_EQ(got[0].errorMessage.rfind(c.message, 0), 0u) << c.json << ": " << got[0].errorMessage;
  }
}

TEST_F(AgeSignalsBridgeTest, APluginThatFailsAnswersAtOnceWithAnInternalError) {
  PluginRegistry::Instance().FailCalls(AgeSignalsPlugin::kClass, "initialize");
  AgeSignalsManager* uninitialised = MakeBridge();
  EXPECT_FALSE(uninitialised->HasInit());
  EXPECT_EQ(log().Count("[AgeSignals] Plugin initialization failed: "), 1);
  std::vector<AgeSignalsResult> got;
  uninitialised->RequestAgeSignals(Recorder(got));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].errorCode, -100);
  EXPECT_EQ(got[0].errorMessage, "Manager not initialized");
  engine::Object::DestroyImmediate(uninitialised->gameObject());

  PluginRegistry::Instance().FailCalls(AgeSignalsPlugin::kClass, "initialize", false);
  PluginRegistry::Instance().FailCalls(AgeSignalsPlugin::kClass, "requestAgeSignals");
  AgeSignalsManager* bridge = MakeBridge();
  got.clear();
  bridge->RequestAgeSignals(Recorder(got));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].errorCode, -100);
  EXPECT_NE(got[0].errorMessage.find("requestAgeSignals failed"), std::string::npos);
  EXPECT_FALSE(bridge->HasPendingHandler());

  bridge->RequestAgeSignals(nullptr);
  EXPECT_EQ(log().Count("[AgeSignals] Callback cannot be null"), 1);
}

TEST(AgeSignalsErrors, RetryableAndUserFacingTexts) {
  struct Case {
    int code;
    bool retryable;
    const char* text;
  };
  const Case cases[] = {
      {-1, true, "Please update Google Play Store to the latest version"},
      {-3, true, "Network connection failed. Please check your connection"},
      {-8, true, "Request failed. Please try again later"},
      {-9, false, "Please download this app from Google Play Store"},
      {-100, false, "Internal error. Please try again later"},
      {0, false, "Unknown error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AgeSignalsManager::IsRetryableError(c.code), c.retryable) << c.code;
    EXPECT_EQ(AgeSignalsManager::GetErrorUserFriendlyMessage(c.code), c.text) << c.code;
  }
}

TEST(AgeSignalsRecord, DerivedValues) {
  auto make = [](bool success, int status, bool null, int lower = 0, int upper = 0) {
    AgeSignalsResult r;
    r.success = success;
    r.userStatus = status;
    r.isUserStatusNull = null;
    r.ageLower = lower;
    r.ageUpper = upper;
    return r;
  };
  struct Case {
    AgeSignalsResult r;
    bool canAccess;
    bool redirect;
    const char* text;
  };
  const Case cases[] = {
      {make(false, 3, false), true, false, "Age verification not required in your region"},
      {make(true, 0, true), false, true,
       "Please visit Google Play Store to complete age verification"},
      {make(true, 0, false), true, false, "Age verified (18+)"},
      {make(true, 1, false, 13, 15), true, false, "Supervised account (Age 13-15)"},
      {make(true, 2, false), false, false, "Waiting for parental approval"},
      {make(true, 3, false), false, false, "Parental approval denied"},
      {make(true, 4, false), true, false, "Age status unknown"},
      {make(true, 9, false), true, false, "Unknown status"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.CanAccessContent(), c.canAccess) << c.text;
    EXPECT_EQ(c.r.ShouldRedirectToPlayStore(), c.redirect) << c.text;
    EXPECT_EQ(c.r.GetUserFriendlyStatusMessage(), c.text);
  }
  AgeSignalsResult dated;
  dated.mostRecentApprovalDate = 1793611800123;
  EXPECT_EQ(dated.ApprovalDateText(), "2026-11-02 09:30:00");
  EXPECT_EQ(AgeSignalsResult().GetApprovalDateTime(), std::numeric_limits<std::int64_t>::min());
}

TEST_F(AgeSignalsBridgeTest, DeclaredAgeRangeAnswersAVerifiedAdultAfterHalfASecond) {
  DARManager* dar = engine::GameObject::Create("Anything")->AddComponent<DARManager>();
  EXPECT_EQ(dar->gameObject()->name(), "DARManager");
  EXPECT_FALSE(dar->IsDARAvailable());
  std::vector<AgeSignalsResult> first, second;
  dar->RequestAgeVerification(Recorder(first), "");
  StepFrames(10, 0.02);
  dar->RequestAgeVerification(Recorder(second), "two");
  StepFrames(16, 0.02);
  EXPECT_TRUE(first.empty()) << "the first routine to finish answers the newest handler";
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].requestId, "") << "the first request's empty id";
  EXPECT_EQ(second[0].userStatus, 1);
  EXPECT_EQ(second[0].errorMessage, "DAR only available on iOS 26.2+ - default Adult Mode");
  StepFrames(20, 0.02);
  EXPECT_EQ(second.size(), 1u) << "the second routine finds no handler";

  // A broken native answer still resolves to an adult.
  std::vector<AgeSignalsResult> parsed;
  dar->RequestAgeVerification(Recorder(parsed), "x");
  phone::NativeMessage::Send("DARManager", "OnDARResult", "{broken");
  Step();
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_TRUE(parsed[0].success);
  EXPECT_EQ(parsed[0].userStatus, 1);
  EXPECT_EQ(parsed[0].errorCode, -3);
  EXPECT_EQ(parsed[0].errorMessage.rfind("Failed to parse result - default Adult Mode: ", 0), 0u);
  struct Case {
    int status;
    const char* name;
  };
  for (const Case& c : {Case{1, "VERIFIED"}, Case{2, "SUPERVISED"}, Case{3, "UNKNOWN"},
                        Case{4, "NOT_APPLICABLE"}, Case{0, "UNKNOWN"}})
    EXPECT_EQ(DARManager::GetStatusName(c.status), c.name);
}

}  // namespace
}  // namespace platform
