#include "platform/ylsdk_apple_auth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/player_prefs.h"
#include "phone/apple_auth.h"
#include "platform/ylsdk.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

using phone::AppleAuth;
using phone::AppleAuthOutcome;
using phone::AppleCredentialState;

// A flat copy of one answer, needed because the provider reuses its result object for the next
// one.
struct Answer {
  std::int32_t code;
  std::string openId;
  std::string nickname;
};

class AppleAuthTest : public testing_support::EngineTest {
 protected:
  AppleAuthTest() { engine::PlayerPrefs::Open(m_dir.str()); }
  ~AppleAuthTest() override {
    // The component holds a callback that captures this fixture and it writes to the settings, so
    // it goes before either of them.
    if (YLSDK_AppleAuth::HasInstance()) YLSDK_AppleAuth::ReleaseSingle();
    engine::PlayerPrefs::Close();
  }
  YLPassportCallback Recorder() {
    // Also checks what holds for every answer: the type is Login, and a Siwa record, if present,
    // has type 16.
    return [this](YLPassportHandlerType type, const YLPassportResult& r) {
      EXPECT_EQ(type, YLPassportHandlerType::Login);
      const bool siwa = r.User && r.User->Siwa;
      if (siwa) EXPECT_EQ(static_cast<int>(r.User->Siwa->Type), 16);
      m_answers.push_back({r.Code, siwa ? r.User->Siwa->OpenId.value_or("<null>") : "<none>",
                           siwa ? r.User->Siwa->Nickname.value_or("<null>") : "<none>"});
    };
  }
  // A login through the provider, the package's answers delivered over stepped frames.
  void Login() {
    // The first Instance() call creates the component and runs OnInit, so a test that changes the
    // platform support must do it earlier.
    YLSDK_AppleAuth::Instance()->LoginApple(Recorder());
    StepFrames(30);
  }
  // Matches the start of a recorded call: "LoginWithAppleId" also finds "LoginWithAppleId fullName
  // email".
  bool Called(const std::string& call) {
    const auto& calls = AppleAuth::Calls();
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.rfind(call, 0) == 0; });
  }
  static std::string Stored(std::string_view key) { return engine::PlayerPrefs::GetString(key); }

  // Members are destroyed after the destructor's body, so the directory is still there when the
  // settings are closed.
  testing_support::TempDir m_dir;
  std::vector<Answer> m_answers;
};

// A stored user only has its credential checked; the sheet opens only when that check fails.
TEST_F(AppleAuthTest, AStoredUserIsCheckedNotSignedInAgain) {
  struct Case {
    const char* what;
    std::optional<AppleCredentialState> state;  // none: the check answers an error
    std::int32_t code;
    const char* openId;
    const char* storedId;
    // Whether LoginWithAppleId is expected among the package's calls.
    bool sheet;
  };
  for (const Case& c : {
           Case{"authorized", AppleCredentialState::Authorized, 0, "apple-7", "apple-7", false},
           Case{"revoked", AppleCredentialState::Revoked, 51005, "", "", false},
           Case{"not found", AppleCredentialState::NotFound, 51005, "", "", false},
           Case{"state error", std::nullopt, 0, "apple-new", "apple-new", true},
           Case{"transferred", AppleCredentialState::Transferred, 0, "apple-new", "apple-new",
                true},
       }) {
    SCOPED_TRACE(c.what);
    // The same component serves all the cases, so the package, the answers and the settings are
    // set anew for each.
    AppleAuth::Reset();
    m_answers.clear();
    engine::PlayerPrefs::SetString("AppleUserId", "apple-7");
    engine::PlayerPrefs::SetString("AppleNickname", "Ann Lee");
    AppleAuth::SetCredentialState(c.state);
    // Differs from the stored "apple-7", so the id in the answer tells the paths apart: "apple-7"
    // comes from the check, "apple-new" from the sheet.
    AppleAuth::SetUserId("apple-new");
    Login();
    // Exactly one answer per login; an assertion rather than an expectation, because the next
    // lines index the first element.
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_EQ(m_answers[0].code, c.code);
    EXPECT_EQ(m_answers[0].openId, c.openId);
    EXPECT_EQ(Stored("AppleUserId"), c.storedId);
    // A revoked id goes; the stored name stays.
    EXPECT_EQ(Stored("AppleNickname"), "Ann Lee");
    EXPECT_EQ(Called("LoginWithAppleId"), c.sheet);
  }
}

// Without a stored user: the quick login, then the sheet; every ending answers once.
TEST_F(AppleAuthTest, AFirstLoginAnswersEveryEnding) {
  // The first case sets the sheet to Error: had it been opened, the code would be 10005 instead of
  // 0. The last one sets it to Credential but lets the call throw, so its 10005 can come from the
  // exception alone.
  struct Case {
    const char* what;
    AppleAuthOutcome quick;
    AppleAuthOutcome signIn;
    bool throws;
    std::int32_t code;
    const char* storedId;
  };
  for (const Case& c : {
           Case{"quick login", AppleAuthOutcome::Credential, AppleAuthOutcome::Error, false, 0,
                "apple-1"},
           Case{"sheet", AppleAuthOutcome::NoCredential, AppleAuthOutcome::Credential, false, 0,
                "apple-1"},
           Case{"quick error, sheet", AppleAuthOutcome::Error, AppleAuthOutcome::Credential, false,
                0, "apple-1"},
           Case{"cancelled", AppleAuthOutcome::NoCredential, AppleAuthOutcome::Cancel, false, 10005,
                ""},
           Case{"sheet error", AppleAuthOutcome::Error, AppleAuthOutcome::Error, false, 10005, ""},
           Case{"sheet without credential", AppleAuthOutcome::NoCredential,
                AppleAuthOutcome::NoCredential, false, 10005, ""},
           Case{"sheet fails to start", AppleAuthOutcome::NoCredential,
                AppleAuthOutcome::Credential, true, 10005, ""},
       }) {
    SCOPED_TRACE(c.what);
    AppleAuth::Reset();
    m_answers.clear();
    // An earlier case may have stored "apple-1", which would send this login to the credential
    // check instead of the quick login.
    engine::PlayerPrefs::DeleteKey("AppleUserId");
    AppleAuth::SetUserId("apple-1");
    AppleAuth::SetQuickLogin(c.quick);
    AppleAuth::SetSignIn(c.signIn);
    AppleAuth::SetSignInThrows(c.throws);
    Login();
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_EQ(m_answers[0].code, c.code);
    EXPECT_EQ(Stored("AppleUserId"), c.storedId);
  }
  // Counted over all the cases, of which one throws.
  EXPECT_EQ(log().Count(engine::LogType::Error, "[Apple Auth] Sign in with Apple exception: "), 1);
}

// The first sign-in hands over the name and the e-mail: the name is kept, the e-mail is logged
// masked only.
TEST_F(AppleAuthTest, TheFirstSignInKeepsTheNameAndMasksTheEmail) {
  AppleAuth::SetUserId("apple-2");
  AppleAuth::SetFullName(phone::AppleFullName{"Ann", "Lee"});
  AppleAuth::SetEmail("ann.lee@example.com");
  Login();
  ASSERT_EQ(m_answers.size(), 1u);
  EXPECT_EQ(m_answers[0].code, 0);
  EXPECT_EQ(m_answers[0].nickname, "Ann Lee");
  EXPECT_EQ(Stored("AppleNickname"), "Ann Lee");
  // Both counts are needed: the first shows that the masked line was written, the second that the
  // full address appears nowhere in the log.
  EXPECT_EQ(log().Count("[Apple Auth] Email received: a***@example.com"), 1);
  EXPECT_EQ(log().Count("ann.lee@example.com"), 0);
  EXPECT_TRUE(Called("LoginWithAppleId fullName email"));
}

// The platform revokes the credentials after a login: the stored user goes and the callback
// hears 51008.
TEST_F(AppleAuthTest, ARevocationClearsTheUserAndAnswers) {
  AppleAuth::SetUserId("apple-3");
  Login();
  ASSERT_EQ(m_answers.size(), 1u);
  // The login has already been answered; this second answer arrives because the provider keeps its
  // callback.
  AppleAuth::RevokeCredentials("revoked in settings");
  StepFrames(30);
  ASSERT_EQ(m_answers.size(), 2u);
  EXPECT_EQ(m_answers[1].code, 51008);
  EXPECT_EQ(m_answers[1].openId, "");
  EXPECT_EQ(Stored("AppleUserId"), "");
  EXPECT_EQ(Stored("AppleNickname"), "");
}

// An answer with no stored callback is dropped.
TEST_F(AppleAuthTest, AnAnswerWithoutACallbackIsDropped) {
  // With no recorder passed, the stored id below is what shows how far the login got.
  YLSDK_AppleAuth::Instance()->LoginApple(nullptr);
  StepFrames(30);
  EXPECT_TRUE(m_answers.empty());
  EXPECT_EQ(Stored("AppleUserId"), "apple.");  // the login itself went through
}

TEST_F(AppleAuthTest, WithoutThePlatformALoginFailsAtOnce) {
  // Must come before Instance(), since OnInit asks for the support once. No frames are stepped:
  // the answer is given inside LoginApple.
  AppleAuth::SetSupported(false);
  YLSDK_AppleAuth::Instance()->LoginApple(Recorder());
  ASSERT_EQ(m_answers.size(), 1u);
  EXPECT_EQ(m_answers[0].code, 10005);
  EXPECT_FALSE(Called("AppleAuthManager"));
  EXPECT_EQ(log().Count("Current platform does not support Sign in with Apple"), 1);
}

// Through the facade: a package that never answers ends the login with a failure after the
// provider's time-out on the engine's clock.
TEST_F(AppleAuthTest, APackageThatNeverAnswersTimesOut) {
  YLSDK_Passport::appleProvider.Fill(
      [](YLPassportCallback cb) { YLSDK_AppleAuth::Instance()->LoginApple(std::move(cb)); });
  YLSDK_Passport::AddPassportHandler(YLSDK::Instance(), Recorder());
  AppleAuth::SetSignIn(AppleAuthOutcome::NoAnswer);
  YLSDK_Passport::Login(YLSDK::Instance(), YLLoginType::SIWA);
  // 120 s in steps of 0.5 s are 240 frames. After 236 of them (118 s) there is no answer yet; 8
  // more make 122 s, past the limit.
  StepFrames(static_cast<int>(YLSDK_Passport::kProviderAnswerSeconds / 0.5) - 4, 0.5);
  EXPECT_TRUE(m_answers.empty());
  StepFrames(8, 0.5);
  ASSERT_EQ(m_answers.size(), 1u);
  EXPECT_EQ(m_answers[0].code, 10005);
  // The facade made this answer itself, so it has no Siwa record; a failure from the provider's
  // GameLogin would have one.
  EXPECT_EQ(m_answers[0].openId, "<none>");
}

}  // namespace
}  // namespace platform
