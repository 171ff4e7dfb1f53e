#include "phone/firebase_sdk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "testing/engine_fixture.h"

namespace phone {
namespace {

class FirebaseSdkTest : public testing_support::EngineTest {
 protected:
  FirebaseSdkTest() { FirebaseSdk::Reset(); }
  static void Profile(nlohmann::json firebase) {
    engine::ApplicationFacts facts;
    facts.settings = {{"Firebase", std::move(firebase)}};
    engine::Application::Configure(facts);
  }
  // Runs a dependency check to its answer (0.1 s by default: 10 frames of 1/60 s are enough).
  engine::Result<FirebaseDependencyStatus> Check() {
    std::optional<engine::Result<FirebaseDependencyStatus>> answer;
    FirebaseSdk::CheckAndFixDependencies(
        [&answer](engine::Result<FirebaseDependencyStatus> r) { answer = std::move(r); });
    EXPECT_FALSE(answer) << "never within the call";
    EXPECT_TRUE(StepFramesUntil([&] { return answer.has_value(); }, 30));
    return answer ? *answer
                  : engine::Result<FirebaseDependencyStatus>(
                        engine::Failure(FirebaseCode::kCheckFailed, "no answer"));
  }
};

// The check answers the profile's status later; an unknown name reads as another reason, a
// failing check answers its code; analytics works only after "Available".
TEST_F(FirebaseSdkTest, TheDependencyCheckAnswersTheProfileLaterAndGatesAnalytics) {
  struct Case {
    const char* what;
    nlohmann::json profile;
    std::optional<FirebaseDependencyStatus> status;  // none: the check fails
    FirebaseCode logEvent;
  };
  const Case cases[] = {
      {"absent", nlohmann::json::object(), FirebaseDependencyStatus::Available, FirebaseCode::kOk},
      {"missing",
       {{"Dependencies", "UnavailableMissing"}},
       FirebaseDependencyStatus::UnavailableMissing,
       FirebaseCode::kUnavailable},
      {"unknown name",
       {{"Dependencies", "Sometimes"}},
       FirebaseDependencyStatus::UnavailableOther,
       FirebaseCode::kUnavailable},
      {"check fails", {{"CheckFails", true}}, std::nullopt, FirebaseCode::kUnavailable},
      {"analytics fails",
       {{"LogEventFails", true}},
       FirebaseDependencyStatus::Available,
       FirebaseCode::kAnalyticsFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FirebaseSdk::Reset();
    Profile(c.profile);
    engine::Result<FirebaseDependencyStatus> answer = Check();
    ASSERT_EQ(answer.ok(), c.status.has_value());
    if (c.status) {
      EXPECT_EQ(*answer, *c.status);
    } else {
      EXPECT_EQ(engine::CodeOf<FirebaseCode>(answer.status()), FirebaseCode::kCheckFailed);
    }
    FirebaseSdk::SetAnalyticsCollectionEnabled(true);
    EXPECT_EQ(engine::CodeOf<FirebaseCode>(FirebaseSdk::LogEvent("e", {{"k", "v"}})), c.logEvent);
    EXPECT_EQ(FirebaseSdk::loggedEvents().size(), c.logEvent == FirebaseCode::kOk ? 1u : 0u);
  }
}

// Events are kept only while collection is on, and no more than the bound.
TEST_F(FirebaseSdkTest, LoggedEventsNeedCollectionAndStayBounded) {
  ASSERT_TRUE(Check().ok());
  EXPECT_TRUE(FirebaseSdk::LogEvent("dropped", {}).ok());
  EXPECT_TRUE(FirebaseSdk::loggedEvents().empty());
  FirebaseSdk::SetAnalyticsCollectionEnabled(true);
  for (std::size_t i = 0; i < FirebaseSdk::kMaxRecordedEvents + 5; ++i)
    ASSERT_TRUE(FirebaseSdk::LogEvent("e" + std::to_string(i), {}).ok());
  ASSERT_EQ(FirebaseSdk::loggedEvents().size(), FirebaseSdk::kMaxRecordedEvents);
  EXPECT_EQ(FirebaseSdk::loggedEvents().front().name, "e5");
}

// The token and the message reach the handlers registered at the time of delivery only: a
// replaced handler hears nothing, and without a token nothing is delivered.
TEST_F(FirebaseSdkTest, TokenAndMessageComeLaterToTheCurrentHandler) {
  Profile({{"Token", "tok-123"}, {"MessageFrom", "sender-9"}, {"DelaySeconds", 0.5}});
  std::vector<std::string> first, second, senders;
  FirebaseSdk::SetTokenHandler([&](const std::string& t) { first.push_back(t); });
  FirebaseSdk::SetTokenHandler([&](const std::string& t) { second.push_back(t); });
  FirebaseSdk::SetMessageHandler([&](const FirebaseMessage& m) { senders.push_back(m.From); });
  StepFrames(20);  // 0.33 s
  EXPECT_TRUE(second.empty()) << "not before the delay";
  ASSERT_TRUE(StepFramesUntil([&] { return !second.empty() && !senders.empty(); }, 30));
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(second, std::vector<std::string>{"tok-123"});
  EXPECT_EQ(senders, std::vector<std::string>{"sender-9"});

  FirebaseSdk::SetToken(std::nullopt);
  FirebaseSdk::SetTokenHandler([&](const std::string& t) { second.push_back(t); });
  StepFrames(60);
  EXPECT_EQ(second.size(), 1u) << "no token: nothing delivered";
}

}  // namespace
}  // namespace phone
