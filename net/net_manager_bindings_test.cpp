#include "net/net_manager_bindings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "net/net_manager_fixture_test.h"
#include "schema/proto/message_id.pb.h"
#include "schema/proto/server_push_messages.pb.h"
#include "schema/proto/system_messages.pb.h"
#include "testing/game_server_fixture.h"

namespace net {
namespace {

using testing_support::GameServerFixture;
using testing_support::ServerFrame;

testing_support::Bytes ToBytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string ToText(const std::optional<testing_support::Bytes>& b) {
  return b ? std::string(b->begin(), b->end()) : "<absent>";
}

// The scripts drive the connection through its script class against a loopback game server that
// answers the login, the ping (echoing its timestamp) and the time sync.
class NetManagerLoopbackTest : public NetManagerTest {
 protected:
  NetManagerLoopbackTest() {
    app::AppConst::SetServerAddr("127.0.0.1");
    app::AppConst::SetServerPort(m_server.port());
    m_server.SetResponder([this](const ServerFrame& f, GameServerFixture& s) {
      if (f.id == cfg::SC_MSG_Login_Request) s.Push(cfg::SC_MSG_Login_Response, ToBytes("welcome"));
      if (f.id == cfg::MSG_Ping && m_answerPings) s.Push(cfg::MSG_Ping, f.raw);
      if (f.id == cfg::MSG_TimeSync_Request && m_answerSync) {
        cfg::PBTimeSyncResponse answer;
        answer.set_servertime(1.7e12);
        answer.set_time_zone(2);
        s.Push(cfg::MSG_TimeSync_Response, ToBytes(answer.SerializeAsString()));
      }
    });
    Lua().DoString(R"(
      net = QNNetwork.NetManager.GetInstance()
      got = {}
      net:Register(0xA00102, function(id, retcode, bytes) got[#got + 1] = id .. ' ' .. retcode .. ' ' .. bytes end)
    )");
  }
  // Connects and logs in from the script; the server's frames are read from `m_server`.
  void LogIn() {
    Lua().DoString(
        "assert(net:ConnectGameServerGateway()); net:SendBuffer(0xA00101, 'hello', true)");
    ASSERT_TRUE(PumpUntil([&] { return LuaText("got[1]") != "nil"; }));
    EXPECT_EQ(LuaText("got[1]"), "10486018 0 welcome");
    Lua().DoString("got = {}");
    net().UpdateNetwork(0);  // the first verified frame
  }
  std::optional<ServerFrame> NextFrameWithId(int id) {
    for (int i = 0; i < 20; ++i) {
      std::optional<ServerFrame> f = m_server.NextFrame();
      if (!f || f->id == id) return f;
    }
    return std::nullopt;
  }

  GameServerFixture m_server;
  std::atomic<bool> m_answerPings{true};
  std::atomic<bool> m_answerSync{true};
};

TEST_F(NetManagerLoopbackTest, ALoginFromTheScriptsIsEnvelopedAndItsAnswerVerifiesTheConnection) {
  LogIn();
  std::optional<ServerFrame> login = NextFrameWithId(cfg::SC_MSG_Login_Request);
  ASSERT_TRUE(login && login->decoded);
  EXPECT_EQ(login->uri, "10486017");
  EXPECT_EQ(login->passThrough, std::optional<std::string>("10486017"));
  EXPECT_EQ(ToText(login->raw), "hello");
  EXPECT_TRUE(net().VerifyPassed());
  EXPECT_EQ(Calls(), "ClosePanel p_WeekNetworkPanel");
  // The socket client's side, through the same instance.
  EXPECT_EQ(LuaText("net.isAlive"), "true");
  EXPECT_EQ(LuaText("net:GetTotalSendLength() > 0 and net.BiRecvBuffer > 0"), "true");

  // The first verified frame syncs the time at once; the answer sets the server clock.
  std::optional<ServerFrame> sync = NextFrameWithId(cfg::MSG_TimeSync_Request);
  ASSERT_TRUE(sync);
  EXPECT_EQ(sync->passThrough, std::optional<std::string>(sync->uri));
  ASSERT_TRUE(PumpUntil([&] { return net().GetServerZone() == 2; }));
  EXPECT_EQ(LuaText("tostring(net:GetCurServerTime()):sub(1, 6)"), "170000");
}

TEST_F(NetManagerTest, ScriptsRegisterThroughTheDelegateTypesWithTheirSelf) {
  Lua().DoString(R"(
    local n = QNNetwork.NetManager.GetInstance()
    local owner = { name = 'owner' }
    function owner:OnMsg(id, retcode, bytes) calls[#calls + 1] = self.name .. ' ' .. id .. ' ' .. bytes end
    n:Register(21003001, QNNetwork.NetManager.MsgStreamCallbackDelegate(owner.OnMsg, owner))
    n:Register(21003002, nil)  -- registers nothing
  )");
  cfg::PBTimeSyncResponse message;
  message.set_time_zone(3);
  net().SendLocalMsg(21003001, message);
  net().SendLocalMsg(21003002, message);
  EXPECT_EQ(Calls(), "owner 21003001 " + message.SerializeAsString());
  EXPECT_EQ(LuaText("type(QNNetwork.NetManager.MsgStreamCallbackDelegate)"), "function");
}

TEST_F(NetManagerLoopbackTest, ALargeRequestArrivesWhole) {
  LogIn();
  Lua().DoString("net:SendBuffer(21003001, string.rep('x', 100000), false)");
  std::optional<ServerFrame> f = NextFrameWithId(21003001);
  ASSERT_TRUE(f && f->raw);
  EXPECT_EQ(ToText(f->raw), std::string(100000, 'x'));
}

TEST_F(NetManagerLoopbackTest, PingsGoEveryFiveSecondsAndTheirAnswersSetThePingValue) {
  LogIn();
  Lua().DoString("net.PingValue = -1");
  // Frames of one second: the pump pings once five seconds have passed since the last ping; the
  // answer then comes back within a few short frames.
  const double before = engine::Time::realtimeSinceStartup();
  ASSERT_TRUE(PumpUntil([&] { return !net().UnRspMsgNames().empty(); }, 1.0));
  EXPECT_GE(engine::Time::realtimeSinceStartup() - before, 4.0);
  ASSERT_TRUE(PumpUntil([&] { return LuaText("net.PingValue") != "-1"; }));
  std::optional<ServerFrame> ping = NextFrameWithId(cfg::MSG_Ping);
  ASSERT_TRUE(ping && ping->raw);
  cfg::PBPing sent;
  ASSERT_TRUE(sent.ParseFromArray(ping->raw->data(), static_cast<int>(ping->raw->size())));
  EXPECT_GE(sent.timestamp().seconds(), 5);
  EXPECT_GE(net().PingValue, 0);
  EXPECT_TRUE(net().UnRspMsgNames().empty() ||
              net().UnRspMsgNames() == std::vector<std::string>{"MSG_Ping"});
  EXPECT_EQ(Events(), "") << ::testing::PrintToString(log().Messages(engine::LogType::Warning));
}

TEST_F(NetManagerLoopbackTest, AnUnansweredTimeSyncIsRepeatedTenSecondsLater) {
  std::int64_t utc = 1'000'000;
  NetManager::SetUtcClockForTesting([&] { return utc; });
  m_answerSync = false;
  LogIn();
  ASSERT_TRUE(NextFrameWithId(cfg::MSG_TimeSync_Request));
  utc += 9;  // not yet: 300 s less 10 after the request
  net().UpdateNetwork(0);
  Lua().DoString("net:Send(21003001)");  // a marker: frames arrive in order
  utc += 2;
  net().UpdateNetwork(0);
  std::vector<int> ids;
  for (std::optional<ServerFrame> f = m_server.NextFrame(); f; f = m_server.NextFrame()) {
    ids.push_back(f->id);
    if (f->id == cfg::MSG_TimeSync_Request) break;
  }
  EXPECT_EQ(ids, (std::vector<int>{21003001, cfg::MSG_TimeSync_Request}));
}

TEST_F(NetManagerLoopbackTest, AnUnansweredRequestRaisesTheNetworkLossAfterTenSeconds) {
  LogIn();
  m_answerPings = false;
  Lua().DoString("net:Send(0xA00F01)");  // SC_MSG_GetAllMails_Request: nobody answers it
  ASSERT_TRUE(NextFrameWithId(cfg::SC_MSG_GetAllMails_Request));
  EXPECT_EQ(net().UnRspMsgNames().front(), "SC_MSG_GetAllMails_");
  ASSERT_TRUE(PumpUntil([&] { return !g_events.empty(); }, 0.5));
  EXPECT_EQ(Events(), "100010");
  // The list was emptied (a ping the same frame sent may be waiting now).
  for (const std::string& name : net().UnRspMsgNames()) EXPECT_EQ(name, "MSG_Ping");
}

TEST_F(NetManagerLoopbackTest, ServerErrorsAndKickOutsReachTheirHandlersAndTheScripts) {
  LogIn();
  Lua().DoString(R"(
    net:Register(0xA00F02, function(id, retcode, bytes) got[#got + 1] = 'mails ' .. retcode end)
    net:Register(0xA00F01, function(id, retcode, bytes) got[#got + 1] = 'mails request ' .. retcode end)
    net:Send(0xA00F01)
  )");
  ASSERT_TRUE(NextFrameWithId(cfg::SC_MSG_GetAllMails_Request));
  // The error names the request: its handler gets the code, and its wait ends.
  m_server.Push(cfg::MSG_Error,
                testing_support::EncodeErrorResponse(-52201, "no mails", std::string("10489601")));
  ASSERT_TRUE(PumpUntil([&] { return LuaText("got[1]") != "nil"; }));
  EXPECT_EQ(LuaText("got[1]"), "mails request -52201");
  EXPECT_TRUE(net().UnRspMsgNames().empty() ||
              net().UnRspMsgNames() == std::vector<std::string>{"MSG_Ping"});

  // Kick-outs: the push and the error -10009 both raise event 100011.
  cfg::PBKickoutPlayerPush kick;
  kick.set_ret_code(42);
  Calls();
  m_server.Push(cfg::SC_MSG_KickoutPlayerPush, ToBytes(kick.SerializeAsString()));
  m_server.Push(cfg::MSG_Error,
                testing_support::EncodeErrorResponse(-10009, "elsewhere", std::nullopt));
  ASSERT_TRUE(PumpUntil([&] { return g_events.size() >= 2; }));
  EXPECT_EQ(Events(), "100011|100011");
  EXPECT_EQ(Calls(), "ErrorHandle 42|ErrorHandle -10009|ClosePanel p_waitPanel");
}

TEST_F(NetManagerLoopbackTest, AServerThatClosesEndsTheVerifiedStateWithTheNetworkLoss) {
  LogIn();
  m_server.Close();
  // The dead worker or its disconnected notice, whichever the pump sees first, ends the state;
  // both report the loss as event 100010.
  int framesAfter = 0;
  ASSERT_TRUE(
      PumpUntil([&] { return !g_events.empty() && !net().isAlive() && ++framesAfter > 3; }));
  for (const std::string& e : g_events) EXPECT_EQ(e, "100010");
  g_events.clear();
  EXPECT_FALSE(net().VerifyPassed());
  // Sending now finds no worker: the connect-failed notice comes back as a frame.
  Lua().DoString("net:Send(21003001)");
  ASSERT_TRUE(PumpUntil([&] { return !g_events.empty(); }));
  EXPECT_EQ(Events(), "100010");
}

}  // namespace
}  // namespace net
