#include "net/http_accessor_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log_manager.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"

namespace net {
namespace {

using namespace std::chrono_literals;

struct Seen {
  std::string method;
  std::string path;
  std::string contentType;
  std::string body;
};

class HttpAccessorManagerTest : public testing_support::EngineTest {
 protected:
  HttpAccessorManagerTest() {
    // The log manager writes its lines to the engine console, where the capture sees them.
    foundation::LogManager::ResetForTesting();
    foundation::LogManager::Instance();
    foundation::LogManager::s_browser = true;
    auto record = [this](const httplib::Request& req) {
      std::lock_guard lock(m_mutex);
      m_seen.push_back({req.method, req.path, req.get_header_value("Content-Type"), req.body});
    };
    auto echo = [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content(req.method + ":" + req.body, "text/plain");
    };
    m_server.routes().Get("/echo", echo);
    m_server.routes().Post("/echo", echo);
    // Fails (503) as often as m_failures says, then answers "ok".
    auto flaky = [this, record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      if (m_failures.fetch_sub(1) > 0) {
        res.status = 503;
        return;
      }
      res.set_content("ok", "text/plain");
    };
    m_server.routes().Get("/flaky", flaky);
    m_server.routes().Post("/flaky", flaky);
    // Answers once the test opens it.
    m_server.routes().Get("/held\\d?",
                          [this, record](const httplib::Request& req, httplib::Response& res) {
                            record(req);
                            std::unique_lock lock(m_mutex);
                            m_cv.wait_for(lock, 20s, [this] { return m_open; });
                            res.set_content("held", "text/plain");
                          });
    m_server.routes().Get("/slow", [record](const httplib::Request& req, httplib::Response& res) {
      record(req);
      std::this_thread::sleep_for(2500ms);
      res.set_content("late", "text/plain");
    });
    m_server.Start();
  }
  ~HttpAccessorManagerTest() override {
    Open();
    m_server.Stop();
    foundation::LogManager::s_browser = false;
  }

  void Open() {
    {
      std::lock_guard lock(m_mutex);
      m_open = true;
    }
    m_cv.notify_all();
  }
  std::vector<Seen> SeenRequests() {
    std::lock_guard lock(m_mutex);
    return m_seen;
  }
  HttpAccessorManager& manager() { return *HttpAccessorManager::instance(); }
  std::string Url(std::string_view path) { return m_server.Url(path); }

  // A callback that records every answer it gets.
  HttpAccessor::ResponseDelegate Into(std::vector<std::string>& answers) {
    return [&answers](const std::string& text) { answers.push_back(text); };
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_open = false;
  std::vector<Seen> m_seen;
  std::atomic<int> m_failures{0};
  testing_support::LoopbackServer m_server;
};

TEST_F(HttpAccessorManagerTest, SendsGetFormAndJsonRequests) {
  engine::WWWForm form;
  form.AddField("game", "7");
  struct Case {
    const char* name;
    bool json;
    std::string body;             // the JSON text (json) or unused
    const engine::WWWForm* form;  // GET form only
    Seen expected;
    std::string answer;
  };
  const Case cases[] = {
      {"plain GET", false, "", nullptr, {"GET", "/echo", "", ""}, "GET:"},
      {"form POST",
       false,
       "",
       &form,
       {"POST", "/echo", "application/x-www-form-urlencoded", "game=7"},
       "POST:game=7"},
      {"JSON without a body is a GET", true, "", nullptr, {"GET", "/echo", "", ""}, "GET:"},
      {"JSON POST",
       true,
       "{\"k\":1}",
       nullptr,
       {"POST", "/echo", "application/json", "{\"k\":1}"},
       "POST:{\"k\":1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> answers;
    const std::size_t before = SeenRequests().size();
    const bool started =
        c.json ? manager().StartRequestJson(Url("/echo"), Into(answers), 3000, false, c.body)
               : manager().StartRequestGet(Url("/echo"), Into(answers), 3000, false, c.form);
    ASSERT_TRUE(started);
    ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
    StepFrames(3);
    EXPECT_EQ(answers, std::vector<std::string>{c.answer});
    const auto seen = SeenRequests();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().method, c.expected.method);
    EXPECT_EQ(seen.back().contentType, c.expected.contentType);
    EXPECT_EQ(seen.back().body, c.expected.body);
  }
}

TEST_F(HttpAccessorManagerTest, AnAddressInFlightIsRefusedWhateverItsQuery) {
  std::vector<std::string> first;
  ASSERT_TRUE(manager().StartRequestGet(Url("/held?a=1"), Into(first), 3000, false, nullptr));
  std::vector<std::string> refused;
  EXPECT_FALSE(manager().StartRequestGet(Url("/held?a=2"), Into(refused), 3000, false, nullptr));
  EXPECT_EQ(log().Count(engine::LogType::Error, Url("/held?a=2") + "--is Loading!!!!!"), 1);
  EXPECT_FALSE(manager().StartRequestJson(Url("/held"), Into(refused), 3000, false, ""));
  EXPECT_EQ(log().Count("--is Loading!!!!!"), 1);
  // Another path is not held up.
  std::vector<std::string> other;
  EXPECT_TRUE(manager().StartRequestGet(Url("/echo"), Into(other), 3000, false, nullptr));

  Open();
  ASSERT_TRUE(StepUntil([&] { return !first.empty() && !other.empty(); }));
  StepFrames(5);
  EXPECT_EQ(first, std::vector<std::string>{"held"});
  EXPECT_TRUE(refused.empty());
  // Once answered, the address can be asked again.
  std::vector<std::string> again;
  EXPECT_TRUE(manager().StartRequestGet(Url("/held?a=3"), Into(again), 3000, false, nullptr));
  ASSERT_TRUE(StepUntil([&] { return !again.empty(); }));
}

TEST_F(HttpAccessorManagerTest, IsLoadingComparesTheUrlCutAtItsQuestionMark) {
  struct Case {
    const char* loading;
    const char* asked;
    bool expected;
  };
  const Case cases[] = {
      {"/a/b?x=1", "/a/b?y=2", true},
      {"/a/b?x=1", "/a/c?x=1", false},
      // A url that starts with the question mark is compared whole.
      {"/a?x=1", "?x=1", true},
      {"/a?x=1", "?x=2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.loading) + " / " + c.asked);
    auto* go = engine::GameObject::Create("probe");
    auto* accessor = go->AddComponent<HttpAccessor>();
    EXPECT_FALSE(accessor->IsLoading(c.loading));
    EXPECT_TRUE(accessor->IsLoading(""));
    ASSERT_TRUE(accessor->StartRequestGet(Url(c.loading), nullptr, 3000, false, nullptr));
    EXPECT_EQ(accessor->IsLoading(*c.asked == '?' ? std::string(c.asked) : Url(c.asked)),
              c.expected);
    engine::Object::DestroyImmediate(go);
  }
}

TEST_F(HttpAccessorManagerTest, RetriesOnceWhenAsked) {
  struct Case {
    const char* name;
    bool json;
    bool retryOnce;
    int failures;
    std::vector<std::string> answers;
    int requests;
  };
  const Case cases[] = {
      {"no retry", false, false, 1, {"[error] HTTP/1.1 503 Service Unavailable"}, 1},
      {"retry succeeds", false, true, 1, {"ok"}, 2},
      {"retry fails too", false, true, 2, {"[error] HTTP/1.1 503 Service Unavailable"}, 2},
      {"JSON POST retried as itself",
       true,
       true,
       2,
       {"[error] HTTP/1.1 503 Service Unavailable"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_failures = c.failures;
    std::vector<std::string> answers;
    const std::size_t before = SeenRequests().size();
    const bool started = c.json ? manager().StartRequestJson(Url("/flaky"), Into(answers), 3000,
                                                             c.retryOnce, "{\"r\":1}")
                                : manager().StartRequestGet(Url("/flaky"), Into(answers), 3000,
                                                            c.retryOnce, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
    StepFrames(5);
    EXPECT_EQ(answers, c.answers);
    const auto seen = SeenRequests();
    ASSERT_EQ(seen.size() - before, static_cast<std::size_t>(c.requests));
    for (std::size_t i = before; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].method, c.json ? "POST" : "GET");
      if (c.json) {
        EXPECT_EQ(seen[i].contentType, "application/json");
        EXPECT_EQ(seen[i].body, "{\"r\":1}");
      }
    }
    // Every failed attempt leaves its console line.
    EXPECT_EQ(log().Count(engine::LogType::Warning, "503 Service Unavailable -- " + Url("/flaky")),
              std::min(c.failures, c.requests));
    log().Clear();
  }
}

TEST_F(HttpAccessorManagerTest, ATimeOutAnswersTheClientsErrorText) {
  std::vector<std::string> answers;
  // 1999 ms gives a 1-second request time-out; the server answers after 2.5 seconds.
  ASSERT_TRUE(manager().StartRequestGet(Url("/slow"), Into(answers), 1999, false, nullptr));
  ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }, 20));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].rfind("[error] ", 0), 0u) << answers[0];
  EXPECT_NE(answers[0].find("timed out"), std::string::npos) << answers[0];
}

TEST_F(HttpAccessorManagerTest, FinishedAccessorsGoBackToThePoolOnePerFrame) {
  std::vector<std::string> answers;
  for (const char* path : {"/held", "/held2", "/held3"})
    ASSERT_TRUE(manager().StartRequestGet(Url(path), Into(answers), 3000, false, nullptr));
  Open();
  // No frame runs until all three completions wait in the engine's queue: one frame reports all.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (engine().tasks()->pendingCount() < 3 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(2ms);
  ASSERT_EQ(engine().tasks()->pendingCount(), 3u);
  Step();
  ASSERT_EQ(answers.size(), 3u);
  std::size_t left = manager().LoadingCount();
  EXPECT_GE(left, 2u);
  while (left > 0) {
    Step();
    EXPECT_EQ(manager().LoadingCount(), left - 1);
    left = manager().LoadingCount();
  }
  // Returned accessors are handed out again, with nothing of their earlier request.
  std::vector<std::string> next;
  ASSERT_TRUE(manager().StartRequestGet(Url("/echo?4"), Into(next), 3000, false, nullptr));
  ASSERT_TRUE(StepUntil([&] { return !next.empty(); }));
  EXPECT_EQ(next, std::vector<std::string>{"GET:"});
}

// Between requests the manager has nothing to do for many frames; each request after such a
// pause, of either kind, is still answered and its accessor still goes back to the pool and is
// handed out again.
TEST_F(HttpAccessorManagerTest, RequestsAfterQuietFramesAreAnsweredAndTheirAccessorsReturn) {
  struct Case {
    const char* name;
    bool json;
    const char* expected;
  };
  const Case cases[] = {
      {"get", false, "GET:"}, {"json", true, "POST:{}"}, {"get again", false, "GET:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepFrames(20);
    ASSERT_EQ(manager().LoadingCount(), 0u);
    const int freeBefore = manager().pool() ? manager().pool()->FreeCount() : 0;
    std::vector<std::string> answers;
    ASSERT_TRUE(c.json
                    ? manager().StartRequestJson(Url("/echo"), Into(answers), 3000, false, "{}")
                    : manager().StartRequestGet(Url("/echo"), Into(answers), 3000, false, nullptr));
    ASSERT_TRUE(StepUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<std::string>{c.expected});
    ASSERT_TRUE(StepUntil([&] { return manager().LoadingCount() == 0; }));
    StepFrames(2);
    // The one accessor is free again: the first request made it, the later ones reuse it.
    EXPECT_EQ(manager().pool()->FreeCount(), freeBefore == 0 ? 1 : freeBefore);
    EXPECT_EQ(manager().pool()->PendingCount(), 0);
  }
}

TEST_F(HttpAccessorManagerTest, TheCallbackRunsOnceEvenWhenItStartsAnotherRequest) {
  std::vector<std::string> answers;
  std::vector<std::string> inner;
  std::optional<bool> sameAgain;
  std::optional<bool> otherStarted;
  auto callback = [&](const std::string& text) {
    answers.push_back(text);
    sameAgain = manager().StartRequestGet(Url("/echo"), Into(inner), 3000, false, nullptr);
    otherStarted = manager().StartRequestGet(Url("/echo2"), Into(inner), 3000, false, nullptr);
  };
  // "/echo2" is not served: its answer is a 404.
  ASSERT_TRUE(manager().StartRequestGet(Url("/echo"), callback, 3000, false, nullptr));
  ASSERT_TRUE(StepUntil([&] { return !answers.empty() && !inner.empty(); }));
  StepFrames(10);
  EXPECT_EQ(answers, std::vector<std::string>{"GET:"});
  // The finishing accessor still counts as loading while its callback runs.
  EXPECT_EQ(sameAgain, false);
  EXPECT_EQ(otherStarted, true);
  EXPECT_EQ(inner, std::vector<std::string>{"[error] HTTP/1.1 404 Not Found"});
}

TEST_F(HttpAccessorManagerTest, AnEmptyUrlIsRefusedAndItsAccessorReturns) {
  EXPECT_FALSE(manager().StartRequestGet("", nullptr, 3000, false, nullptr));
  EXPECT_EQ(manager().LoadingCount(), 1u);
  Step();
  EXPECT_EQ(manager().LoadingCount(), 0u);
  EXPECT_EQ(HttpAccessorManager::instance()->gameObject()->name(), "HttpManager");
}

TEST(HttpAccessorTest, CheckTimeQuery) {
  EXPECT_EQ(HttpAccessor::AppendCheckTimeQuery(""), "");
  const std::string plain = HttpAccessor::AppendCheckTimeQuery("http://h/a");
  const std::string query = HttpAccessor::AppendCheckTimeQuery("http://h/a?x=1");
  ASSERT_EQ(plain.rfind("http://h/a?check_t3=", 0), 0u);
  ASSERT_EQ(query.rfind("http://h/a?x=1&check_t3=", 0), 0u);
  const std::string stamp = plain.substr(plain.find('=') + 1);
  EXPECT_EQ(stamp.size(), 18u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
}  // namespace net
