#include "net/net_manager.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/date_time_utility.h"
#include "engine/time.h"
#include "net/net_manager_fixture_test.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/message_id.pb.h"
#include "schema/proto/purchase_report_messages.pb.h"
#include "schema/proto/server_push_messages.pb.h"
#include "schema/proto/system_messages.pb.h"

namespace net {
namespace {

using engine::LogType;

TEST_F(NetManagerTest, HostHandledIdsRaiseTheirEventsAndScriptCallsAndDispatchOnlyWhereDue) {
  cfg::PBKickoutPlayerPush kick;
  kick.set_ret_code(7);
  cfg::PBUpdateUserBindResponse bindFailed;
  bindFailed.set_errcode(3);
  cfg::PBUpdateUserBindResponse bindOk;
  cfg::PBErrorCodePush codePush;
  codePush.set_err_code(static_cast<cfg::EMessageCode>(0));
  cfg::PBPlayerBatchPush batch;
  batch.add_entities()->set_msg_id(5);
  batch.add_entities()->set_msg_id(6);
  cfg::PBServerUpdatePush update;
  update.set_maintenance_start_time(12);
  cfg::PBPurchaseReportResponse purchase;

  struct Case {
    const char* name;
    int id;
    std::optional<std::string> raw;
    int result;
    const char* events;
    const char* calls;
    bool dispatched;
  };
  const Case cases[] = {
      {"kick-out push", cfg::SC_MSG_KickoutPlayerPush, Encode(kick), 0, "100011", "ErrorHandle 7",
       false},
      {"error -10009", cfg::MSG_Error, ErrorBody(-10009, "10486017"), 0, "100011",
       "ErrorHandle -10009|ClosePanel p_waitPanel", false},
      {"error without a request", cfg::MSG_Error, ErrorBody(9, std::nullopt), 0, "",
       "ErrorHandle 9|ClosePanel p_waitPanel", false},
      {"connect failed", cfg::MSG_NetConnectFail_Notice, std::nullopt, 1, "100010", "", false},
      {"disconnected", cfg::MSG_NetDisconnected_Notice, std::nullopt, 1, "100010", "", false},
      {"bind failed", cfg::SC_MSG_UpdateBind_Response, Encode(bindFailed), 0, "", "ErrorHandle 3",
       false},
      {"bind succeeded", cfg::SC_MSG_UpdateBind_Response, Encode(bindOk), 0, "100012", "", true},
      {"error-code push", cfg::SC_MSG_ErrorCodePush, Encode(codePush), 0, "", "ErrorHandle 0",
       false},
      {"batch push", cfg::SC_MSG_PlayerBatch_Push, Encode(batch), 0, "9601:1|9602:1", "", false},
      {"server update push", cfg::SC_MSG_ServerUpdatePush, Encode(update), 0, "", "", true},
      {"purchase report", cfg::SC_MSG_Purchase_Report_Response, Encode(purchase), 0, "100022", "",
       false},
      {"login answer", cfg::SC_MSG_Login_Response, std::string("ok"), 0, "",
       "ClosePanel p_WeekNetworkPanel", true},
      {"any other id", 21003001, std::string("body"), 0, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_host.clear();
    RecordHost(c.id);
    EXPECT_EQ(Deliver(c.id, c.raw), c.result);
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(Calls(), c.calls);
    ASSERT_EQ(m_host.size(), c.dispatched ? 1u : 0u);
    // A dispatched message reaches its handler with its whole body, even after the host read it.
    if (c.dispatched) EXPECT_EQ(m_host[0], std::to_string(c.id) + " 0 " + c.raw.value_or(""));
  }
  EXPECT_TRUE(net().VerifyPassed());  // the login answer, which also took the time
  EXPECT_FLOAT_EQ(app::DateTimeUtility::realtimeSinceStartup,
                  static_cast<float>(engine::Time::realtimeSinceStartup()));
  app::DateTimeUtility::realtimeSinceStartup = 0;
  Deliver(cfg::MSG_NetDisconnected_Notice, std::nullopt);
  EXPECT_FALSE(net().VerifyPassed());
}

TEST_F(NetManagerTest, BrokenEnvelopesAndBodiesAreDroppedWithTheirLine) {
  RecordHost(21003001);
  RecordHost(cfg::SC_MSG_KickoutPlayerPush);
  const std::string good = Envelope("21003001", std::string("x"));
  struct Case {
    const char* name;
    std::string body;
    int result;
  };
  const Case cases[] = {
      {"truncated envelope", good.substr(0, good.size() - 2), -1},
      {"garbage", std::string("\xff\xff\xff\xff\x0f", 5), -1},
      {"id that is not a number", Envelope("12a", std::string("x")), -1},
      {"id out of range", Envelope("99999999999", std::nullopt), -1},
      {"kick-out body that does not decode", Envelope("11534628", std::string("\x08", 1)), 1},
      {"error body that does not decode", Envelope("-1", std::string("\x0a\x05", 2)), 1},
      {"error data that is not an id", Envelope("-1", ErrorBody(4, "abc")), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log().Clear();
    EXPECT_EQ(Deliver(c.body), c.result);
    EXPECT_EQ(log().Count("Deserialize error = "), 1);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(Calls(), "");
  }
  EXPECT_TRUE(m_host.empty());
  // The connection goes on: the next good frame is handled.
  EXPECT_EQ(Deliver(good), 0);
  EXPECT_EQ(m_host, (std::vector<std::string>{"21003001 0 x"}));
}

// Whatever the bytes under the ids the host reads itself, a frame is handled or dropped with its
// line, and the next frame is handled as usual.
TEST_F(NetManagerTest, HostileBodiesUnderHostReadIdsNeverBreakTheConnection) {
  std::string noise;
  for (int i = 0; i < 300; ++i) noise.push_back(static_cast<char>((i * 97 + 13) % 256));
  const std::string bodies[] = {std::string(), std::string("\x08", 1),
                                std::string("\x0a\xff\xff\xff\xff\x0f", 6),
                                std::string("\x09\x00\x00\x00\x00\x00\x00\xf0\x7f", 9), noise};
  const int ids[] = {cfg::SC_MSG_Login_Response,
                     cfg::SC_MSG_PlayerBatch_Push,
                     cfg::SC_MSG_ErrorCodePush,
                     cfg::SC_MSG_KickoutPlayerPush,
                     cfg::SC_MSG_ServerUpdatePush,
                     cfg::SC_MSG_UpdateBind_Response,
                     cfg::SC_MSG_Purchase_Report_Response,
                     cfg::MSG_NetConnectFail_Notice,
                     cfg::MSG_NetDisconnected_Notice,
                     cfg::MSG_TimeSync_Response,
                     cfg::SC_MSG_ChangeServerNode_Notify,
                     cfg::MSG_Ping,
                     cfg::MSG_Error};
  for (int id : ids) {
    for (const std::string& body : bodies) {
      SCOPED_TRACE(std::to_string(id) + " with " + std::to_string(body.size()) + " bytes");
      const int result = Deliver(id, body);
      EXPECT_TRUE(result == 0 || result == 1) << result;
    }
  }
  RecordHost(21003001);
  EXPECT_EQ(Deliver(21003001, std::string("next")), 0);
  EXPECT_EQ(m_host, (std::vector<std::string>{"21003001 0 next"}));
}

TEST_F(NetManagerTest, HostHandlersHideLuaHandlersAndRegisteringAgainReplaces) {
  net().Register(21003001, Global("OnMsg"));
  Deliver(21003001, std::string("abc"));
  EXPECT_EQ(Calls(), "lua 21003001 0 3 abc");

  RecordHost(21003001);
  Deliver(21003001, std::string("abc"));
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(m_host, (std::vector<std::string>{"21003001 0 abc"}));

  // A second host handler replaces the first.
  int second = 0;
  net().Register(21003001, MsgStreamCallbackDelegate([&](int, int, BitMemStream&) { ++second; }));
  Deliver(21003001, std::string("abc"));
  EXPECT_EQ(second, 1);
  EXPECT_EQ(m_host.size(), 1u);

  // The local connected notice carries no body: its Lua handler gets an empty payload.
  net().Register(cfg::MSG_SocketConnect, Global("OnMsg"));
  Deliver(cfg::MSG_SocketConnect, std::nullopt);
  EXPECT_EQ(Calls(), "lua -3 0 0 ");

  // An id with no handler is dropped without a line.
  log().Clear();
  EXPECT_EQ(Deliver(21003999, std::string("zz")), 0);
  EXPECT_EQ(log().Lines().size(), 0u);
}

TEST_F(NetManagerTest, AnErrorNamingARequestReachesItsHandlerAndEndsItsWait) {
  net().Register(cfg::SC_MSG_Login_Request, Global("OnMsg"));
  net().AddToUnRspMsgList(cfg::SC_MSG_Login_Request, true);
  const std::string body = ErrorBody(-52201, "10486017");
  EXPECT_EQ(Deliver(cfg::MSG_Error, body), 0);
  EXPECT_EQ(Calls(), "lua 10486017 -52201 " + std::to_string(body.size()) + " " + body);
  EXPECT_TRUE(net().UnRspMsgNames().empty());
  // No false network loss later.
  StepFrames(1, 11);
  net().CheckUnRspMsg();
  EXPECT_EQ(Events(), "");
}

TEST_F(NetManagerTest, TheUnansweredListMatchesAnswersByNameAndTimesOutOnTheOldest) {
  const int login = cfg::SC_MSG_Login_Request;
  const int untracked = cfg::MSG_TimeSync_Request;
  const int uncatalogued = 0xA0FFF1;
  net().AddToUnRspMsgList(untracked, true);
  net().AddToUnRspMsgList(login, true);
  StepFrames(1, 2);
  net().AddToUnRspMsgList(login, false);
  net().AddToUnRspMsgList(uncatalogued, true);
  EXPECT_EQ(net().UnRspMsgNames(),
            (std::vector<std::string>{"SC_MSG_Login_", "SC_MSG_Login_", "10551281"}));

  // One answer removes the older of two equal names; another id's answer leaves the
  // uncatalogued request, which only its own id removes.
  Deliver(cfg::SC_MSG_Login_Response, std::string());
  Deliver(uncatalogued + 1, std::string());
  EXPECT_EQ(net().UnRspMsgNames(), (std::vector<std::string>{"SC_MSG_Login_", "10551281"}));
  Deliver(uncatalogued, std::string());
  EXPECT_EQ(net().UnRspMsgNames(), (std::vector<std::string>{"SC_MSG_Login_"}));

  // Only the oldest entry counts: 9.5 s is not yet a loss, 10.5 s is.
  StepFrames(1, 9.5);
  net().CheckUnRspMsg();
  EXPECT_EQ(Events(), "");
  StepFrames(1, 1);
  net().CheckUnRspMsg();
  EXPECT_EQ(Events(), "100010");
  EXPECT_TRUE(net().UnRspMsgNames().empty());

  // Clearing logs the names left.
  net().AddToUnRspMsgList(login, true);
  net().AddToUnRspMsgList(cfg::MSG_Ping, true);
  log().Clear();
  net().ClearUnRspMsgList();
  EXPECT_EQ(log().Count("Following request have no response:\r\nSC_MSG_Login_\r\nMSG_Ping\r\n"), 1);
  EXPECT_TRUE(net().UnRspMsgNames().empty());
}

TEST_F(NetManagerTest, PingAnswersSetThePingValueAndTimeSyncSetsTheServerClock) {
  StepFrames(1, 3.0);
  net().AddToUnRspMsgList(cfg::MSG_Ping, true);
  cfg::PBPing ping;
  ping.mutable_timestamp()->set_seconds(2);
  ping.mutable_timestamp()->set_nanos(500'000'000);
  Deliver(cfg::MSG_Ping, Encode(ping));
  // Sent at 2.5 s, answered at about 3 s (the engine's own start frames included).
  const double now = engine::Time::realtimeSinceStartup();
  EXPECT_EQ(net().PingValue, static_cast<int>((now * 1000 - 2500) * 0.5));
  EXPECT_TRUE(net().UnRspMsgNames().empty());

  std::int64_t utc = 1'000'000;
  NetManager::SetUtcClockForTesting([&] { return utc; });
  struct Case {
    double servertime;
    int zone;
    float expectedZone;
  };
  for (const Case& c : {Case{5'000'000.75, 0, 8}, Case{7'000'000, -5, -5}}) {
    cfg::PBTimeSyncResponse answer;
    answer.set_servertime(c.servertime);
    answer.set_time_zone(c.zone);
    EXPECT_EQ(Deliver(cfg::MSG_TimeSync_Response, Encode(answer)), 0);
    EXPECT_EQ(net().GetServerZone(), c.expectedZone);
    const auto nowMs = static_cast<std::int64_t>(engine::Time::realtimeSinceStartup() * 1000);
    EXPECT_EQ(net().GetCurServerTime(), static_cast<std::int64_t>(c.servertime));
    EXPECT_FLOAT_EQ(net().GetRealTimeFromServerTime(static_cast<std::int64_t>(c.servertime) + 2000),
                    static_cast<float>(nowMs + 2000) / 1000);
  }
  // A server time no integer holds is dropped with its line.
  cfg::PBTimeSyncResponse broken;
  broken.set_servertime(1e300);
  EXPECT_EQ(Deliver(cfg::MSG_TimeSync_Response, Encode(broken)), 1);
  EXPECT_EQ(log().Count("Deserialize error = "), 1);
}

// A Lua handler that raises: the error's own text is logged under the registered id or key, once,
// and the next message still reaches its handler.
TEST_F(NetManagerTest, ALuaHandlersErrorIsLoggedWithItsTextUnderItsIdOrKey) {
  Lua().DoString("function Broken(id) error('boom ' .. tostring(id)) end");
  struct Case {
    const char* what;
    std::function<void()> deliver;
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"by id",
       [this] {
         net().Register(21003001, Global("Broken"));
         Deliver(21003001, std::string("\x08\x01"));
       },
       "NetManager: the Lua handler of msgId 21003001 failed: ", "boom 21003001"},
      {"by key",
       [this] {
         net().RegisterCsToLua("PBRoleInfo", Global("Broken"));
         const std::vector<std::uint8_t> bytes = {0x08, 0x01};
         net().HandOverToLua("PBRoleInfo", bytes);
       },
       "NetManager: the Lua handler of msgId PBRoleInfo failed: ", "boom PBRoleInfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log().Clear();
    c.deliver();
    EXPECT_EQ(log().Count(LogType::Error, c.line), 1);
    EXPECT_EQ(log().Count(LogType::Error, c.error), 1);
  }
  net().Register(21003001, Global("OnMsg"));
  Deliver(21003001, std::string());
  EXPECT_EQ(Calls(), "lua 21003001 0 0 ");
}

TEST_F(NetManagerTest, ChannelsAndWaitingFunctionsReachTheirScripts) {
  net().RegisterCsToLua("PBRoleInfo", Global("OnKey"));
  app::CsToLuaHelper::messageHandOver.Fill(
      [](const std::string& key, std::vector<std::uint8_t> bytes) {
        NetManager::GetInstance()->HandOverToLua(key, bytes);
      });
  cfg::PBTimeSyncResponse message;
  message.set_time_zone(3);
  app::CsToLuaHelper::GetInstance()->SendPBToLua(message, "PBRoleInfo");
  EXPECT_EQ(Calls(), "key PBRoleInfo " + Encode(message));
  app::CsToLuaHelper::GetInstance()->SendPBToLua(message, "NoSuchKey");
  EXPECT_EQ(Calls(), "");
  app::CsToLuaHelper::messageHandOver.Reset();

  std::vector<std::string> got;
  net().RegisteLuaToCs<cfg::PBTimeSyncResponse>(
      "Sync", [&](const std::string& key, const cfg::PBTimeSyncResponse& pb) {
        got.push_back(key + " " + std::to_string(pb.time_zone()));
      });
  const std::string bytes = Encode(message);
  net().LuaToCsDisposeMessage("Sync", bridge::Bytes(bytes.begin(), bytes.end()));
  net().LuaToCsDisposeMessage("Sync", bridge::Bytes{0x08});  // does not decode
  EXPECT_EQ(got, (std::vector<std::string>{"Sync 3"}));
  EXPECT_EQ(log().Count(LogType::Warning, "msgId = Sync, Deserialize error = "), 1);

  // Local delivery reaches the handlers as if the server had sent it.
  net().Register(21003001, Global("OnMsg"));
  net().SendLocalMsg(21003001, message);
  EXPECT_EQ(Calls(), "lua 21003001 0 2 " + Encode(message));

  net().AddWaitResponseFunc(Global("Waiting1"), 21003001);
  net().AddWaitResponseFunc(Global("Waiting2"), 21003001);
  net().AddWaitResponseFunc(Global("Waiting1"), 21003001);
  net().AddWaitResponseFunc(Global("Waiting1"), 21003005);
  net().DoWaitResponseFuncs();
  EXPECT_EQ(Calls(), "wait1|wait2|wait1");
  Deliver(21003001, std::string());  // the answer empties its list (which stays)
  EXPECT_EQ(Calls(), "lua 21003001 0 0 ");
  EXPECT_EQ(net().WaitResponseFuncCount(21003001), 0);
  net().DoWaitResponseFuncs();
  EXPECT_EQ(Calls(), "wait1");
  net().ClearWaitResponseFuncs();
  EXPECT_EQ(net().WaitResponseFuncCount(21003005), -1);
}

}  // namespace
}  // namespace net
