#include "engine/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/gui_utility.h"
#include "engine/routine.h"
#include "engine/web_transport.h"
#include "testing/closed_port.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

namespace {

using engine::WebRequest;
using namespace std::chrono_literals;

// The loopback server of these tests, with its routes.
class LocalServer : public testing_support::LoopbackServer {
 public:
  LocalServer() {
    httplib::Server& server = routes();
    server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Kind", "plain");
      res.set_content("hello poker", "text/plain");
    });
    server.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      std::string bytes("\x00\x01\xff\x00zz", 6);
      res.set_content(bytes, "application/octet-stream");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("", "text/plain");
    });
    server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(2s);
      res.set_content("late", "text/plain");
    });
    server.Get("/redirect",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    server.Get("/redirect-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      std::string out = req.method + "|" + req.get_header_value("Content-Type") + "|" +
                        req.get_header_value("X-Token") + "|" + req.body;
      res.set_content(out, "text/plain");
    };
    server.Get("/echo", echo);
    server.Post("/echo", echo);
    server.Put("/echo", echo);
    Start();
  }
};

using testing_support::ClosedPort;

class WebRequestTest : public testing_support::EngineTest {
 protected:
  bool Finish(WebRequest& req) {
    req.SendWebRequest();
    return StepUntil([&] { return req.isDone(); });
  }

  LocalServer server;
};

TEST_F(WebRequestTest, GetDeliversTextBytesCodeAndHeaders) {
  auto req = WebRequest::Get(server.Url("/text"));
  EXPECT_FLOAT_EQ(req->downloadProgress(), -1);
  ASSERT_TRUE(Finish(*req));
  EXPECT_EQ(req->result(), WebRequest::Result::Success);
  EXPECT_EQ(req->error(), "");
  EXPECT_EQ(req->responseCode(), 200);
  EXPECT_EQ(req->text(), "hello poker");
  EXPECT_EQ(req->GetResponseHeader("x-kind"), "plain");
  EXPECT_EQ(req->GetResponseHeader("X-Kind"), "plain");
  EXPECT_FLOAT_EQ(req->downloadProgress(), 1);
  EXPECT_EQ(req->downloadedBytes(), 11u);

  auto bin = WebRequest::Get(server.Url("/bytes"));
  ASSERT_TRUE(Finish(*bin));
  EXPECT_EQ(bin->data(), std::string("\x00\x01\xff\x00zz", 6));
}

TEST_F(WebRequestTest, FailuresAreReportedByKind) {
  struct Case {
    std::string url;
    int timeout;
    WebRequest::Result result;
    long code;
    std::string error;  // prefix
    std::string body;
  };
  // A port that nothing listens on: bind one, then close it.
  int closedPort = ClosedPort();
  const Case cases[] = {
      {server.Url("/missing"), 0, WebRequest::Result::ProtocolError, 404, "HTTP/1.1 404 Not Found",
       "no such page"},
      {server.Url("/broken"), 0, WebRequest::Result::ProtocolError, 500,
       "HTTP/1.1 500 Internal Server Error", ""},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", 0,
       WebRequest::Result::ConnectionError, 0, "Failed to connect", ""},
      {server.Url("/slow"), 1, WebRequest::Result::ConnectionError, 0, "Operation timed out", ""},
      {"gopher://127.0.0.1/", 0, WebRequest::Result::ConnectionError, 0, "", ""},
      {server.Url("/redirect-file"), 0, WebRequest::Result::ConnectionError, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto req = WebRequest::Get(c.url);
    req->set_timeout(c.timeout);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Finish(*req));
    EXPECT_EQ(req->result(), c.result);
    EXPECT_EQ(req->responseCode(), c.code);
    EXPECT_FALSE(req->error().empty());
    EXPECT_TRUE(req->error().starts_with(c.error)) << req->error();
    EXPECT_EQ(req->text(), c.body);
    EXPECT_EQ(req->isHttpError(), c.result == WebRequest::Result::ProtocolError);
    EXPECT_EQ(req->isNetworkError(), c.result == WebRequest::Result::ConnectionError);
    if (c.timeout > 0) EXPECT_LT(std::chrono::steady_clock::now() - start, 1900ms);
  }
}

TEST_F(WebRequestTest, HttpsAnswersAreCheckedAgainstTheProfilesCaFile) {
  testing_support::LoopbackServer tls(testing_support::LoopbackServer::kTls);
  tls.routes().Get("/text", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello poker", "text/plain");
  });
  tls.Start();
  const engine::ApplicationFacts saved = engine::Application::facts();
  struct Case {
    const char* what;
    nlohmann::json settings;
    WebRequest::Result result;
  } cases[] = {
      // The system's trust store does not know the test certificate.
      {"system store", nlohmann::json::object(), WebRequest::Result::ConnectionError},
      {"test certificate",
       {{"Network", {{"CaFile", testing_support::kTestCertFile}}}},
       WebRequest::Result::Success},
      {"missing file",
       {{"Network", {{"CaFile", "/nonexistent/ca.pem"}}}},
       WebRequest::Result::ConnectionError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ApplicationFacts facts = saved;
    facts.settings = c.settings;
    engine::Application::Configure(facts);
    auto req = WebRequest::Get(tls.Url("/text"));
    ASSERT_TRUE(Finish(*req));
    EXPECT_EQ(req->result(), c.result) << req->error();
    EXPECT_EQ(req->text(), c.result == WebRequest::Result::Success ? "hello poker" : "");
    // A worker's blocking transfer is given the same file and trusts the same servers.
    engine::BlockingWebRequest blocking(tls.Url("/text"));
    blocking.set_caFile(WebRequest::TrustedCaFile());
    std::string body;
    blocking.set_sink([&](std::string_view piece) {
      body += piece;
      return true;
    });
    EXPECT_EQ(blocking.Perform() == engine::BlockingWebRequest::Result::Success,
              c.result == WebRequest::Result::Success)
        << blocking.error();
    EXPECT_EQ(body, c.result == WebRequest::Result::Success ? "hello poker" : "");
  }
  engine::Application::Configure(saved);
}

TEST_F(WebRequestTest, RedirectsAreFollowedOverHttp) {
  auto req = WebRequest::Get(server.Url("/redirect"));
  ASSERT_TRUE(Finish(*req));
  EXPECT_EQ(req->result(), WebRequest::Result::Success);
  EXPECT_EQ(req->text(), "hello poker");
}

TEST_F(WebRequestTest, LocalFilesAreReadThroughFileUrls) {
  testing_support::TempDir temp("web_request_test");
  const std::filesystem::path& dir = temp.path();
  std::ofstream(dir / "res_version.xml") << "<v/>";
  auto req = WebRequest::Get("file://" + (dir / "res_version.xml").string());
  ASSERT_TRUE(Finish(*req));
  EXPECT_EQ(req->result(), WebRequest::Result::Success);
  EXPECT_EQ(req->text(), "<v/>");

  auto missing = WebRequest::Get("file://" + (dir / "none.xml").string());
  ASSERT_TRUE(Finish(*missing));
  EXPECT_EQ(missing->result(), WebRequest::Result::ConnectionError);
}

TEST_F(WebRequestTest, MethodsBodiesAndHeadersReachTheServer) {
  struct Case {
    std::function<std::unique_ptr<WebRequest>()> make;
    std::string expected;
  };
  const Case cases[] = {
      {[&] { return WebRequest::Get(server.Url("/echo")); }, "GET|||"},
      {[&] {
         engine::WWWForm form;
         form.AddField("data", "a b&c=d/é");
         form.AddField("n", 7);
         return WebRequest::Post(server.Url("/echo"), form);
       },
       "POST|application/x-www-form-urlencoded||data=a+b%26c%3Dd%2F%C3%A9&n=7"},
      {[&] {
         auto r = WebRequest::Post(server.Url("/echo"), "{\"k\":1}", "application/json");
         r->SetRequestHeader("X-Token", "abc");
         return r;
       },
       "POST|application/json|abc|{\"k\":1}"},
      {[&] {
         auto r = std::make_unique<WebRequest>(server.Url("/echo"), "PUT");
         r->SetUploadData("raw", "application/x-protobuf");
         return r;
       },
       "PUT|application/x-protobuf||raw"},
      {[&] { return WebRequest::Post(server.Url("/echo"), "", ""); }, "POST|||"},
  };
  for (const Case& c : cases) {
    auto req = c.make();
    SCOPED_TRACE(req->method());
    ASSERT_TRUE(Finish(*req));
    EXPECT_EQ(req->result(), WebRequest::Result::Success) << req->error();
    EXPECT_EQ(req->text(), c.expected);
  }
}

TEST_F(WebRequestTest, HeadersWithLineBreaksAreRefused) {
  auto req = WebRequest::Get(server.Url("/echo"));
  req->SetRequestHeader("X-Token", "a\r\nX-Evil: 1");
  req->SetRequestHeader("X-Evil\n", "1");
  req->SetRequestHeader("X-Token", "ok");
  req->SetRequestHeader("x-token", "replaced");
  EXPECT_EQ(req->GetRequestHeader("X-TOKEN"), "replaced");
  EXPECT_EQ(static_cast<int>(log().Messages(engine::LogType::Error).size()), 2);
  ASSERT_TRUE(Finish(*req));
  EXPECT_EQ(req->text(), "GET||replaced|");
}

TEST_F(WebRequestTest, CompletesOnlyInTheFrameLoop) {
  auto req = WebRequest::Get(server.Url("/text"));
  int calls = 0;
  req->SendWebRequest()->completed += [&](engine::AsyncOperation* op) {
    ++calls;
    EXPECT_TRUE(req->isDone());
    EXPECT_EQ(static_cast<engine::WebRequestAsyncOperation*>(op)->webRequest(), req.get());
  };
  // The transfer finishes on the worker meanwhile; nothing is seen before a frame runs.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(req->isDone());
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(req->SendWebRequest(), req->SendWebRequest());  // the same operation
  StepFrames(3);
  EXPECT_EQ(calls, 1);
}

TEST_F(WebRequestTest, RoutinesAwaitTheOperation) {
  struct Host : engine::MonoBehaviour {};
  auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
  struct State {
    std::string text;
    int frameDone = -1;
    bool finished = false;
  } state;
  auto routine = [](std::string url, State* s) -> engine::Routine {
    auto req = WebRequest::Get(std::move(url));
    co_await *req->SendWebRequest();
    s->text = req->text();
    s->finished = true;
  };
  host->StartCoroutine(routine(server.Url("/text"), &state));
  ASSERT_TRUE(StepUntil([&] { return state.finished; }));
  EXPECT_EQ(state.text, "hello poker");
}

TEST_F(WebRequestTest, SendHandsTheRequestOverAndCallsBackOnce) {
  int calls = 0;
  std::string text;
  WebRequest::Send(WebRequest::Get(server.Url("/text")), [&](WebRequest& r) {
    ++calls;
    text = r.text();
  });
  WebRequest::Send(WebRequest::Get(server.Url("/missing")), [&](WebRequest& r) {
    ++calls;
    EXPECT_TRUE(r.isHttpError());
  });
  ASSERT_TRUE(StepUntil([&] { return calls == 2; }));
  EXPECT_EQ(text, "hello poker");
  StepFrames(3);
  EXPECT_EQ(calls, 2);

  auto sent = WebRequest::Get(server.Url("/text"));
  sent->SendWebRequest();
  WebRequest::Send(std::move(sent), [&](WebRequest&) { ++calls; });
  EXPECT_EQ(static_cast<int>(log().Messages(engine::LogType::Error).size()), 1);
}

TEST_F(WebRequestTest, DisposingOrAbortingInFlightRunsNoLateCallback) {
  int calls = 0;
  {
    auto req = WebRequest::Get(server.Url("/slow"));
    req->SendWebRequest()->completed += [&](engine::AsyncOperation*) { ++calls; };
  }  // disposed while the server still sleeps
  auto aborted = WebRequest::Get(server.Url("/slow"));
  aborted->SendWebRequest();
  aborted->Abort();
  ASSERT_TRUE(StepUntil([&] { return aborted->isDone(); }));
  EXPECT_EQ(aborted->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(aborted->error(), "Request aborted");
  StepFrames(5);
  EXPECT_EQ(calls, 0);
}

TEST_F(WebRequestTest, RequestsHandedOverDieWithTheEngine) {
  int calls = 0;
  WebRequest::Send(WebRequest::Get(server.Url("/slow")), [&](WebRequest&) { ++calls; });
  ResetEngine();
  // A new engine gets its own pump and completes its own requests.
  auto req = WebRequest::Get(server.Url("/text"));
  ASSERT_TRUE(Finish(*req));
  EXPECT_EQ(req->text(), "hello poker");
  EXPECT_EQ(calls, 0);
}

TEST(SystemCopyBuffer, KeepsTheLastText) {
  engine::GUIUtility::set_systemCopyBuffer("invite code 42");
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "invite code 42");
  engine::GUIUtility::set_systemCopyBuffer("");
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "");
}

}  // namespace
