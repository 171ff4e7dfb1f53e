#include "platform/ylsdk.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/application.h"
#include "engine/seam.h"
#include "phone/plugin_registry.h"
#include "platform/native_plugin_tools.h"
#include "testing/engine_fixture.h"
#include "testing/log_capture.h"

namespace platform {
namespace {

struct Answer {
  YLPassportHandlerType type;
  std::string json;
};

class YLSDKTest : public ::testing::Test {
 protected:
  YLSDKTest() {
    engine::SystemInfoFacts facts;
    facts.deviceUniqueIdentifier = "dev-7";
    engine::SystemInfo::Configure(facts);
    phone::PluginRegistry::Instance().Reset();
    NativePluginTools::ResetForTesting();
    YLSDK::ResetForTesting();
    engine::ResetSeams();
  }
  ~YLSDKTest() override { engine::ResetSeams(); }
  void Listen() {
    YLSDK_Passport::AddPassportHandler(YLSDK::Instance(),
                                       [this](YLPassportHandlerType t, const YLPassportResult& r) {
                                         m_answers.push_back({t, r.ToJSON()});
                                       });
  }
  std::vector<Answer> m_answers;
  testing_support::LogCapture m_log;
};

TEST_F(YLSDKTest, GuestLoginAnswersAtOnceWithTheDeviceId) {
  YLSDK& sdk = YLSDK::Instance();
  // Before any handler: nothing visible happens.
  YLSDK_Passport::Login(sdk, YLLoginType::Guest);
  EXPECT_TRUE(m_answers.empty());

  Listen();
  YLSDK_Passport::Login(sdk, YLLoginType::Guest);
  ASSERT_EQ(m_answers.size(), 1u);
  EXPECT_EQ(m_answers[0].type, YLPassportHandlerType::Login);
  // Code 0, no message, and nothing else in the user.
  EXPECT_EQ(m_answers[0].json,
            R"({"user":{"qvId":"dev-7","createTime":0,"isNew":false},"code":0})");
  EXPECT_EQ(m_log.Count("login---->Guest"), 2);

  // Without a device id the guest login fails instead of answering success with no account.
  phone::PluginRegistry::Instance().FailCalls(phone::PluginRegistry::kDeviceIdClass, "getDeviceId");
  YLSDK_Passport::Login(sdk, YLLoginType::Guest);
  ASSERT_EQ(m_answers.size(), 2u);
  EXPECT_EQ(m_answers[1].json, R"({"user":{"createTime":0,"isNew":false},"code":10005,)"
                               R"("message":"Unknown error"})");
}

TEST_F(YLSDKTest, ProvidersGetTheStoredCallback) {
  YLSDK& sdk = YLSDK::Instance();
  Listen();
  std::vector<std::string> calls;
  YLSDK_Passport::appleProvider.Fill([&](YLPassportCallback cb) {
    calls.push_back("apple");
    YLPassportResult r;
    r.Code = YLCode::Social_Apple_AppleRevoked;
    cb(YLPassportHandlerType::Login, r);
  });
  YLSDK_Passport::socialProvider.Fill([&](bool bind, YLPassportCallback cb) {
    calls.push_back(bind ? "social bind" : "social login");
    if (cb) cb(YLPassportHandlerType::Login, YLPassportResult());
  });

  struct Case {
    std::function<void()> run;
    const char* call;  // "" for none
  } cases[] = {
      {[&] { YLSDK_Passport::Login(sdk, YLLoginType::SIWA); }, "apple"},
      {[&] { YLSDK_Passport::Login(sdk, YLLoginType::FB); }, "social login"},
      {[&] { YLSDK_Passport::BindAccount(sdk, YLSocialType::GSI, true); }, "social bind"},
      {[&] { YLSDK_Passport::Login(sdk, YLLoginType::VK); }, ""},
      {[&] { YLSDK_Passport::Login(sdk, YLLoginType::Auto); }, ""},
  };
  for (const Case& c : cases) {
    calls.clear();
    m_answers.clear();
    c.run();
    if (*c.call) {
      ASSERT_EQ(calls, std::vector<std::string>{c.call});
      ASSERT_EQ(m_answers.size(), 1u) << c.call;
      EXPECT_EQ(m_answers[0].type, YLPassportHandlerType::Login);
    } else {
      EXPECT_TRUE(calls.empty());
      EXPECT_TRUE(m_answers.empty());
    }
  }
  EXPECT_EQ(m_log.Count("login---->SIWA"), 1);
}

TEST_F(YLSDKTest, OperationsThatReturnAtOnce) {
  YLSDK& sdk = YLSDK::Instance();
  for (YLSocialType t : {YLSocialType::FB, YLSocialType::SIWA, YLSocialType::HW}) {
    EXPECT_TRUE(YLSDK_Passport::IsConnected(sdk, t));
    EXPECT_FALSE(YLSDK_Passport::IsBound(sdk, t));
  }
  EXPECT_EQ(YLSDK_Passport::OfflineUser(sdk), nullptr);
  EXPECT_EQ(sdk.Version(), "");
  YLValue attrs = YLSDK_Event::BIAttrs(sdk);
  EXPECT_TRUE(attrs.is_object() && attrs.empty());
  EXPECT_FALSE(attrs.contains("device_id"));
  bool called = false;
  YLSDK_Utils::HasGranted(sdk, YLGrantType::Notification, [&](bool) { called = true; });
  sdk.Init(YLValue::object(), [&](const YLResult&) { called = true; });
  EXPECT_FALSE(called);
}

// A provider that keeps its callbacks, over a running engine: the facade's time-out on the
// engine's clock ends a login the provider never answers.
class ProviderDeadlineTest : public testing_support::EngineTest {
 protected:
  ProviderDeadlineTest() {
    YLSDK_Passport::AddPassportHandler(
        YLSDK::Instance(),
        [this](YLPassportHandlerType, const YLPassportResult& r) { m_codes.push_back(r.Code); });
    YLSDK_Passport::appleProvider.Fill(
        [this](YLPassportCallback cb) { m_kept.push_back(std::move(cb)); });
    YLSDK_Passport::socialProvider.Fill(
        [this](bool, YLPassportCallback cb) { m_kept.push_back(std::move(cb)); });
  }
  void Wait(double seconds) { StepFrames(static_cast<int>(seconds / 0.5), 0.5); }
  void ProviderAnswers(std::size_t which, std::int32_t code) {
    YLPassportResult r;
    r.Code = code;
    m_kept.at(which)(YLPassportHandlerType::Login, r);
  }
  std::vector<YLPassportCallback> m_kept;
  std::vector<std::int32_t> m_codes;
};

TEST_F(ProviderDeadlineTest, ALoginWithoutAnAnswerEndsInAFailure) {
  constexpr double kLimit = YLSDK_Passport::kProviderAnswerSeconds;
  for (const auto& start : std::vector<std::function<void()>>{
           [] { YLSDK_Passport::Login(YLSDK::Instance(), YLLoginType::SIWA); },
           [] { YLSDK_Passport::Login(YLSDK::Instance(), YLLoginType::FB); },
           [] { YLSDK_Passport::BindAccount(YLSDK::Instance(), YLSocialType::FB, false); }}) {
    m_kept.clear();
    m_codes.clear();
    start();
    Wait(kLimit - 2);
    EXPECT_TRUE(m_codes.empty());
    Wait(4);
    EXPECT_EQ(m_codes, std::vector<std::int32_t>{YLCode::Unknown});
    // The provider's answer after that is not a second ending.
    ProviderAnswers(0, 0);
    EXPECT_EQ(m_codes, std::vector<std::int32_t>{YLCode::Unknown});
  }
}

TEST_F(ProviderDeadlineTest, AnAnsweredLoginDoesNotTimeOut) {
  constexpr double kLimit = YLSDK_Passport::kProviderAnswerSeconds;
  YLSDK_Passport::Login(YLSDK::Instance(), YLLoginType::SIWA);
  ProviderAnswers(0, 0);
  Wait(kLimit + 2);
  // A later notice of the provider (a revocation) still reaches the callback.
  ProviderAnswers(0, YLCode::Social_Apple_AppleTransferred);
  EXPECT_EQ(m_codes, (std::vector<std::int32_t>{0, YLCode::Social_Apple_AppleTransferred}));

  // A login left unanswered and replaced by a new one that is answered: no late failure.
  m_kept.clear();
  m_codes.clear();
  YLSDK_Passport::Login(YLSDK::Instance(), YLLoginType::FB);
  Wait(10);
  YLSDK_Passport::Login(YLSDK::Instance(), YLLoginType::FB);
  ProviderAnswers(1, 0);
  Wait(kLimit + 2);
  EXPECT_EQ(m_codes, std::vector<std::int32_t>{0});
}

}  // namespace
}  // namespace platform
