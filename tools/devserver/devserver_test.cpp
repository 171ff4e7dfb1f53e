#include "tools/devserver/devserver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "schema/envelope.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/message_id.pb.h"
#include "schema/proto/server_push_messages.pb.h"
#include "schema/proto/system_messages.pb.h"

namespace devserver {
namespace {

namespace cfg = Velotra::Common::Config;

std::string Envelope(int id, const std::optional<std::string>& raw) {
  std::string out;
  EXPECT_TRUE(schema::WrapPacket(id, raw, schema::PassThrough::kIdText, &out));
  return out;
}

TEST(DevServerTest, AnswersTheLoginThePingAndTheTimeSyncAndNothingElse) {
  DevServer server([] { return std::int64_t{1'700'000'000'000}; });
  cfg::PBLoginRequest login;
  login.set_serverid(1);
  login.set_is_reconnect(true);
  login.mutable_bindinfo()->set_type(1);
  login.mutable_bindinfo()->set_key("secret-device");
  struct Case {
    const char* name;
    std::string body;
    int answerId;  // 0: no answer
    std::string log;
  };
  const Case cases[] = {
      {"login", Envelope(cfg::SC_MSG_Login_Request, login.SerializeAsString()),
       cfg::SC_MSG_Login_Response, "devserver: login request, bind type 1, reconnect"},
      {"ping", Envelope(cfg::MSG_Ping, std::string("\x08\x05", 2)), cfg::MSG_Ping,
       "devserver: ping"},
      {"time sync", Envelope(cfg::MSG_TimeSync_Request, std::nullopt), cfg::MSG_TimeSync_Response,
       "devserver: time sync"},
      {"other", Envelope(0x10020005, std::string()), 0, "devserver: request 268566533, no answer"},
      {"garbage", std::string("\xff\xff\xff", 3), 0, "devserver: a frame that is not an envelope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    std::vector<std::string> answers = server.Answer(c.body, &log);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(log.find("secret-device"), std::string::npos);
    ASSERT_EQ(answers.size(), c.answerId ? 1u : 0u);
    if (!c.answerId) continue;
    schema::ReceivedPacket packet;
    ASSERT_TRUE(schema::UnwrapPacket(answers[0], &packet));
    EXPECT_EQ(packet.msg_id, c.answerId);
    if (c.answerId == cfg::SC_MSG_Login_Response) {
      cfg::PBLoginResponse answer;
      ASSERT_TRUE(answer.ParseFromString(packet.raw.value_or("")));
      EXPECT_TRUE(answer.is_reconnect());
      EXPECT_EQ(answer.serverticks(), 1'700'000'000'000);
    }
    if (c.answerId == cfg::MSG_Ping) EXPECT_EQ(packet.raw, std::string("\x08\x05", 2));
  }
}

// The kick-out push (`--kick-after`) is the envelope the client takes as a kick-out: its message
// id and result code.
TEST(DevServerTest, TheKickoutPushCarriesItsIdAndResultCode) {
  schema::ReceivedPacket packet;
  ASSERT_TRUE(schema::UnwrapPacket(devserver::DevServer::KickoutPush(-10009), &packet));
  EXPECT_EQ(packet.msg_id, cfg::SC_MSG_KickoutPlayerPush);
  cfg::PBKickoutPlayerPush push;
  ASSERT_TRUE(push.ParseFromString(packet.raw.value_or("")));
  EXPECT_EQ(push.ret_code(), -10009);
}

TEST(DevServerTest, FramesAreSplitAcrossReadsAndOversizedOnesRefused) {
  DevServer server([] { return std::int64_t{0}; });
  const std::string a = DevServer::Frame("abc"), b = DevServer::Frame("");
  const std::string both = a + b;
  std::vector<std::string> bodies;
  for (char ch : both) ASSERT_TRUE(server.Feed(std::string_view(&ch, 1), &bodies));
  EXPECT_EQ(bodies, (std::vector<std::string>{"abc", ""}));
  const std::string huge("\x00\x00\x20\x00", 4);  // 2 MiB announced
  EXPECT_FALSE(server.Feed(huge, &bodies));
}

}  // namespace
}  // namespace devserver
