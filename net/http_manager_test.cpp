/*
 * Tests URL building, the body buffer, the filter chain, and both managers against real transfers.
 * The router tests use a manager that only records what it is sent, so they need no network and
 * answer by hand. The transfer tests start a loopback server and send through a router; they then
 * step the engine while calling Update, because handlers run only when the routers are dispatched.
 * Each handler copies the response into an Answer, which the test compares with a table of
 * expected results.
 */
#include "net/http_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "net/http_request.h"
#include "net/http_router.h"
#include "testing/closed_port.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"

namespace net {
namespace {

using testing_support::LoopbackServer;

// Reads two digits at a time, so "1f8b" gives two bytes. An odd last digit is ignored, and a pair
// that does not start with a hex digit makes std::stoi throw.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// "hello poker, hello poker, hello poker" compressed with gzip.
const std::string kGzipBody =
    FromHex("1f8b08000000000002ffcb48cdc9c95728c8cf4e2dd251c8c0c10100b2b6481025000000");

TEST(HttpRequestTest, UrlWithQueriesSortsDropsEmptyValuesAndEscapes) {
  // Each row checks one rule: slashes around host and path are trimmed, keys are sorted, and pairs
  // with an empty value are dropped. When every pair is dropped the "?" stays, as in "x?", while a
  // request without queries has none.
  struct Case {
    const char* host;
    const char* uri;
    std::vector<std::pair<std::string, std::string>> queries;
    const char* url;
  } cases[] = {
      {"127.0.0.1:80/",
       "/conf/list/",
       {{"b", "2"}, {"a", "1"}, {"c", ""}},
       "http://127.0.0.1:80/conf/list?a=1&b=2"},
      {"example.test", "x", {{"c", ""}}, "http://example.test/x?"},
      {"example.test", "x", {}, "http://example.test/x"},
      {"//example.test//", "//x//", {}, "http://example.test/x"},
      // Values and keys cannot add parameters or change the path.
      {"example.test",
       "x",
       {{"name", "a b&c=d/?#"}},
       "http://example.test/x?name=a%20b%26c%3Dd%2F%3F%23"},
      {"example.test", "x", {{"k&x=1", "v"}}, "http://example.test/x?k%26x%3D1=v"},
      {"example.test", "x", {{"t", "A-z.0_9~"}}, "http://example.test/x?t=A-z.0_9~"},
  };
  for (const Case& c : cases) {
    DefaultHttpRequest request;
    request.Scheme = "http";
    request.Host = c.host;
    request.Uri = c.uri;
    // The pairs are set in the order of the row, so the first row, which sets b before a, shows
    // that the sorting is done by the request.
    for (const auto& [k, v] : c.queries) request.SetQuery(k, v);
    EXPECT_EQ(request.UrlWithQueries(), c.url) << c.host << " " << c.uri;
  }
  // Only the outer slashes are trimmed, and an empty path becomes "/".
  EXPECT_EQ(HttpRequest::NormaliazeUri("//a/b//"), "/a/b");
  EXPECT_EQ(HttpRequest::NormaliazeUri(""), "/");
}

TEST(HttpManagerTest, PoolAndBufferSizesAreClamped) {
  // The rows lie below both limits, above both and between them. The managers are never started,
  // so no worker threads are created.
  struct Case {
    int pool, buf, wantPool, wantBuf;
  } cases[] = {{0, 0, 1, 0x100000}, {9, 0x2000000, 4, 0xFD8000}, {3, 0x200000, 3, 0x200000}};
  for (const Case& c : cases) {
    HttpManager manager(c.pool, c.buf);
    EXPECT_EQ(manager.PoolSize(), c.wantPool);
    EXPECT_EQ(manager.BufSize(), c.wantBuf);
  }
  HttpManager plain;
  EXPECT_EQ(plain.PoolSize(), 1);
  EXPECT_EQ(plain.BufSize(), 0x100000);
}

TEST(HttpBodyBufferTest, GrowsByOneStepWhenExactlyFull) {
  struct Case {
    // 15 bytes fit in the first step of 16, while 16 fill it exactly and already cause growth to
    // 32. For 40 bytes the pieces are 13 and 27, and the capacity ends at 48.
    std::size_t bytes, capacity;
  } cases[] = {{0, 16}, {15, 16}, {16, 32}, {17, 32}, {40, 48}};
  for (const Case& c : cases) {
    HttpBodyBuffer buffer(16);
    const std::string body(c.bytes, 'x');
    // In two uneven pieces, as a transfer hands them over.
    ASSERT_TRUE(buffer.Append(body.data(), c.bytes / 3).ok());
    ASSERT_TRUE(buffer.Append(body.data() + c.bytes / 3, c.bytes - c.bytes / 3).ok());
    EXPECT_EQ(buffer.capacity(), c.capacity) << c.bytes;
    // Take returns only the bytes received, not the unused rest of the capacity.
    EXPECT_EQ(buffer.Take(), body);
  }
}

// A router whose filters record the order they see requests and responses in.
class RecordingFilter : public HttpFilter {
 public:
  // The trace is borrowed and shared with the other filters and the manager, so one list shows the
  // order across all of them. It must outlive the filter.
  RecordingFilter(std::string name, std::vector<std::string>* trace)
      : m_Name(std::move(name)), m_Trace(trace) {}
  std::string Name() const override { return m_Name; }
  void OnRequest(const std::shared_ptr<HttpRequest>& request) override {
    // The mark is written before the request is passed on, so the trace shows the order of entry.
    // Without the NextRequest call the chain would end here and the request would not reach the
    // manager.
    m_Trace->push_back(m_Name + ">");
    NextRequest(request);
  }
  void OnResponse(HttpRequest& request, HttpResponse& response) override {
    m_Trace->push_back(m_Name + "<");
    NextResponse(request, response);
  }

 private:
  std::string m_Name;
  std::vector<std::string>* m_Trace;
};

// A manager that performs nothing: it records the requests and answers them by hand.
class RecordingManager : public IHttpManager {
 public:
  explicit RecordingManager(std::vector<std::string>* trace) : m_Trace(trace) {}
  void Request(std::shared_ptr<HttpRouter> router, std::shared_ptr<HttpRequest> request) override {
    m_Trace->push_back("manager");
    // Keeps the router and request so that the test can hand a response back later, in the place
    // of a worker.
    sent.push_back(HttpContext{std::move(router), std::move(request), nullptr});
  }
  void Start() override {}
  void Update() override {}
  void Release() override {}
  void InitRouters() override {}
  std::vector<HttpContext> sent;

 private:
  std::vector<std::string>* m_Trace;
};

TEST(HttpRouterTest, RequestsAndResponsesPassTheFiltersFirstToLast) {
  std::vector<std::string> trace;
  RecordingManager manager(&trace);
  auto router = std::make_shared<HttpRouter>(nullptr, nullptr);
  router->Owner = &manager;
  auto a = std::make_shared<RecordingFilter>("A", &trace);
  auto b = std::make_shared<RecordingFilter>("B", &trace);
  router->AddFilter(a);
  router->AddFilter(b);
  // Adding a null filter must leave the chain as it was, which the trace below confirms.
  router->AddFilter(nullptr);
  EXPECT_EQ(router->GetFilter("B"), b);
  // Both filters have this type, and the lookup by type returns the first one added.
  EXPECT_EQ(router->GetFilter<RecordingFilter>(), a);
  EXPECT_EQ(router->GetFilter("C"), nullptr);

  router->Get(
      "/x", nullptr, [&](HttpRequest&, HttpResponse&) { trace.push_back("handler"); }, false, 0,
      nullptr);
  ASSERT_EQ(manager.sent.size(), 1u);
  // Plays the part of a worker. This only queues the response; the handler runs in the Dispatch
  // that follows.
  router->RecvResponse(manager.sent[0].req, router->CreateResponse());
  router->Dispatch();
  // Responses pass the filters in the same order as requests, A before B, and not in reverse.
  EXPECT_EQ(trace, (std::vector<std::string>{"A>", "B>", "manager", "A<", "B<", "handler"}));

  trace.clear();
  // Removing the first filter must make the second one the root and clear the removed filter's
  // owner, so the next request passes B alone.
  router->RemoveFilter(a);
  EXPECT_EQ(router->rootFilter, b);
  EXPECT_EQ(a->Owner, nullptr);
  router->Get("/x", nullptr, nullptr, false, 0, nullptr);
  EXPECT_EQ(trace, (std::vector<std::string>{"B>", "manager"}));
}

TEST(HttpRouterTest, BuildRequestTakesTheServerAddressAndTheTimeout) {
  std::vector<std::string> trace;
  RecordingManager manager(&trace);
  auto router = std::make_shared<HttpRouter>(nullptr, nullptr);
  router->Owner = &manager;
  // Sent before a server address is set, so scheme and host stay empty. The time-out argument of 0
  // is replaced by the default of 30000 ms, while the 500 given further down is kept.
  auto empty = router->Get("a", nullptr, nullptr, false, 0, nullptr);
  EXPECT_EQ(empty->Scheme, "");
  EXPECT_EQ(empty->Host, "");
  EXPECT_EQ(empty->Timeout, 30000);

  router->SetServerUrl("http://127.0.0.1:8080/base");
  const std::map<std::string, std::any> udata = {{"k", 5}};
  // The server's base path becomes part of Host, and "/p/" is trimmed to "/p", which together give
  // the URL checked at the end.
  auto req = router->PostString("/p/", "hi", nullptr, true, 500, &udata);
  EXPECT_EQ(req->Scheme, "http");
  EXPECT_EQ(req->Host, "127.0.0.1:8080/base");
  EXPECT_EQ(req->Uri, "/p");
  EXPECT_EQ(req->Method, "POST");
  EXPECT_EQ(req->Timeout, 500);
  EXPECT_TRUE(req->Gzip);
  EXPECT_EQ(req->BodyType, "text/plain; charset=utf-8");
  EXPECT_EQ(req->StringMsg(), "hi");
  ASSERT_NE(req->GetUserData("k"), nullptr);
  EXPECT_EQ(std::any_cast<int>(*req->GetUserData("k")), 5);
  EXPECT_EQ(req->GetUserData(""), nullptr);
  EXPECT_EQ(req->UrlWithQueries(), "http://127.0.0.1:8080/base/p");
}

TEST(HttpRouterTest, OneDispatchHandlesResponsesOfSeveralWorkersInQueueOrder) {
  auto router = std::make_shared<HttpRouter>(nullptr, nullptr);
  std::vector<int> handled;
  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (int i = 0; i < 2; ++i) {
    auto req = router->CreateRequest();
    // i is captured by value because the handler runs in Dispatch, after the loop has ended.
    req->Handler = [&handled, i](HttpRequest&, HttpResponse&) { handled.push_back(i); };
    requests.push_back(req);
  }
  for (int i = 0; i < 2; ++i) {
    // Each thread is joined before the next starts, which fixes the order of the queue while the
    // responses still come from different threads.
    std::thread worker([&, i] { router->RecvResponse(requests[i], router->CreateResponse()); });
    worker.join();
  }
  router->Dispatch();
  EXPECT_EQ(handled, (std::vector<int>{0, 1}));
  // A response still waiting when the router is released must be dropped, so the count stays at 2
  // after another Dispatch.
  router->RecvResponse(requests[0], router->CreateResponse());
  router->Release();
  router->Dispatch();
  EXPECT_EQ(handled.size(), 2u);
}

TEST(InspectFilterTest, DumpsListEveryFieldAndHideTheSessionToken) {
  // Headers are printed in key order with nothing between them, so the value "1" runs straight
  // into the next name. For the session token only the name appears, in the request and the
  // response alike.
  DefaultHttpRequest get;
  get.Scheme = "http";
  get.Host = "h";
  get.Uri = "/a";
  get.Method = "GET";
  get.SetHeader("X-A", "1");
  get.SetHeader("X-Yurtel-Session-Token", "secret");
  get.SetQuery("q", "v");
  EXPECT_EQ(InspectFilter::RequestDump(get),
            "http req:http://h/a?q=v\nheaders:X-A=1X-Yurtel-Session-Token\n"
            "method:GET,timeout:30000,gzip:False\nbody type:,data len:0\n");
  DefaultHttpResponse rsp;
  rsp.ErrorCode = HttpError::ERR_HTTP;
  rsp.HttpCode = 404;
  rsp.Headers = {{"X-Yurtel-Session-Token", "secret"}};
  EXPECT_EQ(InspectFilter::ResponseDump(get, rsp, 12),
            "http res:/a,err code:ERR_HTTP,http code:404,data len:0,time:12ms\n"
            "headers:X-Yurtel-Session-Token\n");
}

// The loopback server of the engine tests.
class HttpServer : public LoopbackServer {
 public:
  // Routes are registered before Start. Their handlers run on the server's threads, so what the
  // test reads back later is kept under m_Lock.
  HttpServer() {
    httplib::Server& s = routes();
    s.Get("/ok", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_Lock);
      m_Seen = req.headers;
      m_SeenQuery = req.target;
      res.set_header("X-Answer", "yes");
      res.set_content("fine", "text/plain");
    });
    // Answers with the content type, a bar and the body, so one comparison checks both as they
    // arrived.
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    s.Get("/cookie", [](const httplib::Request&, httplib::Response& res) {
      // Path=/ makes the cookie valid for the whole server; the later requests that must carry it
      // go to /ok.
      res.set_header("Set-Cookie", "table=7; Path=/");
      res.set_content("set", "text/plain");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // The size equals the manager's smallest buffer, 0x100000, so this body fills the first step
      // exactly and makes the buffer grow.
      res.set_content(std::string(0x100000, 'b'), "application/octet-stream");
    });
    s.Get("/gz", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(kGzipBody, "text/plain");
      } else {
        res.set_content("plain", "text/plain");
      }
    });
    // Holds the answer back so that a client time-out comes first. It waits at most 10 seconds, or
    // until the destructor sets the flag.
    s.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(m_Lock);
      m_Cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_Released; });
      res.set_content("late", "text/plain");
    });
    Start();
  }
  ~HttpServer() {
    {
      // The flag is set under the lock and then announced, so a handler still waiting in /hold
      // returns at once and does not delay Stop.
      std::lock_guard lock(m_Lock);
      m_Released = true;
    }
    m_Cv.notify_all();
    Stop();
  }
  httplib::Headers Seen() {
    // The copy is made under the lock, because a server thread may be storing the headers of
    // another request.
    std::lock_guard lock(m_Lock);
    return m_Seen;
  }
  std::string SeenTarget() {
    std::lock_guard lock(m_Lock);
    return m_SeenQuery;
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Cv;
  bool m_Released = false;
  httplib::Headers m_Seen;
  std::string m_SeenQuery;
};

// The starting values, ERR_MESSAGE and -1, are not expected by any table here, so a handler that
// failed to fill them in would show up.
struct Answer {
  bool done = false;
  HttpError error = HttpError::ERR_MESSAGE;
  int code = -1;
  HttpBytes data;
  std::map<std::string, std::string> headers;
};

class HttpManagerLoopbackTest : public testing_support::EngineTest {
 protected:
  HttpManagerLoopbackTest() {
    // Start creates the main router, so the server address can be set only after it.
    manager.Start();
    manager.MainRouter()->SetServerUrl(server.BaseUrl());
  }
  ~HttpManagerLoopbackTest() override { manager.Release(); }

  HttpHandler Into(Answer* answer) {
    // Only the pointer is captured, so the Answer must live until the handler has run; the tests
    // call Wait before it goes out of scope.
    return [answer](HttpRequest&, HttpResponse& rsp) {
      answer->done = true;
      answer->error = rsp.ErrorCode;
      answer->code = rsp.HttpCode;
      answer->data = rsp.Data;
      answer->headers = rsp.Headers;
    };
  }
  // Calls Update between engine steps until the handler has run. Responses arrive from the
  // workers, but done is written on this thread, so it needs no lock.
  bool Wait(const Answer& answer) {
    return StepUntil([&] {
      manager.Update();
      return answer.done;
    });
  }

  // Declared before the manager, so it is destroyed after it: the manager's destructor joins its
  // workers while the server is still there to answer them.
  HttpServer server;
  // Two workers let the cookie test cover handles that share one store; the buffer size of 0 is
  // raised to 0x100000.
  HttpManager manager{2, 0};
};

TEST_F(HttpManagerLoopbackTest, AnswersBecomeResponsesWithTheirTransportResult) {
  // A missing body and an empty one are told apart: 404 gives std::nullopt, while 204 gives ""
  // although it is also ERR_HTTP. A status of 400 or more logs two error lines and a failed
  // transfer one. Names under .invalid are reserved and do not resolve.
  struct Case {
    std::string url;
    int timeout;
    HttpError error;
    int code;
    HttpBytes data;
    int errorLines;
  } cases[] = {
      {server.Url("/ok"), 0, HttpError::ERR_NO, 200, "fine", 0},
      {server.Url("/missing"), 0, HttpError::ERR_HTTP, 404, std::nullopt, 2},
      {server.Url("/empty"), 0, HttpError::ERR_HTTP, 204, "", 0},
      {"http://nohost.invalid/x", 5000, HttpError::ERR_NETWORK, 0, std::nullopt, 1},
      {"http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/x", 0,
       HttpError::ERR_NETWORK, 0, std::nullopt, 1},
      {server.Url("/hold"), 300, HttpError::ERR_NETWORK, 0, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    // Clearing the log for each case keeps the line counts separate.
    log().Clear();
    auto router = manager.MainRouter();
    // Splits the URL at its last slash: the part before it becomes the server address and "/ok",
    // with its slash, the path.
    router->SetServerUrl(c.url.substr(0, c.url.rfind('/')));
    Answer answer;
    router->Get(c.url.substr(c.url.rfind('/')), nullptr, Into(&answer), false, c.timeout, nullptr);
    ASSERT_TRUE(Wait(answer)) << c.url;
    EXPECT_EQ(answer.error, c.error) << c.url;
    EXPECT_EQ(answer.code, c.code) << c.url;
    EXPECT_EQ(answer.data, c.data) << c.url;
    EXPECT_EQ(log().Messages(engine::LogType::Error).size(), static_cast<size_t>(c.errorLines))
        << c.url;
  }
  // The /hold case is the last row, so its messages are still in the log after the loop.
  EXPECT_EQ(log().Count("Http Exception! status:Timeout,msg:"), 1);
}

TEST_F(HttpManagerLoopbackTest, SendsQueriesHeadersBodiesAndReadsGzipAndLargeBodies) {
  Answer ok;
  const std::map<std::string, std::string> queries = {{"who", "a b&c"}, {"n", "1"}};
  // The lower-case "get" must still reach the server's GET route, because the manager upper-cases
  // the method.
  auto req = manager.MainRouter()->BuildRequest("/ok", "get", &queries, std::nullopt, "", Into(&ok),
                                                false, 0, nullptr);
  req->SetHeader("X-Custom", "mine");
  // This header is on the restricted list, so the caller's value must be dropped with a warning
  // while X-Custom goes through.
  req->SetHeader("User-Agent", "mine");
  manager.MainRouter()->SendRequest(req);
  ASSERT_TRUE(Wait(ok));
  EXPECT_EQ(ok.error, HttpError::ERR_NO);
  EXPECT_EQ(ok.headers["X-Answer"], "yes");
  EXPECT_EQ(server.SeenTarget(), "/ok?n=1&who=a%20b%26c");
  const httplib::Headers seen = server.Seen();
  EXPECT_EQ(seen.find("X-Custom")->second, "mine");
  // The server may have received no User-Agent at all, so the lookup is checked before it is read.
  EXPECT_NE(seen.find("User-Agent") == seen.end() ? "" : seen.find("User-Agent")->second, "mine");
  EXPECT_EQ(log().Count(engine::LogType::Warning, "restricted header can not be set:User-Agent"),
            1);

  Answer echo;
  // The length is given because the body contains a zero byte, at which a plain literal would be
  // cut. The 28 expected bytes are 24 of content type, 1 bar and 3 of body.
  manager.MainRouter()->Post("/echo", std::string("\x01\x00\x02", 3), Into(&echo), false, 0,
                             nullptr);
  ASSERT_TRUE(Wait(echo));
  EXPECT_EQ(echo.data, std::string("application/octet-stream|\x01\x00\x02", 28));

  // With the flag set the server sends compressed bytes and the handler must see them unpacked;
  // without it the server must not be offered gzip and answers "plain".
  struct GzipCase {
    bool gzip;
    std::string body;
  } gzipCases[] = {{true, "hello poker, hello poker, hello poker"}, {false, "plain"}};
  for (const GzipCase& c : gzipCases) {
    Answer gz;
    manager.MainRouter()->Get("/gz", nullptr, Into(&gz), c.gzip, 0, nullptr);
    ASSERT_TRUE(Wait(gz));
    EXPECT_EQ(gz.data, c.body);
  }

  Answer big;
  manager.MainRouter()->Get("/big", nullptr, Into(&big), false, 0, nullptr);
  ASSERT_TRUE(Wait(big));
  EXPECT_EQ(big.data, std::string(0x100000, 'b'));

  // A cookie set by one answer goes with the manager's later requests, whichever worker sends.
  Answer cookie;
  manager.MainRouter()->Get("/cookie", nullptr, Into(&cookie), false, 0, nullptr);
  ASSERT_TRUE(Wait(cookie));
  // Two requests give the second worker a chance to send one of them. Only "table=7" is expected,
  // since attributes such as Path are not sent back.
  for (int i = 0; i < 2; ++i) {
    Answer again;
    manager.MainRouter()->Get("/ok", nullptr, Into(&again), false, 0, nullptr);
    ASSERT_TRUE(Wait(again));
    const httplib::Headers later = server.Seen();
    const auto it = later.find("Cookie");
    ASSERT_NE(it, later.end());
    EXPECT_EQ(it->second, "table=7");
  }
}

TEST_F(HttpManagerLoopbackTest, RoutersAreAdoptedReplacedAndRemoved) {
  auto first = manager.MainRouter();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Owner, &manager);
  auto extra = std::make_shared<HttpRouter>(nullptr, nullptr);
  extra->SetServerUrl(server.BaseUrl());
  manager.AddExtraRouter("cdn", extra);
  // The name is taken, so this second router must be ignored and the first one kept.
  manager.AddExtraRouter("cdn", std::make_shared<HttpRouter>(nullptr, nullptr));
  EXPECT_EQ(manager.ExtraRouter("cdn"), extra);
  EXPECT_EQ(extra->Owner, &manager);

  Answer answer;
  // Requests of an extra router go through the same queue and workers as those of the main one.
  extra->Get("/ok", nullptr, Into(&answer), false, 0, nullptr);
  ASSERT_TRUE(Wait(answer));
  EXPECT_EQ(answer.data, "fine");

  manager.RemoveExtraRouter("cdn");
  EXPECT_EQ(manager.ExtraRouter("cdn"), nullptr);
  EXPECT_EQ(extra->Owner, nullptr);
  // Replacing the main router must clear the old one's owner, which can be checked because first
  // still holds it.
  manager.SetMainRouter(std::make_shared<HttpRouter>(nullptr, nullptr));
  EXPECT_EQ(first->Owner, nullptr);
}

TEST_F(HttpManagerLoopbackTest, HttpsAnswersAreCheckedAgainstTheProfilesCaFile) {
  // A second server that speaks TLS with the test certificate; the fixture's own server stays on
  // plain HTTP.
  LoopbackServer tls(LoopbackServer::kTls);
  tls.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("fine", "text/plain");
  });
  tls.Start();
  // The facts are shared by the whole process, so they are saved here and put back after the loop.
  const engine::ApplicationFacts saved = engine::Application::facts();
  // The system store does not know the test certificate, so the first transfer fails before any
  // HTTP answer and gives ERR_NETWORK. Naming that certificate as the CA file makes the same
  // request succeed.
  struct Case {
    const char* what;
    nlohmann::json settings;
    HttpError error;
  } cases[] = {
      {"system store", nlohmann::json::object(), HttpError::ERR_NETWORK},
      {"test certificate",
       {{"Network", {{"CaFile", testing_support::kTestCertFile}}}},
       HttpError::ERR_NO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ApplicationFacts facts = saved;
    facts.settings = c.settings;
    engine::Application::Configure(facts);
    // The setting is read when a manager starts.
    HttpManager https(1, 0);
    https.Start();
    https.MainRouter()->SetServerUrl(tls.BaseUrl());
    Answer answer;
    https.MainRouter()->Get("/ok", nullptr, Into(&answer), false, 5000, nullptr);
    ASSERT_TRUE(StepUntil([&] {
      https.Update();
      return answer.done;
    }));
    EXPECT_EQ(answer.error, c.error);
    https.Release();
  }
  engine::Application::Configure(saved);
}

// Adds no manager of its own, because the test below creates one after checking the time-outs.
class HttpManagerNoThreadTest : public testing_support::EngineTest {};

TEST_F(HttpManagerNoThreadTest, PerformsRequestsInARoutineOnTheMainThread) {
  // Part seconds are cut off, so 2999 gives 2, and anything under a second, 0 included, gives 1.
  struct TimeoutCase {
    int ms, seconds;
  } timeouts[] = {{30000, 30}, {500, 1}, {0, 1}, {2999, 2}};
  for (const TimeoutCase& c : timeouts)
    EXPECT_EQ(HttpManager_NoThread::TimeoutSeconds(c.ms), c.seconds) << c.ms;

  HttpServer server;
  HttpManager_NoThread manager;
  manager.Start();
  manager.MainRouter()->SetServerUrl(server.BaseUrl());
  // Two results differ from the threaded manager: the 404 keeps its body, and a request with the
  // gzip flag gets the "plain" answer, because this client does not ask the server for gzip.
  struct Case {
    const char* uri;
    bool gzip;
    HttpError error;
    int code;
    HttpBytes data;
  } cases[] = {
      {"/ok", false, HttpError::ERR_NO, 200, "fine"},
      {"/missing", false, HttpError::ERR_HTTP, 404, "not here"},
      {"/gz", true, HttpError::ERR_NO, 200, "plain"},
  };
  for (const Case& c : cases) {
    log().Clear();
    Answer answer;
    manager.MainRouter()->Get(
        c.uri, nullptr,
        [&](HttpRequest&, HttpResponse& rsp) {
          answer.done = true;
          answer.error = rsp.ErrorCode;
          answer.code = rsp.HttpCode;
          answer.data = rsp.Data;
        },
        c.gzip, 0, nullptr);
    ASSERT_TRUE(StepUntil([&] {
      // Stepping the engine moves the routine forward, and Update then dispatches the response to
      // the handler.
      manager.Update();
      return answer.done;
    }));
    EXPECT_EQ(answer.error, c.error) << c.uri;
    EXPECT_EQ(answer.code, c.code) << c.uri;
    EXPECT_EQ(answer.data, c.data) << c.uri;
    // The message must appear once for the gzip case and not at all for the others; the log is
    // cleared before each.
    EXPECT_EQ(log().Count(engine::LogType::Error, "Gzip not support!"), c.gzip ? 1 : 0);
  }
  manager.Release();
}

}  // namespace
}  // namespace net
