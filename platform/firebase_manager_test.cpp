#include "platform/firebase_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "phone/firebase_sdk.h"
#include "platform/event_manager.h"
#include "testing/engine_fixture.h"

namespace platform {
namespace {

using engine::LogType;
using phone::FirebaseDependencyStatus;
using phone::FirebaseSdk;

constexpr char kToken[] = "fcm-token-0123456789abcdef";

class FirebaseManagerTest : public testing_support::EngineTest {
 protected:
  FirebaseManagerTest() { Clean(); }
  ~FirebaseManagerTest() override {
    if (FirebaseManager::HasInstance()) FirebaseManager::ReleaseSingle();
    Clean();
  }
  static void Clean() {
    FirebaseManager::ResetForTesting();
    FirebaseManager::MsgToken.clear();
    FirebaseSdk::Reset();
  }
  static void Profile(nlohmann::json firebase) {
    engine::ApplicationFacts facts;
    facts.settings = {{"Firebase", std::move(firebase)}};
    engine::Application::Configure(facts);
  }
  // Creates the service and steps a second of frames (the check and the token answer meanwhile).
  FirebaseManager* Start() {
    FirebaseManager* service = FirebaseManager::Instance();
    StepFrames(60);
    return service;
  }
};

// The dependency check's answer decides the start: available switches analytics on and takes the
// token (logged masked only) and the messages; anything else is logged as an error and listens to
// nothing, even when the service would have a token.
TEST_F(FirebaseManagerTest, TheStartFollowsTheDependencyCheck) {
  struct Case {
    const char* what;
    nlohmann::json profile;
    FirebaseDependencyStatus status;
    const char* line;
    LogType type;
    bool listens;
  };
  const nlohmann::json extras = {{"Token", kToken}, {"MessageFrom", "project-7"}};
  auto with = [&extras](nlohmann::json p) {
    p.update(extras);
    return p;
  };
  const Case cases[] = {
      {"available", with({{"Dependencies", "Available"}}), FirebaseDependencyStatus::Available,
       "Firebase init success: Available", LogType::Log, true},
      {"unavailable", with({{"Dependencies", "UnavailableUpdaterequired"}}),
       FirebaseDependencyStatus::UnavailableUpdaterequired,
       "Could not resolve all Firebase dependencies: UnavailableUpdaterequired", LogType::Error,
       false},
      {"check fails", with({{"CheckFails", true}}), FirebaseDependencyStatus::UnavailableOther,
       "Could not resolve all Firebase dependencies: dependency check failed", LogType::Error,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Profile(c.profile);
    FirebaseManager* service = FirebaseManager::Instance();
    EXPECT_EQ(service->dependencyStatus(), FirebaseDependencyStatus::UnavailableOther)
        << "nothing is known before the check answers";
    StepFrames(60);
    EXPECT_EQ(service->dependencyStatus(), c.status);
    EXPECT_EQ(log().Count(c.type, c.line), 1);
    EXPECT_EQ(FirebaseSdk::analyticsCollectionEnabled(), c.listens);
    EXPECT_EQ(FirebaseManager::MsgToken, c.listens ? kToken : "");
    EXPECT_EQ(log().Count("Firebase Received Registration Token: fcm-***(26 chars)"),
              c.listens ? 1 : 0);
    EXPECT_EQ(log().Count("Firebase Received a new message from: project-7"), c.listens ? 1 : 0);
    EXPECT_EQ(log().Count(kToken), 0) << "the token never reaches the log in the clear";
    FirebaseManager::ReleaseSingle();
    Clean();
    log().Clear();
  }
}

// A token that comes long after the start is still taken; a service released before it comes
// takes none.
TEST_F(FirebaseManagerTest, ATokenDeliveredLaterIsKeptUnlessTheServiceIsReleasedFirst) {
  Profile({{"Token", kToken}, {"DelaySeconds", 3.0}});
  Start();
  EXPECT_TRUE(FirebaseManager::MsgToken.empty());
  ASSERT_TRUE(StepFramesUntil([] { return !FirebaseManager::MsgToken.empty(); }, 400));
  EXPECT_EQ(FirebaseManager::MsgToken, kToken);
  FirebaseManager::ReleaseSingle();
  Clean();

  FirebaseManager* service = FirebaseManager::Instance();
  ASSERT_TRUE(StepFramesUntil(
      [service] { return service->dependencyStatus() == FirebaseDependencyStatus::Available; },
      400));
  FirebaseManager::ReleaseSingle();
  StepFrames(400);
  EXPECT_TRUE(FirebaseManager::MsgToken.empty());
}

TEST(FirebaseTokenMask, ShowsNoMoreThanFourCharacters) {
  EXPECT_EQ(FirebaseManager::MaskedToken(""), "***");
  EXPECT_EQ(FirebaseManager::MaskedToken("12345678"), "***");
  EXPECT_EQ(FirebaseManager::MaskedToken("123456789"), "1234***(9 chars)");
}

// Events go to the service with one text parameter per entry, in the map's order, through the
// event manager as well; a failing analytics call is an error line.
TEST_F(FirebaseManagerTest, EventsCarryThePayloadInMapOrderAndFailuresAreLogged) {
  Start();
  const std::map<std::string, std::string> payload = {{"zone", "3"}, {"amount", "10"}};
  EventManager::TraceEvent("buy", payload);
  FirebaseManager::Instance()->TraceEvent("empty", {});
  const auto& events = FirebaseSdk::loggedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "buy");
  EXPECT_EQ(events[0].parameters, (FirebaseSdk::Parameters{{"amount", "10"}, {"zone", "3"}}));
  EXPECT_TRUE(events[1].parameters.empty());

  FirebaseSdk::FailLogEvent();
  EventManager::TraceEvent("buy", payload);
  EXPECT_EQ(log().Count(LogType::Error, "Firebase TraceEvent buy failed: analytics call failed"),
            1);
  EXPECT_EQ(events.size(), 2u);
}

// Before the dependencies are resolved the analytics call fails, which is logged, not thrown.
TEST_F(FirebaseManagerTest, AnEventBeforeTheCheckAnswersIsAnErrorLine) {
  EventManager::TraceEvent("early", {{"k", "v"}});
  EXPECT_EQ(log().Count(LogType::Error, "Firebase TraceEvent early failed: analytics unavailable"),
            1);
  EXPECT_TRUE(FirebaseSdk::loggedEvents().empty());
}

}  // namespace
}  // namespace platform
