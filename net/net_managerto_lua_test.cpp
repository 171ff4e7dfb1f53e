#include "net/net_managerto_lua.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/date_time_utility.h"
#include "app/local_database_manager.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/player_prefs.h"
#include "engine/time.h"
#include "net/net_manager_fixture_test.h"
#include "schema/proto/message_id.pb.h"
#include "testing/closed_port.h"
#include "testing/game_server_fixture.h"

namespace net {
namespace {

using app::LocalDatabaseManager;
using testing_support::GameServerFixture;
using testing_support::ProtoWriter;
using testing_support::ServerFrame;

// The login manager on its own object against a loopback game server, with the account SDK
// answering a guest login at once, a device id of its own, the scripts' panel and tip functions
// recorded, and the connect throttle on the engine's stepped clock.
class LoginTest : public NetManagerTest {
 protected:
  explicit LoginTest(GameServerFixture::Mode mode = GameServerFixture::Mode::kAccept)
      : m_server(mode) {
    engine::PlayerPrefs::DeleteAll();
    app::AppConst::SetServerAddr("127.0.0.1");
    app::AppConst::SetServerPort(m_server.port());
    m_server.SetResponder([this](const ServerFrame& f, GameServerFixture& s) {
      if (f.id == cfg::SC_MSG_Login_Request && m_answer) s.Push(cfg::SC_MSG_Login_Response, {});
    });
    NetManagertoLua::SetClockForTesting(
        [] { return 1'700'000'000'000 + static_cast<std::int64_t>(engine::Time::time() * 1000); });
    NetManagertoLua::Services services;
    services.deviceId = [] { return std::string("device-42"); };
    services.ip = [] { return std::optional<std::string>("10.1.2.3"); };
    services.region = [] { return std::string("DE"); };
    services.login = [this](int type) {
      m_logins.push_back(type);
      if (type != 1) return;
      LoginPassportResult guest;
      guest.User = LoginPassportUser{};
      m_login->OnSDKLoginFinished(0, guest);
    };
    NetManagertoLua::services.Fill(std::move(services));
    Lua().DoString(R"(
      local function rec(name)
        return function(...)
          local parts = { name }
          for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
          calls[#calls + 1] = table.concat(parts, ' ')
        end
      end
      ShowPanel = rec('ShowPanel')
      ClosePanel = rec('ClosePanel')
      p_TipsCtrl = { MsgText = rec('Tip') }
      LoginEnded = rec('LoginEnd')
    )");
    m_login = engine::GameObject::Create("NetManagertoLua")->AddComponent<NetManagertoLua>();
    Calls();
  }
  ~LoginTest() override {
    if (m_login) engine::Object::DestroyImmediate(m_login->gameObject());
    NetManagertoLua::SetClockForTesting(nullptr);
    engine::PlayerPrefs::DeleteAll();
  }

  // Frames of `dt` with the connection's pump until `done` holds; before each frame, real waits
  // (bounded) while the worker is between a connect and its outcome, so the engine's time alone
  // decides when the manager acts.
  bool Frames(const std::function<bool()>& done, int maxFrames, double dt = 0.25) {
    return StepFramesUntil(
        [&] {
          net().UpdateNetwork(static_cast<float>(dt));
          return done();
        },
        maxFrames, dt);
  }
  std::optional<ServerFrame> NextFrameWithId(int id, double seconds = 10) {
    for (int i = 0; i < 20; ++i) {
      std::optional<ServerFrame> f = m_server.NextFrame(seconds);
      if (!f || f->id == id) return f;
    }
    return std::nullopt;
  }
  // Logs in as a guest and waits until the server's answer has verified the connection.
  void GuestLogin() {
    m_login->SDKLoginGuest(Global("LoginEnded"));
    ASSERT_TRUE(PumpUntil([&] { return net().VerifyPassed(); }));
  }

  GameServerFixture m_server;
  std::atomic<bool> m_answer{true};
  std::vector<int> m_logins;
  NetManagertoLua* m_login = nullptr;
};

TEST_F(LoginTest, AGuestLoginSendsTheBindInformationAndPropertiesAndIsVerified) {
  GuestLogin();
  std::optional<ServerFrame> frame = NextFrameWithId(cfg::SC_MSG_Login_Request);
  ASSERT_TRUE(frame && frame->raw);

  ProtoWriter props;
  const std::string& version = engine::Application::version();
  props.Text(1, version).Text(5, "editor");
  // The Android id falls back to the device's unique identifier (empty here: not written).
  if (const std::string& id = engine::SystemInfo::deviceUniqueIdentifier(); !id.empty())
    props.Text(7, id);
  props.Text(12, engine::Application::systemLanguage())
      .Text(17, "en")
      .Text(20, "DE")
      .Text(22, "10.1.2.3")
      .Text(25, "0")
      .Text(26, version)
      .Text(27, "0")
      .Text(29, "device-42");
  ProtoWriter bind;
  bind.Varint(1, 1).Text(2, "device-42");
  // The fields that hold their defaults (not a reconnect, no resource version, no attribution
  // record, the time zone in UTC) are left out.
  ProtoWriter request;
  request.Varint(2, 1).Bytes(5, props.bytes());
  if (const int zone = app::DateTimeUtility::LocalTimeZone(); zone != 0) request.Varint(13, zone);
  request.Bytes(17, bind.bytes());
  EXPECT_EQ(*frame->raw, request.bytes());

  // The login is stored for the next automatic login; the bind key never reaches a log line.
  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("login_first_new"), "false");
  int platform = 0;
  LocalDatabaseManager::GetIntDatabase("login_lastplatform_new", platform);
  EXPECT_EQ(platform, 1);
  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("login_guest_need_reset"), "false");
  EXPECT_EQ(log().Count("PBLoginRequest : type 1"), 1);
  EXPECT_EQ(log().Count("device-42"), 0);
  // The connection closes the network-warning panel on the answer.
  EXPECT_EQ(Calls(), "ShowPanel p_waitPanel|ClosePanel p_WeekNetworkPanel");

  // The scripts accept the answer: the quality request follows with the device's figures.
  m_login->OnLoginSucceed();
  std::optional<ServerFrame> quality = NextFrameWithId(SC_MSG_GetQualitySetting_Request);
  ASSERT_TRUE(quality && quality->raw);
  cfg::PBGetQualitySettingRequest q;
  ASSERT_TRUE(q.ParseFromArray(quality->raw->data(), static_cast<int>(quality->raw->size())));
  EXPECT_EQ(q.device_module(), engine::SystemInfo::deviceModel());
  EXPECT_EQ(q.cpu_core_num(), engine::SystemInfo::processorCount());
  EXPECT_FALSE(m_login->IsLogin());

  // The next automatic login uses the stored guest type.
  m_logins.clear();
  m_login->SDKLoginAuto(bridge::LuaFunction());
  EXPECT_EQ(m_logins, std::vector<int>{1});
}

// The records the class declares for the account SDK start empty.
TEST(NetManagertoLuaRecordsTest, TheSdkRecordsStartEmpty) {
  const NetManagertoLua::SDKInitResult init;
  EXPECT_EQ(init.state, 0);
  EXPECT_EQ(init.message, "");
  EXPECT_FALSE(init.auto_login);
  const NetManagertoLua::RequestMessage request;
  EXPECT_EQ(request.game_id, 0);
  EXPECT_EQ(request.session_key + request.game_version, "");
  const NetManagertoLua::ResponseMessage response;
  EXPECT_EQ(response.environment + response.server_addr, "");
  EXPECT_EQ(response.server_port, 0);
  const NetManagertoLua::SDKLoginResult login;
  EXPECT_EQ(login.state, 0);
  EXPECT_EQ(login.srv_addr, "");
}

// The login's os_version and ip are the device information's, as they are; a device that gives
// none leaves the field out of the request.
TEST_F(LoginTest, TheOsVersionAndIpAreTheDeviceInformations) {
  const struct Case {
    std::optional<std::string> value;
  } cases[] = {{" 13 "}, {" "}, {std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("none"));
    NetManagertoLua::services.Get().osVersion = [&c] { return c.value; };
    NetManagertoLua::services.Get().ip = [&c] { return c.value; };
    cfg::PBLoginRequest request = m_login->BuildLoginRequest(false);
    EXPECT_EQ(request.properties().has_os_version(), c.value.has_value());
    EXPECT_EQ(request.properties().has_ip(), c.value.has_value());
    if (c.value) EXPECT_EQ(request.properties().os_version(), *c.value);
    if (c.value) EXPECT_EQ(request.properties().ip(), *c.value);
  }
}

TEST_F(LoginTest, PassportFailuresTellTheScriptsAndABindLogsInAgainAndResetsTheNextGuest) {
  Lua().DoString(
      "AccountManager = { AccountDeleteNotice = function(m) calls[#calls + 1] = 'Delete ' .. m end "
      "}");
  m_login->SDKLoginByType(Global("LoginEnded"), 10, false);
  m_logins.clear();
  Calls();
  struct Case {
    int handler;
    int code;
    bool bindPanel;
    const char* calls;
    std::vector<int> logins;
  };
  const Case cases[] = {
      {0, 20000, false, "Tip [Demo] offlineUser: |LoginEnd false", {}},
      {0, 20017, false, "ShowPanel p_waitPanel", {10}},
      {0, 990001, false, "Delete gone", {}},
      {3, 5, true, "Tip gone|LoginEnd false|ShowPanel P_FBLinkPanel", {}},
      {3, 5, false, "Tip gone|LoginEnd false", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.bindPanel) m_login->NeedBindPanel();
    LoginPassportResult failed;
    failed.Code = c.code;
    failed.Message = "gone";
    m_login->OnSDKLoginFinished(c.handler, failed);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(m_logins, c.logins);
    m_logins.clear();
  }
  EXPECT_EQ(log().Count("OnSDKLoginFinished :type Bind  showBindPanel True"), 1);
  EXPECT_FALSE(m_login->PassportResult());

  // A successful bind stores the reset flag and logs in with the Facebook open id.
  LoginPassportResult bound;
  LoginSocialUser fb;
  fb.OpenId = "fb-7";
  bound.User = LoginPassportUser{fb, fb};
  m_login->OnSDKLoginFinished(3, bound);
  std::optional<ServerFrame> frame = NextFrameWithId(cfg::SC_MSG_Login_Request);
  ASSERT_TRUE(frame && frame->raw);
  cfg::PBLoginRequest request;
  ASSERT_TRUE(request.ParseFromArray(frame->raw->data(), static_cast<int>(frame->raw->size())));
  EXPECT_EQ(request.bindinfo().type(), 10) << "Facebook before Apple";
  EXPECT_EQ(request.bindinfo().key(), "fb-7");
  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("login_guest_need_reset"), "true");
  // The next guest login resets the guest account and clears the flag.
  bool reset = false;
  NetManagertoLua::Services services;
  services.resetAccount = [&] { reset = true; };
  NetManagertoLua::services.Fill(std::move(services));
  m_login->SDKLoginGuest(bridge::LuaFunction());
  EXPECT_TRUE(reset);
  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("login_guest_need_reset"), "false");
}

TEST_F(LoginTest, TheFirstStartHasNoAutomaticLoginAndConnectsCloserThan200MsAreDropped) {
  m_login->SDKLoginAuto(bridge::LuaFunction());
  EXPECT_TRUE(m_logins.empty());
  EXPECT_EQ(Calls(), "ClosePanel p_waitPanel");

  // Two connects 150 ms apart: the second is dropped; 250 ms later the third goes out.
  struct Case {
    double afterSeconds;
    int connections;
  };
  const Case cases[] = {{0, 1}, {0.15, 1}, {0.25, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.afterSeconds);
    Step(c.afterSeconds);
    m_login->ConnectGameServer();
    ASSERT_TRUE(m_server.WaitForConnections(c.connections));
    EXPECT_EQ(m_server.Connections(), c.connections);
    EXPECT_FALSE(m_login->IsBack2Login());
  }
}

TEST_F(LoginTest, AServerDropReconnectsAtOnceWithAReconnectLoginAndTheAnswerEndsTheRoutine) {
  GuestLogin();
  ASSERT_TRUE(NextFrameWithId(cfg::SC_MSG_Login_Request));
  m_login->OnLoginSucceed();
  Calls();

  // The login's connect lies more than 200 ms back, so the first attempt is not dropped as a
  // repeated connect however fast the drop is noticed.
  Step(0.25);
  m_server.Drop();
  ASSERT_TRUE(PumpUntil([&] { return m_login->Reconnecting(); }));
  std::optional<ServerFrame> again = NextFrameWithId(cfg::SC_MSG_Login_Request);
  ASSERT_TRUE(again && again->raw);
  cfg::PBLoginRequest request;
  ASSERT_TRUE(request.ParseFromArray(again->raw->data(), static_cast<int>(again->raw->size())));
  EXPECT_TRUE(request.is_reconnect());
  EXPECT_EQ(request.bindinfo().type(), 1);
  EXPECT_EQ(m_login->RetryTimes(), 1);
  EXPECT_EQ(Calls(), "LoginEnd false|ClosePanel p_waitPanel|ShowPanel p_WeekNetworkPanel");

  // A second network-lost event while the routine runs is ignored.
  app::ClientEventHelper::PushEvent(login_event::kNetworkLost);
  EXPECT_EQ(m_login->RetryTimes(), 1);

  ASSERT_TRUE(PumpUntil([&] { return net().VerifyPassed(); }));
  m_login->OnLoginSucceed();
  EXPECT_FALSE(m_login->Reconnecting());
  EXPECT_EQ(m_login->RetryTimes(), 0);
}

TEST_F(LoginTest, AKickOutDisconnectsAndGoesBackToLoginWithoutReconnecting) {
  GuestLogin();
  m_login->OnLoginSucceed();
  Calls();
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"kick-out", [] { app::ClientEventHelper::PushEvent(login_event::kKickedOut); }},
      {"logout", [this] { m_login->LuaLogout(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_login->OnLoginSucceed();
    Calls();
    c.act();
    EXPECT_EQ(Calls(), "ClosePanel p_waitPanel|LoginEnd false|ShowPanel p_loginPanel");
    EXPECT_TRUE(m_login->IsLogin());
    EXPECT_TRUE(m_login->IsBack2Login());
    EXPECT_FALSE(net().isAlive());
    // The network-lost event of the closed connection neither reconnects nor shows a tip.
    app::ClientEventHelper::PushEvent(login_event::kNetworkLost);
    EXPECT_FALSE(m_login->Reconnecting());
    EXPECT_EQ(Calls(), "ClosePanel p_waitPanel");
  }
}

// Nothing listens: every attempt's connect is refused at once.
class UnreachableLoginTest : public LoginTest {
 protected:
  UnreachableLoginTest() { app::AppConst::SetServerPort(testing_support::ClosedPort()); }
  // Waits (really, bounded) until the refused worker has ended and told the connection.
  void SettleWorker() {
    for (int i = 0; i < 200 && net().isAlive(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
};

TEST_F(UnreachableLoginTest, TheReconnectTriesAtOnceThenAfter2_4And8SecondsAndGivesUpAtItsLimit) {
  // A session that was logged in loses its network.
  m_login->ConnectGameServer();
  SettleWorker();
  Calls();
  const double start = engine::Time::time();
  app::ClientEventHelper::PushEvent(login_event::kNetworkLost);
  std::vector<double> attempts;
  int seen = 0;
  auto watch = [&] {
    if (m_login->RetryTimes() > seen) {
      seen = m_login->RetryTimes();
      attempts.push_back(engine::Time::time() - start);
    }
    SettleWorker();
  };
  ASSERT_TRUE(Frames(
      [&] {
        watch();
        return seen == 12;
      },
      400));
  // Far from its limit the routine keeps trying every 8 seconds.
  EXPECT_EQ(attempts, (std::vector<double>{0, 2, 6, 14, 22, 30, 38, 46, 54, 62, 70, 78}));
  EXPECT_TRUE(m_login->Reconnecting());

  // Near the limit: the attempts counted 99997 and 99998 are made, the count of 99999 ends the
  // routine 8 seconds after the last one.
  attempts.clear();
  m_login->SetRetryTimesForTesting(NetManagertoLua::MaxRetryTimes - 3);
  seen = m_login->RetryTimes();
  const int requests = log().Count("PBLoginRequest : type 1");
  ASSERT_TRUE(Frames(
      [&] {
        watch();
        return !m_login->Reconnecting() && m_login->IsLogin();
      },
      200));
  EXPECT_EQ(attempts, (std::vector<double>{86, 94}));
  EXPECT_EQ(log().Count("PBLoginRequest : type 1") - requests, 2);
  EXPECT_NEAR(engine::Time::time() - start, 102, 0.26);
  const std::string calls = Calls();
  EXPECT_NE(calls.find("Tip Reconnect failed!"), std::string::npos) << calls;
  EXPECT_NE(calls.find("ShowPanel p_loginPanel"), std::string::npos) << calls;
  EXPECT_EQ(m_login->RetryTimes(), 0);
}

// The server accepts but never answers: the unanswered login times out into a reconnect. Each
// outage's routine counts from 0: the second one, started by the reconnect's own unanswered login,
// waits 2 seconds after its first attempt, not 4.
class SilentServerLoginTest : public LoginTest {
 protected:
  SilentServerLoginTest() { m_answer = false; }
};

TEST_F(SilentServerLoginTest, AnUnansweredLoginTimesOutIntoAReconnectAndEachOutageCountsFromZero) {
  m_login->SDKLoginGuest(bridge::LuaFunction());
  ASSERT_TRUE(NextFrameWithId(cfg::SC_MSG_Login_Request));
  net().UpdateDefultTimeout(3);
  const double start = engine::Time::realtimeSinceStartup();
  // Each routine: when it started and ended, and its count at its first attempt.
  struct Routine {
    double started = -1;
    double ended = -1;
    int count = 0;
  };
  std::vector<Routine> routines;
  bool running = false;
  ASSERT_TRUE(Frames(
      [&] {
        const double now = engine::Time::realtimeSinceStartup() - start;
        if (m_login->Reconnecting() && !running)
          routines.push_back({now, -1, m_login->RetryTimes()});
        if (!m_login->Reconnecting() && running) routines.back().ended = now;
        running = m_login->Reconnecting();
        return routines.size() == 2 && routines.back().ended >= 0;
      },
      80));
  EXPECT_EQ(log().Count("PBLoginRequest : no answer within 3 s"), 2);
  // Network lost once a login has waited 3 seconds; the worker is alive when the routine next
  // looks, 2 seconds after its attempt, so the routine ends and that attempt's login times out.
  EXPECT_NEAR(routines[0].started, 3, 0.26);
  EXPECT_NEAR(routines[0].ended, 5, 0.26);
  EXPECT_EQ(routines[0].count, 1);
  EXPECT_NEAR(routines[1].started, 6, 0.51);
  EXPECT_NEAR(routines[1].ended, routines[1].started + 2, 0.26);
  EXPECT_EQ(routines[1].count, 1);
  EXPECT_FALSE(net().VerifyPassed());
  EXPECT_FALSE(m_login->IsLogin());
}

}  // namespace
// The login's watch has nothing to do while no login waits, for as long as that lasts: a login
// sent after quiet frames still times out after the unanswered-request time.
TEST_F(SilentServerLoginTest, ALoginSentAfterQuietFramesStillTimesOut) {
  net().UpdateDefultTimeout(3);
  StepFrames(30, 0.25);
  m_login->SDKLoginGuest(bridge::LuaFunction());
  ASSERT_TRUE(NextFrameWithId(cfg::SC_MSG_Login_Request));
  const double start = engine::Time::realtimeSinceStartup();
  ASSERT_TRUE(Frames([&] { return log().Count("PBLoginRequest : no answer within 3 s") > 0; }, 40));
  EXPECT_NEAR(engine::Time::realtimeSinceStartup() - start, 3, 0.26);
}

}  // namespace net
