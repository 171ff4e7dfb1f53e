#include "platform/ylsdk_facebook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/game_event_id.h"
#include "app/lua_binder.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/player_prefs.h"
#include "net/net_manager.h"
#include "phone/deep_links.h"
#include "phone/facebook_sdk.h"
#include "platform/app_link_object.h"
#include "schema/envelope.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/message_id.pb.h"
#include "testing/engine_fixture.h"
#include "testing/game_server_fixture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

namespace cfg = Velotra::Common::Config;
using phone::FacebookOutcome;
using phone::FacebookSdk;
using testing_support::GameServerFixture;
using testing_support::ServerFrame;

struct Answer {
  std::int32_t code;
  std::string openId;
  std::string nickname;
  std::string avatar;
};

class FacebookTest : public testing_support::EngineTest {
 protected:
  FacebookTest() {
    engine::PlayerPrefs::Open(m_dir.str());
    FacebookSdk::SetUser("fb-1", "Ann Lee", "EAAsecret-token");
    FacebookSdk::SetPictureUrl("https://pics.example/ann.png");
  }
  ~FacebookTest() override { engine::PlayerPrefs::Close(); }
  YLPassportCallback Recorder() {
    return [this](YLPassportHandlerType type, const YLPassportResult& r) {
      EXPECT_EQ(type, YLPassportHandlerType::Login);
      const bool fb = r.User && r.User->Facebook;
      if (fb) EXPECT_EQ(static_cast<int>(r.User->Facebook->Type), 10);
      m_answers.push_back({r.Code, fb ? r.User->Facebook->OpenId.value_or("") : "<none>",
                           fb ? r.User->Facebook->Nickname.value_or("") : "<none>",
                           fb ? r.User->Facebook->AvatarUrl.value_or("") : "<none>"});
    };
  }
  void Login(bool bind = false) {
    YLSDK_facebook::LoginWithFacebook(bind, Recorder());
    StepFrames(30);
  }
  int Calls(const std::string& prefix) {
    const auto& calls = FacebookSdk::Calls();
    return static_cast<int>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

  testing_support::TempDir m_dir;
  std::vector<Answer> m_answers;
};

// Every ending of the login answers once; only a logged-in player answers 0, even with an id
// saved from an earlier login.
TEST_F(FacebookTest, EveryEndingOfTheLoginAnswersOnce) {
  struct Case {
    const char* what;
    FacebookOutcome outcome;
    bool initFails;
    std::int32_t code;
    const char* openId;
  };
  for (const Case& c : {
           Case{"success", FacebookOutcome::Success, false, 0, "fb-1"},
           Case{"cancelled", FacebookOutcome::Cancel, false, 41002, "fb-old"},
           Case{"error", FacebookOutcome::Error, false, 41001, "fb-old"},
           Case{"no result", FacebookOutcome::NoResult, false, 41001, "fb-old"},
           Case{"no init", FacebookOutcome::Success, true, 41004, "<none>"},
       }) {
    SCOPED_TRACE(c.what);
    FacebookSdk::Reset();
    FacebookSdk::SetUser("fb-1", "Ann Lee", "EAAsecret-token");
    FacebookSdk::SetLogin(c.outcome);
    FacebookSdk::FailInit(c.initFails);
    m_answers.clear();
    engine::PlayerPrefs::SetString("facebook_openid", "fb-old");
    Login();
    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_EQ(m_answers[0].code, c.code);
    EXPECT_EQ(m_answers[0].openId, c.openId);
  }
  EXPECT_EQ(log().Count("Failed to Initialize the Facebook SDK"), 1);
}

// A successful login answers with the id, then the profile and the picture fill the saved keys;
// the reply is logged without its access token.
TEST_F(FacebookTest, ALoginSavesTheProfileAndKeepsTheTokenOutOfTheLog) {
  Login();
  ASSERT_EQ(m_answers.size(), 1u);
  EXPECT_EQ(m_answers[0].code, 0);
  EXPECT_EQ(m_answers[0].openId, "fb-1");
  EXPECT_EQ(engine::PlayerPrefs::GetString("facebook_openid"), "fb-1");
  EXPECT_EQ(engine::PlayerPrefs::GetString("facebook_nickname"), "Ann Lee");
  EXPECT_EQ(engine::PlayerPrefs::GetString("facebook_avatarurl"), "https://pics.example/ann.png");
  EXPECT_EQ(YLSDK_facebook::picUrl, "https://pics.example/ann.png");
  EXPECT_EQ(Calls("LogInWithReadPermissions public_profile,user_friends"), 1);
  EXPECT_EQ(log().Count("facebook login Response:"), 1);
  EXPECT_EQ(log().Count("EAAsecret-token"), 0);
  EXPECT_EQ(log().Count(R"("access_token":"***")"), 1);

  // Still logged in with a saved id: the next login answers without a login sheet.
  Login();
  ASSERT_EQ(m_answers.size(), 2u);
  EXPECT_EQ(m_answers[1].code, 0);
  EXPECT_EQ(m_answers[1].openId, "fb-1");
  EXPECT_EQ(m_answers[1].nickname, "Ann Lee");
  EXPECT_EQ(Calls("LogInWithReadPermissions"), 1);
}

TEST_F(FacebookTest, RedactedResult) {
  EXPECT_EQ(YLSDK_facebook::RedactedResult(R"({"access_token":"abc","user_id":"7"})"),
            R"({"access_token":"***","user_id":"7"})");
  EXPECT_EQ(YLSDK_facebook::RedactedResult("access_token=abc"), "<reply of 16 bytes>");
}

// The limited login (on iPhone) takes a fresh random nonce each time.
TEST_F(FacebookTest, TheLimitedLoginTakesAFreshNonce) {
  engine::ApplicationFacts facts = engine::Application::facts();
  facts.platform = engine::RuntimePlatform::IPhonePlayer;
  engine::Application::Configure(facts);
  for (int i = 0; i < 2; ++i) Login(true);  // binds: no quick answer from the saved id
  ASSERT_EQ(Calls("LogInWithLimited"), 2);
  std::vector<std::string> nonces;
  for (const std::string& c : FacebookSdk::Calls())
    if (c.rfind("LogInWithLimited public_profile,user_friends tracking ", 0) == 0)
      nonces.push_back(c.substr(c.rfind(' ') + 1));
  ASSERT_EQ(nonces.size(), 2u);
  EXPECT_NE(nonces[0], nonces[1]);
  for (const std::string& n : nonces) EXPECT_EQ(n.size(), 32u);
}

// Friends: the ids in reply order joined with ";".
TEST_F(FacebookTest, FriendsAreTheIdsInReplyOrder) {
  Login();
  struct Case {
    std::vector<std::pair<std::string, std::string>> friends;
    const char* ids;
  };
  for (const Case& c : {Case{{{"A", "1"}, {"B", "22"}, {"C", "3"}}, "1;22;3"},
                        Case{{{"A", "9"}}, "9"}, Case{{}, ""}}) {
    FacebookSdk::SetFriends(c.friends);
    std::optional<std::string> got;
    YLSDK_facebook::Friends([&](const std::string& ids) { got = ids; });
    StepFrames(30);
    EXPECT_EQ(got, c.ids);
  }
  FacebookSdk::FailGraph();
  std::optional<std::string> got;
  YLSDK_facebook::Friends([&](const std::string& ids) { got = ids; });
  StepFrames(30);
  EXPECT_FALSE(got);
}

// A bind against a loopback game server: the request 20003007 carries the game account, bind
// type 10 and the social id; the answer comes only with the server's confirmation, and a later
// confirmation answers nothing.
class FacebookBindTest : public FacebookTest {
 protected:
  FacebookBindTest() {
    net::NetManager::ResetForTesting();
    app::ClientEventManager::ResetForTesting();
    YLSDK_facebook::qvid.Fill([] { return std::string("qv-9"); });
    net::GameSocketClient::funcMessageToBytes.Fill([](int id) {
      std::string packet;
      if (!schema::WrapPacket(id, std::nullopt, schema::PassThrough::kNone, &packet))
        return bridge::Bytes();
      return bridge::Bytes(packet.begin(), packet.end());
    });
    m_server.SetResponder([this](const ServerFrame& f, GameServerFixture& s) {
      if (f.id != cfg::SC_MSG_UpdateBind_Request || !f.raw) return;
      cfg::PBUpdateUserBindRequest request;
      request.ParseFromArray(f.raw->data(), static_cast<int>(f.raw->size()));
      m_binds.push_back(request.qvid() + " " + std::to_string(request.bindtype()) + " " +
                        request.bindkey());
      if (!m_confirm) return;
      cfg::PBUpdateUserBindResponse answer;
      answer.set_errcode(m_errCode);
      const std::string bytes = answer.SerializeAsString();
      s.Push(cfg::SC_MSG_UpdateBind_Response, testing_support::Bytes(bytes.begin(), bytes.end()));
    });
    app::AppConst::SetServerAddr("127.0.0.1");
    app::AppConst::SetServerPort(m_server.port());
    net::NetManager::GetInstance()->ConnectGameServerGateway();
  }
  bool PumpUntil(const std::function<bool()>& done) {
    return StepUntil([&] {
      net::NetManager::GetInstance()->UpdateNetwork(1.0f / 60);
      return done();
    });
  }
  GameServerFixture m_server;
  std::vector<std::string> m_binds;  // written on the fixture's thread before its push
  bool m_confirm = true;
  int m_errCode = 0;
};

TEST_F(FacebookBindTest, ABindAnswersAfterTheServerConfirmsIt) {
  YLSDK_facebook::LoginWithFacebook(true, Recorder());
  ASSERT_TRUE(PumpUntil([&] { return !m_answers.empty(); }));
  ASSERT_EQ(m_binds, std::vector<std::string>{"qv-9 10 fb-1"});
  EXPECT_EQ(m_answers[0].code, 0);
  EXPECT_EQ(m_answers[0].openId, "fb-1");

  // Another confirmation (say, of a bind made elsewhere) is not this bind's answer.
  app::ClientEventHelper::PushEvent(app::FacebookBindSuccess);
  EXPECT_EQ(m_answers.size(), 1u);
}

TEST_F(FacebookBindTest, ARefusedBindGivesNoSuccess) {
  m_errCode = 7;
  YLSDK_facebook::LoginWithFacebook(true, Recorder());
  ASSERT_TRUE(PumpUntil([&] { return log().Count("SC_MSG_UpdateBind_Response:7") == 1; }));
  EXPECT_TRUE(m_answers.empty());
}

// Deep links: the first receiver keeps the launch link; a link of the game's scheme goes on to
// the social provider's handler, any other only stays with the receiver.
TEST_F(FacebookTest, DeepLinksOfTheGamesSchemeReachTheSocialProvider) {
  std::vector<std::string> handed;
  YLSDK_facebook::GetApplink([&](const std::string& url) { handed.push_back(url); });
  EXPECT_TRUE(handed.empty());  // no link yet

  auto* first = engine::GameObject::Create("AppLinkObject")->AddComponent<AppLinkObject>();
  EXPECT_EQ(AppLinkObject::Instance(), first);
  EXPECT_EQ(first->deeplinkURL, "[none]");
  engine::Handle<AppLinkObject> second(
      engine::GameObject::Create("AppLinkObject")->AddComponent<AppLinkObject>());
  StepFrames(2);
  EXPECT_EQ(AppLinkObject::Instance(), first);
  EXPECT_FALSE(second);

  struct Case {
    const char* url;
    bool handedOn;
  };
  for (const Case& c :
       {Case{"ombrelunescheme://table/7", true}, Case{"https://example.com/x", false}}) {
    SCOPED_TRACE(c.url);
    handed.clear();
    phone::DeepLinks::Activate(c.url);
    StepFrames(2);
    EXPECT_EQ(first->deeplinkURL, c.url);
    EXPECT_EQ(handed.size(), c.handedOn ? 1u : 0u);
    EXPECT_EQ(YLSDK_facebook::deeplinkURL, "ombrelunescheme://table/7");
    EXPECT_EQ(log().Count(std::string("onDeepLinkActivated:") + c.url), 1);
  }
}

TEST_F(FacebookTest, TheLaunchLinkIsHandled) {
  phone::DeepLinks::SetLaunchURL("ombrelunescheme://invite/5");
  auto* link = engine::GameObject::Create("AppLinkObject")->AddComponent<AppLinkObject>();
  EXPECT_EQ(link->deeplinkURL, "ombrelunescheme://invite/5");
  std::optional<std::string> got;
  YLSDK_facebook::GetApplink([&](const std::string& url) { got = url; });
  EXPECT_EQ(got, "ombrelunescheme://invite/5");
}

}  // namespace
}  // namespace platform
