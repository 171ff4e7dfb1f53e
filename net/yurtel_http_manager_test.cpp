#include "net/yurtel_http_manager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/closed_port.h"
#include "testing/engine_fixture.h"
#include "testing/game_server_fixture.h"
#include "testing/loopback_server.h"

namespace net {
namespace {

using testing_support::Bytes;

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes BytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(YurtelHttpRouterTest, ServerUrlSplitsIntoServerAndRequestPath) {
  struct Case {
    const char* address;
    const char* serverUrl;
    const char* requestUri;
  } cases[] = {
      {"http://127.0.0.1:8080/path/sub", "http://127.0.0.1:8080", "path/sub"},
      {"https://game.test", "https://game.test", ""},
      {"http://game.test//api/ ", "http://game.test", "api/"},
  };
  for (const Case& c : cases) {
    YurtelHttpRouter router;
    router.SetServerUrl(c.address);
    EXPECT_EQ(router.ServerUrl(), c.serverUrl) << c.address;
    EXPECT_EQ(router.requestUri(), c.requestUri) << c.address;
  }
}

TEST(YurtelHttpRequestTest, TheBodyIsAlwaysAnEnvelopeOfTheMessage) {
  struct Case {
    int id;
    HttpBytes data;
  } cases[] = {{10486017, std::string()}, {-2, std::nullopt}, {7, std::string("\x08\x01", 2)}};
  for (const Case& c : cases) {
    YurtelHttpRequest request;
    request.MsgId = c.id;
    request.Data = c.data;
    const HttpBytes body = request.Encode();
    ASSERT_TRUE(body);
    const auto frame = testing_support::DecodeEnvelope(BytesOf(*body));
    ASSERT_TRUE(frame.decoded);
    EXPECT_EQ(frame.uri, std::to_string(c.id));
    EXPECT_FALSE(frame.passThrough);
    EXPECT_EQ(frame.raw.has_value(), c.data.has_value());
    if (c.data) EXPECT_EQ(Str(*frame.raw), *c.data);
  }
}

TEST(YurtelHttpResponseTest, DecodeTurnsFailuresIntoErrorMessages) {
  const Bytes errorReply = testing_support::EncodeErrorResponse(-52201, "bad table", "12");
  struct Case {
    const char* name;
    HttpError error;
    int httpCode;
    HttpBytes body;
    int msgId;
    int responseCode;
    std::string responseMessage;
    bool ok;
    HttpBytes data;
  } cases[] = {
      {"answer", HttpError::ERR_NO, 200, Str(testing_support::EncodeEnvelope(7, BytesOf("abc"))), 7,
       0, "", true, "abc"},
      {"answer without body", HttpError::ERR_NO, 200,
       Str(testing_support::EncodeEnvelope(8, std::nullopt)), 8, 0, "", true, std::nullopt},
      {"server error", HttpError::ERR_NO, 200, Str(testing_support::EncodeEnvelope(-1, errorReply)),
       -1, -52201, "bad table", false, Str(errorReply)},
      {"status 500", HttpError::ERR_HTTP, 500, std::nullopt, -1, 3, "http status error:500", false,
       std::nullopt},
      {"network", HttpError::ERR_NETWORK, 0, std::nullopt, -1, 3, "connection timeout", false,
       std::nullopt},
      {"system", HttpError::ERR_SYSTEM, 0, std::nullopt, -1, 3, "connection timeout", false,
       std::nullopt},
      {"empty body", HttpError::ERR_NO, 200, std::string(), -1, 3, "http status error:200", false,
       std::nullopt},
      {"status 204", HttpError::ERR_HTTP, 204, std::string(), -1, 3, "http status error:204", false,
       std::nullopt},
      {"not an envelope", HttpError::ERR_NO, 200, std::string("\xff\xff\xff", 3), -1, 3,
       "http status error:200", false, std::nullopt},
      {"id not a number", HttpError::ERR_NO, 200,
       Str(testing_support::ProtoWriter()
               .Bytes(20, testing_support::ProtoWriter().Text(1, "abc").bytes())
               .bytes()),
       -1, 3, "http status error:200", false, std::nullopt},
      {"unreadable error reply", HttpError::ERR_NO, 200,
       Str(testing_support::EncodeEnvelope(-1, BytesOf("\xff\xff"))), -1, 3,
       "http status error:200", false, std::nullopt},
  };
  for (const Case& c : cases) {
    testing_support::LogCapture log;
    YurtelHttpResponse rsp;
    rsp.ErrorCode = c.error;
    rsp.HttpCode = c.httpCode;
    rsp.Decode(c.body);
    EXPECT_EQ(rsp.MsgId, c.msgId) << c.name;
    EXPECT_EQ(rsp.ResponseCode(), c.responseCode) << c.name;
    EXPECT_EQ(rsp.ResponseMessage(), c.responseMessage) << c.name;
    EXPECT_EQ(rsp.ResponseOK(), c.ok) << c.name;
    if (c.msgId != -1 || c.responseCode != 3) EXPECT_EQ(rsp.Data, c.data) << c.name;
  }
}

// Builds a response of message id `id` carrying `data`, as the engine hands it over.
std::shared_ptr<YurtelHttpResponse> ResponseOf(int id, HttpBytes data) {
  auto rsp = std::make_shared<YurtelHttpResponse>();
  rsp->MsgId = id;
  rsp->Data = std::move(data);
  return rsp;
}

TEST(YurtelHttpRouterTest, HandlersOfBothTablesRunHostFirstAndRegistrationsAreChecked) {
  testing_support::LogCapture log;
  YurtelHttpRouter router;
  YurtelHttpRequest request;
  std::vector<std::string> calls;
  router.Register_Host(5, [&](HttpRequest&, HttpResponse&) { calls.push_back("host"); });
  router.RegisterMessageHandler(
      5, YurtelHttpRouter::RawCallback([&](int id, const std::string& bytes) {
        calls.push_back("raw " + std::to_string(id) + " " + bytes);
      }));
  router.RegisterMessageHandler(5, YurtelHttpRouter::RawCallback([&](int, const std::string&) {
                                  calls.push_back("second");
                                }));
  router.RegisterMessageHandler(6, YurtelHttpRouter::RawCallback());
  router.RegisterMessageHandler(7, YurtelHttpRouter::RawCallback([](int, const std::string&) {
                                  throw std::runtime_error("broken");
                                }));
  router.RegisterMessageHandler<ErrorResponse>(8, [&](int id, const ErrorResponse& e) {
    calls.push_back("typed " + std::to_string(id) + " " + e.message());
  });
  EXPECT_EQ(log.Count(engine::LogType::Warning, "duplicate msg handler:5"), 1);
  EXPECT_EQ(log.Count(engine::LogType::Warning, "callback is null"), 1);

  ErrorResponse typed;
  typed.set_message("hi");
  router.HandleMessage(request, *ResponseOf(5, "x"));
  router.HandleMessage(request, *ResponseOf(5, std::nullopt));  // raw handler needs data
  router.HandleMessage(request, *ResponseOf(7, "x"));           // its exception stays inside
  router.HandleMessage(request, *ResponseOf(8, typed.SerializeAsString()));
  router.HandleMessage(request, *ResponseOf(8, std::nullopt));  // an empty message
  router.HandleMessage(request, *ResponseOf(9, "x"));
  EXPECT_EQ(calls, (std::vector<std::string>{"host", "raw 5 x", "host", "typed 8 hi", "typed 8 "}));
  EXPECT_EQ(log.Count(engine::LogType::Warning, "not registered msg id:9"), 1);
}

TEST(YurtelSessionFilterTest, OnlySuccessfulAnswersWithATokenReplaceIt) {
  struct Case {
    HttpError error;
    std::optional<std::string> header;
    std::string tokenAfter;
  } cases[] = {
      {HttpError::ERR_NO, "new", "new"},        {HttpError::ERR_HTTP, "new", "old"},
      {HttpError::ERR_NETWORK, "new", "old"},   {HttpError::ERR_NO, "", "old"},
      {HttpError::ERR_NO, std::nullopt, "old"},
  };
  for (const Case& c : cases) {
    YurtelSessionFilter filter;
    filter.Token = "old";
    YurtelHttpRequest request;
    YurtelHttpResponse response;
    response.ErrorCode = c.error;
    if (c.header) response.Headers["X-Yurtel-Session-Token"] = *c.header;
    filter.OnResponse(request, response);
    EXPECT_EQ(filter.Token, c.tokenAfter);
  }
}

TEST(YurtelInspectFilterTest, DumpsNameTheMessagesAndNeverTheToken) {
  YurtelHttpRequest req;
  req.Scheme = "http";
  req.Host = "h:1";
  req.Uri = "/api";
  req.Method = "POST";
  req.MsgId = 42;
  req.BodyType = "application/x-protobuf";
  req.Data = "abc";
  req.SetHeader("X-Yurtel-Session-Token", "secret-token");
  EXPECT_EQ(YurtelInspectFilter::RequestDump(req),
            "http req:http://h:1/api, msgid:42\nheaders:X-Yurtel-Session-Token\n"
            "method:POST,timeout:30000,gzip:False\nbody type:application/x-protobuf,data len:3\n");
  YurtelHttpResponse rsp;
  rsp.MsgId = 43;
  rsp.Data = "xy";
  rsp.Headers = {{"X-Yurtel-Session-Token", "secret-token"}, {"Y", "1"}};
  EXPECT_EQ(YurtelInspectFilter::ResponseDump(req, rsp, 5),
            "http res:/api, msgid:43, req msgid:42,response code:0,err code:ERR_NO,http code:200,"
            "data len:2,time:5ms\nheaders:X-Yurtel-Session-TokenY=1\n");
}

// A game server over HTTP: answers message n with message n+1 carrying "re:" and the body, hands
// out a session token with the first answer, and answers message 500 with status 500.
class MessageServer : public testing_support::LoopbackServer {
 public:
  MessageServer() {
    routes().Post("/game/api", [this](const httplib::Request& req, httplib::Response& res) {
      const auto frame = testing_support::DecodeEnvelope(BytesOf(req.body));
      std::lock_guard lock(m_Lock);
      m_ContentTypes.push_back(req.get_header_value("Content-Type"));
      m_Tokens.push_back(req.get_header_value("X-Yurtel-Session-Token"));
      if (frame.id == 500) {
        res.set_header("X-Yurtel-Session-Token", "from-failure");
        res.status = 500;
        return;
      }
      if (frame.id == 600) {
        const auto reply = testing_support::EncodeErrorResponse(-10009, "no seat", std::nullopt);
        res.set_content(Str(testing_support::EncodeEnvelope(-1, reply, false)),
                        "application/x-protobuf");
        return;
      }
      if (m_Tokens.size() == 1) res.set_header("X-Yurtel-Session-Token", "tok-1");
      const Bytes raw = frame.raw ? *frame.raw : Bytes();
      res.set_content(
          Str(testing_support::EncodeEnvelope(frame.id + 1, BytesOf("re:" + Str(raw)), false)),
          "application/x-protobuf");
    });
    Start();
  }
  std::vector<std::string> Tokens() {
    std::lock_guard lock(m_Lock);
    return m_Tokens;
  }
  std::vector<std::string> ContentTypes() {
    std::lock_guard lock(m_Lock);
    return m_ContentTypes;
  }

 private:
  std::mutex m_Lock;
  std::vector<std::string> m_Tokens;
  std::vector<std::string> m_ContentTypes;
};

class YurtelHttpManagerTest : public testing_support::EngineTest {
 protected:
  YurtelHttpManagerTest() {
    manager.Start();
    manager.Router()->SetServerUrl(server.Url("/game/api"));
  }
  ~YurtelHttpManagerTest() override { manager.Release(); }
  bool Pump(const std::function<bool()>& done) {
    return StepUntil([&] {
      manager.Update();
      return done();
    });
  }

  MessageServer server;
  YurtelHttpManager manager;
};

TEST_F(YurtelHttpManagerTest, MessagesTravelAsEnvelopesAndTheSessionTokenComesBack) {
  auto router = manager.Router();
  ASSERT_NE(router, nullptr);
  ASSERT_NE(router->rootFilter, nullptr);
  EXPECT_EQ(router->rootFilter->Name(), "YurtelInspectFilter");
  ASSERT_NE(router->rootFilter->Next, nullptr);
  EXPECT_EQ(router->rootFilter->Next->Name(), "YurtelSessionFilter");

  std::vector<std::string> got;
  router->RegisterMessageHandler(
      101, YurtelHttpRouter::RawCallback([&](int id, const std::string& bytes) {
        got.push_back(std::to_string(id) + " " + bytes);
      }));
  std::vector<std::string> errors;
  router->Register_Host(-1, [&](HttpRequest&, HttpResponse& response) {
    auto& rsp = static_cast<YurtelHttpResponse&>(response);
    errors.push_back(std::to_string(rsp.ResponseCode()) + " " + rsp.ResponseMessage() +
                     (rsp.ResponseOK() ? " ok" : " failed"));
  });

  router->PostIDMsg(100, std::string("one"), false, 0, nullptr);
  ASSERT_TRUE(Pump([&] { return got.size() == 1; }));
  router->PostIDMsg(100, std::string("two"), false, 0, nullptr);
  ASSERT_TRUE(Pump([&] { return got.size() == 2; }));
  router->PostIDMsg(500, std::string(), false, 0, nullptr);
  ASSERT_TRUE(Pump([&] { return errors.size() == 1; }));
  router->PostIDMsg(600, std::string(), false, 0, nullptr);
  ASSERT_TRUE(Pump([&] { return errors.size() == 2; }));
  router->PostIDMsg(100, std::string("three"), false, 0, nullptr);
  ASSERT_TRUE(Pump([&] { return got.size() == 3; }));

  EXPECT_EQ(got, (std::vector<std::string>{"101 re:one", "101 re:two", "101 re:three"}));
  EXPECT_EQ(errors,
            (std::vector<std::string>{"3 http status error:500 failed", "-10009 no seat failed"}));
  // No token before the first answer; the failed answer's token is not taken.
  EXPECT_EQ(server.Tokens(), (std::vector<std::string>{"", "tok-1", "tok-1", "tok-1", "tok-1"}));
  for (const std::string& type : server.ContentTypes()) EXPECT_EQ(type, "application/x-protobuf");
  EXPECT_EQ(router->GetFilter<YurtelSessionFilter>()->Token, "tok-1");
}

TEST_F(YurtelHttpManagerTest, AnUnreachableServerReachesTheErrorHandlerAsATimeout) {
  auto router = manager.Router();
  router->SetServerUrl("http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) +
                       "/game/api");
  std::vector<std::string> errors;
  router->Register_Lua(-1, [&](HttpRequest& request, HttpResponse& response) {
    auto& rsp = static_cast<YurtelHttpResponse&>(response);
    errors.push_back(std::to_string(static_cast<YurtelHttpRequest&>(request).MsgId) + " " +
                     std::to_string(rsp.ResponseCode()) + " " + rsp.ResponseMessage());
  });
  router->PostIDMsg(77, std::string("x"), false, 0, nullptr);
  ASSERT_TRUE(Pump([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, (std::vector<std::string>{"77 3 connection timeout"}));
}

}  // namespace
}  // namespace net
