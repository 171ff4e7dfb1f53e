// The client and its connection against a loopback server that speaks the frame format on its
// own: it parses headers by hand and reads and writes payloads with msgpack-cxx, so nothing of the
// client's codec is shared with it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <msgpack.hpp>
#include <mutex>
#include <thread>
#include <vector>

#include "rpc/async_answer.h"
#include "rpc/client_engine.h"
#include "rpc/tcp_client.h"
#include "testing/closed_port.h"
#include "testing/full_listener.h"
#include "testing/tcp_listener.h"

namespace rpc {
namespace {

using namespace std::chrono_literals;
constexpr auto kBound = 10s;  // generous: loopback I/O only

// ---- the loopback server ----

struct Frame {
  std::uint8_t mtype = 0;
  std::uint8_t ss = 0;
  std::uint32_t seq = 0;
  std::string method;
  std::string payload;  // the MessagePack bytes
};

std::string Le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

std::string AnswerFrame(std::uint32_t seq, bool error, const std::string& payload) {
  return std::string("KIRN\x01\x80\x02", 7) + static_cast<char>(error ? 1 : 0) +
         Le32(static_cast<std::uint32_t>(payload.size())) + Le32(seq) + payload;
}

std::string QuestFrame(bool twoWay, std::uint32_t seq, const std::string& method,
                       const std::string& payload) {
  std::string f = std::string("KIRN\x01\x80", 6) + static_cast<char>(twoWay ? 1 : 0) +
                  static_cast<char>(method.size()) +
                  Le32(static_cast<std::uint32_t>(payload.size()));
  if (twoWay) f += Le32(seq);
  return f + method + payload;
}

// {"code": code, "ex": text} written by the reference encoder.
std::string ErrorPayload(int code, const std::string& text) {
  msgpack::sbuffer buf;
  msgpack::packer<msgpack::sbuffer> pk(buf);
  pk.pack_map(2);
  pk.pack(std::string("code")), pk.pack(code);
  pk.pack(std::string("ex")), pk.pack(text);
  return std::string(buf.data(), buf.size());
}

std::string EmptyMap() { return std::string("\x80", 1); }

class RpcServer {
 public:
  // `receiveBuffer` > 0: the accepted connection's receive buffer size, so that a client's sends
  // fill up and stop half-way.
  explicit RpcServer(int receiveBuffer = 0) : m_listener({.receiveBuffer = receiveBuffer}) {
    m_thread = std::thread([this] { Serve(); });
  }
  ~RpcServer() {
    m_listener.Shutdown();
    CloseClient();
    if (m_thread.joinable()) m_thread.join();
  }

  int port() const { return m_listener.port(); }

  // Waits until `n` frames came in and returns them.
  std::vector<Frame> WaitFrames(std::size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, kBound, [&] { return m_frames.size() >= n; });
    return m_frames;
  }
  bool WaitAccepted() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, kBound, [&] { return m_client >= 0; });
  }
  void Send(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_client >= 0) (void)!::send(m_client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  void CloseClient() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_client >= 0) ::shutdown(m_client, SHUT_RDWR);
  }

 private:
  bool ReadAll(int fd, char* p, std::size_t n) {
    while (n > 0) {
      const ssize_t r = ::recv(fd, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }

  void Serve() {
    const int fd = m_listener.Accept();
    if (fd < 0) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_client = fd;
      m_cv.notify_all();
    }
    while (true) {
      char h[12];
      if (!ReadAll(fd, h, 12)) break;
      Frame f;
      f.mtype = static_cast<std::uint8_t>(h[6]);
      f.ss = static_cast<std::uint8_t>(h[7]);
      std::uint32_t length = 0;
      std::memcpy(&length, h + 8, 4);
      const std::size_t body = length + (f.mtype == 2 ? 4 : f.ss + (f.mtype == 1 ? 4 : 0));
      std::string b(body, '\0');
      if (!ReadAll(fd, b.data(), body)) break;
      std::size_t at = 0;
      if (f.mtype != 0) {
        std::memcpy(&f.seq, b.data(), 4);
        at = 4;
      }
      if (f.mtype != 2) {
        f.method = b.substr(at, f.ss);
        at += f.ss;
      }
      f.payload = b.substr(at);
      React(fd, f);
      std::lock_guard<std::mutex> lock(m_mutex);
      m_frames.push_back(f);
      m_cv.notify_all();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener.Close(fd);
    m_client = -1;
  }

  void React(int fd, const Frame& f) {
    std::string out;
    if (f.mtype == 1 && f.method == "echo") out = AnswerFrame(f.seq, false, f.payload);
    if (f.mtype == 1 && f.method == "fail")
      out = AnswerFrame(f.seq, true, ErrorPayload(20004, "no"));
    if (f.method == "bye") ::shutdown(fd, SHUT_RDWR);
    if (!out.empty()) (void)!::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
  }

  testing_support::TcpListener m_listener;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<Frame> m_frames;
  int m_client = -1;
};

// ---- recording callbacks ----

class Recorder : public ErrorRecorder {
 public:
  void RecordError(const std::exception& e) override { Add(e.what()); }
  void RecordError(std::string_view message) override { Add(std::string(message)); }
  void RecordError(std::string_view message, const std::exception& e) override {
    Add(std::string(message) + " | " + e.what());
  }
  bool WaitFor(const std::string& line) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, kBound, [&] {
      for (const auto& l : m_lines) {
        if (l == line) return true;
      }
      return false;
    });
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }

 private:
  void Add(std::string line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
    m_cv.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::string> m_lines;
};

// Collects the outcomes of callbacks: (code, answer).
class Outcomes {
 public:
  AnswerDelegate Delegate() {
    return [this](std::shared_ptr<Answer> a, std::int32_t code) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_got.emplace_back(code, std::move(a));
      m_cv.notify_all();
    };
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_got.size();
  }
  std::vector<std::pair<std::int32_t, std::shared_ptr<Answer>>> Wait(std::size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, kBound, [&] { return m_got.size() >= n; });
    return m_got;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::pair<std::int32_t, std::shared_ptr<Answer>>> m_got;
};

class RpcClientTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(Config{}); }
  void TearDown() override {
    m_client.reset();
    ClientEngine::ResetForTesting();
  }
  void Start(Config config) {
    ClientEngine::ResetForTesting();
    config.errorRecorder = m_recorder;
    ASSERT_TRUE(ClientEngine::Init(&config).ok());
    m_client = TCPClient::Create("127.0.0.1", m_server.port());
  }
  std::shared_ptr<Quest> Q(const char* method, bool oneWay = false) {
    auto q = std::make_shared<Quest>(method, oneWay);
    (void)q->Param("n", 7);
    return q;
  }

  RpcServer m_server;
  std::shared_ptr<Recorder> m_recorder = std::make_shared<Recorder>();
  std::shared_ptr<TCPClient> m_client;
};

TEST_F(RpcClientTest, AnswersComeBackThroughEveryKindOfSend) {
  ASSERT_TRUE(m_client->SyncConnect());
  EXPECT_TRUE(m_client->IsConnected());

  auto blocking = m_client->SendQuest(Q("echo"));
  ASSERT_TRUE(blocking);
  EXPECT_FALSE(blocking->IsException());
  EXPECT_EQ(blocking->Get<std::int32_t>("n", 0).value_or(0), 7);

  Outcomes outcomes;
  ASSERT_TRUE(m_client->SendQuest(Q("echo"), outcomes.Delegate()));
  ASSERT_TRUE(m_client->SendQuest(Q("fail"), outcomes.Delegate()));
  const auto got = outcomes.Wait(2);
  ASSERT_EQ(got.size(), 2u);
  for (const auto& [code, answer] : got) {
    ASSERT_TRUE(answer);
    if (answer->IsException()) {
      EXPECT_EQ(code, 20004);
      EXPECT_EQ(answer->Ex(), "no");
    } else {
      EXPECT_EQ(code, 0);
    }
  }

  // A one-way quest goes out without a sequence number and leaves nothing waiting.
  EXPECT_EQ(m_client->SendQuest(Q("note", true)), nullptr);
  ASSERT_TRUE(m_client->SendQuest(Q("note", true), outcomes.Delegate()));
  const auto frames = m_server.WaitFrames(5);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[3].mtype, 0);
  EXPECT_EQ(frames[3].method, "note");
  EXPECT_EQ(frames[3].payload, "\x81\xa1n\x07");
  EXPECT_EQ(m_client->CurrentConnection()->WaitingCallbackCount(), 0u);
  m_client->CurrentConnection()->CleanTimeoutedCallbacks(ClientEngine::GetCurrentSeconds() + 1000);
  EXPECT_EQ(outcomes.Count(), 2u);  // nothing was waiting: no time-out for the one-way callback
}

// A burst far beyond the socket buffers: queued frames go out gathered and in pieces (the sends
// stop half-way through frames), and the answers come back many to a read, one of them larger
// than a read holds. Every answer meets its own quest, and the frames reach the server in order.
TEST_F(RpcClientTest, ABurstBeyondTheSocketBuffersIsAnsweredQuestByQuest) {
  RpcServer slow(4096);
  auto client = TCPClient::Create("127.0.0.1", slow.port());
  ASSERT_TRUE(client->SyncConnect());
  constexpr int kQuests = 600;
  constexpr int kLarge = 300;
  const auto padOf = [](int n) {
    return std::string(n == kLarge ? 100 * 1024 : 8 * 1024 + n, static_cast<char>('a' + n % 26));
  };
  Outcomes outcomes;
  for (int n = 0; n < kQuests; ++n) {
    auto q = std::make_shared<Quest>("echo");
    (void)q->Param("n", n);
    (void)q->Param("pad", padOf(n));
    ASSERT_TRUE(client->SendQuest(q, outcomes.Delegate()));
  }
  const auto got = outcomes.Wait(kQuests);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kQuests));
  std::vector<int> answered(kQuests, 0);
  for (const auto& [code, answer] : got) {
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(answer);
    const int n = answer->Get<std::int32_t>("n", -1).value_or(-1);
    ASSERT_TRUE(n >= 0 && n < kQuests) << n;
    ++answered[n];
    EXPECT_EQ(answer->Get<std::string>("pad", "").value_or(""), padOf(n)) << n;
  }
  EXPECT_EQ(std::count(answered.begin(), answered.end(), 1), kQuests);

  const auto frames = slow.WaitFrames(kQuests);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(kQuests));
  for (int n = 0; n < kQuests; ++n) {
    const auto& p = frames[n].payload;
    const msgpack::object_handle oh = msgpack::unpack(p.data(), p.size());
    using Fields = std::map<std::string, msgpack::object>;
    EXPECT_EQ(oh.get().as<Fields>().at("n").as<int>(), n);
  }
  EXPECT_EQ(client->CurrentConnection()->WaitingCallbackCount(), 0u);
  client->Close();
}

TEST_F(RpcClientTest, QuestSentWhileConnectingGoesOutAfterTheConnect) {
  Outcomes outcomes;
  m_client->AsyncConnect();
  ASSERT_TRUE(m_client->SendQuest(Q("echo"), outcomes.Delegate()));
  const auto got = outcomes.Wait(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 0);
  EXPECT_EQ(m_server.WaitFrames(1)[0].method, "echo");
}

// A connect that gets no answer is not a connect: it stays pending until the client's connect
// time-out, then ends as failed and fails the quests sent meanwhile with 20012.
TEST_F(RpcClientTest, UnansweredConnectsFailAtTheirDeadline) {
  testing_support::FullListener listener;
  ASSERT_TRUE(listener.full());
  constexpr int kClients = 32;
  struct Attempt {
    std::shared_ptr<TCPClient> client;
    ManualResetEvent ended;
    std::atomic<int> events{0};
    std::atomic<bool> connected{false};
    Outcomes quest;
  };
  std::vector<std::unique_ptr<Attempt>> attempts;
  for (int i = 0; i < kClients; ++i) {
    auto a = std::make_unique<Attempt>();
    a->client = TCPClient::Create("127.0.0.1", listener.port());
    a->client->SetConnectTimeout(1);
    Attempt* raw = a.get();
    a->client->SetConnectionConnectedDelegate([raw](std::int64_t, const std::string&, bool c) {
      raw->connected = c;
      ++raw->events;
      raw->ended.Set();
    });
    a->client->AsyncConnect();
    ASSERT_TRUE(a->client->SendQuest(Q("echo"), a->quest.Delegate()));
    attempts.push_back(std::move(a));
  }
  for (const auto& a : attempts) {
    // Still waiting: no connect has been reported by now.
    EXPECT_NE(a->client->Status(), ClientStatus::Connected);
  }
  for (int i = 0; i < kClients; ++i) {
    Attempt& a = *attempts[i];
    ASSERT_TRUE(a.ended.WaitFor(kBound)) << i;
    EXPECT_FALSE(a.connected.load()) << i;
    EXPECT_EQ(a.events.load(), 1) << i;
    EXPECT_FALSE(a.client->IsConnected()) << i;
    const auto got = a.quest.Wait(1);
    ASSERT_EQ(got.size(), 1u) << i;
    EXPECT_EQ(got[0].first, 20012) << i;
    EXPECT_EQ(got[0].second, nullptr) << i;
  }

  auto sync = TCPClient::Create("127.0.0.1", listener.port());
  sync->SetConnectTimeout(1);
  EXPECT_FALSE(sync->SyncConnect());
  EXPECT_FALSE(sync->IsConnected());
}

TEST_F(RpcClientTest, ExpiredQuestGetsTimeoutAndItsLateAnswerIsDropped) {
  ASSERT_TRUE(m_client->SyncConnect());
  Outcomes outcomes;
  ASSERT_TRUE(m_client->SendQuest(Q("silent"), outcomes.Delegate(), 5));
  const auto frames = m_server.WaitFrames(1);
  ASSERT_EQ(frames.size(), 1u);
  auto conn = m_client->CurrentConnection();
  conn->CleanTimeoutedCallbacks(ClientEngine::GetCurrentSeconds() + 3);  // not yet due
  EXPECT_EQ(conn->WaitingCallbackCount(), 1u);
  conn->CleanTimeoutedCallbacks(ClientEngine::GetCurrentSeconds() + 6);
  auto got = outcomes.Wait(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 20003);
  EXPECT_EQ(got[0].second, nullptr);

  // The late answer, and one nobody asked for, change nothing; the connection stays up.
  m_server.Send(AnswerFrame(frames[0].seq, false, EmptyMap()) +
                AnswerFrame(12345, false, EmptyMap()));
  auto echo = m_client->SendQuest(Q("echo"));
  ASSERT_TRUE(echo);
  EXPECT_FALSE(echo->IsException());
  EXPECT_EQ(conn->WaitingCallbackCount(), 0u);
  EXPECT_EQ(outcomes.Count(), 1u);
  EXPECT_TRUE(m_client->IsConnected());
}

TEST_F(RpcClientTest, RoutineThreadTimesOutABlockingSend) {
  ASSERT_TRUE(m_client->SyncConnect());
  auto a = m_client->SendQuest(Q("silent"), 1);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->IsException());
  EXPECT_EQ(a->ErrorCode(), 20003);
}

TEST_F(RpcClientTest, PeerCloseFailsWaitingQuestsOnce) {
  std::atomic<int> closes{0};
  std::atomic<bool> byError{true};
  ManualResetEvent closed;
  m_client->SetConnectionCloseDelegate([&](std::int64_t, const std::string&, bool e) {
    byError = e;
    ++closes;
    closed.Set();
  });
  ASSERT_TRUE(m_client->SyncConnect());
  Outcomes outcomes;
  ASSERT_TRUE(m_client->SendQuest(Q("silent"), outcomes.Delegate()));
  ASSERT_TRUE(m_client->SendQuest(Q("bye"), outcomes.Delegate()));
  const auto got = outcomes.Wait(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].first, 20002);
  EXPECT_EQ(got[1].first, 20002);
  EXPECT_TRUE(closed.WaitFor(kBound));
  EXPECT_EQ(closes.load(), 1);
  EXPECT_FALSE(byError.load());
  EXPECT_FALSE(m_client->IsConnected());

  // Now closed: a send has no connection.
  auto a = m_client->SendQuest(Q("echo"));
  EXPECT_EQ(a->ErrorCode(), 20012);
}

TEST_F(RpcClientTest, BadMagicClosesWithTheReceiversText) {
  std::atomic<int> closes{0};
  std::atomic<bool> byError{false};
  ManualResetEvent closed;
  m_client->SetConnectionCloseDelegate([&](std::int64_t, const std::string&, bool e) {
    byError = e;
    ++closes;
    closed.Set();
  });
  ASSERT_TRUE(m_client->SyncConnect());
  ASSERT_TRUE(m_server.WaitAccepted());
  m_server.Send(std::string("KIRX\x01\x80\x02\x00\x01\x00\x00\x00", 12));
  const std::string line = "Processing received data from " + m_client->Endpoint() +
                           " error: Package is not KIRN package, magic code mismatched.. "
                           "Connection will be closed.";
  EXPECT_TRUE(m_recorder->WaitFor(line));
  EXPECT_TRUE(closed.WaitFor(kBound));
  EXPECT_EQ(closes.load(), 1);
  EXPECT_TRUE(byError.load());
}

class Handlers : public IQuestProcessor {
 public:
  QuestProcessDelegate GetQuestProcessDelegate(const std::string& method) override {
    if (method == "now") {
      return [](std::int64_t, const std::string&, std::shared_ptr<Quest> q) {
        auto a = std::make_shared<Answer>(*q);
        (void)a->Param("ok", true);
        return a;
      };
    }
    if (method == "later") {
      return [this](std::int64_t, const std::string&, std::shared_ptr<Quest>) {
        std::lock_guard<std::mutex> lock(mutex);
        deferred = AsyncAnswer::Create();
        deferredReady.Set();
        return std::shared_ptr<Answer>();
      };
    }
    if (method == "drop") {
      return [](std::int64_t, const std::string&, std::shared_ptr<Quest>) {
        auto handle = AsyncAnswer::Create();  // released without an answer
        return std::shared_ptr<Answer>();
      };
    }
    return {};
  }
  std::mutex mutex;
  std::unique_ptr<AsyncAnswer> deferred;
  ManualResetEvent deferredReady;
};

TEST_F(RpcClientTest, ServerQuestsAreAnsweredByTheirHandlers) {
  auto handlers = std::make_shared<Handlers>();
  m_client->SetQuestProcessor(handlers);
  ASSERT_TRUE(m_client->SyncConnect());
  ASSERT_TRUE(m_server.WaitAccepted());
  m_server.Send(QuestFrame(true, 1, "now", EmptyMap()) + QuestFrame(true, 2, "nope", EmptyMap()) +
                QuestFrame(false, 0, "nope", EmptyMap()) + QuestFrame(true, 3, "drop", EmptyMap()) +
                QuestFrame(true, 4, "later", EmptyMap()));
  auto frames = m_server.WaitFrames(3);
  ASSERT_EQ(frames.size(), 3u);  // "later" is not answered yet; the one-way quest never
  std::map<std::uint32_t, Frame> bySeq;
  for (const auto& f : frames) bySeq[f.seq] = f;
  ASSERT_EQ(bySeq.count(1), 1u);
  const auto& okPayload = bySeq[1].payload;
  const auto ok =
      msgpack::unpack(okPayload.data(), okPayload.size()).get().as<std::map<std::string, bool>>();
  EXPECT_TRUE(ok.at("ok"));
  const auto error = [&](std::uint32_t seq) {
    const auto& p = bySeq.at(seq).payload;
    const msgpack::object_handle oh = msgpack::unpack(p.data(), p.size());
    const auto m = oh.get().as<std::map<std::string, msgpack::object>>();
    return std::make_pair(m.at("code").as<int>(), m.at("ex").as<std::string>());
  };
  EXPECT_EQ(error(2),
            std::make_pair(20004, std::string("This method is not supported by client.")));
  EXPECT_EQ(error(3), std::make_pair(20001, std::string("No answer created by logic.")));

  ASSERT_TRUE(handlers->deferredReady.WaitFor(kBound));
  std::unique_ptr<AsyncAnswer> handle;
  {
    std::lock_guard<std::mutex> lock(handlers->mutex);
    handle = std::move(handlers->deferred);
  }
  ASSERT_TRUE(handle);
  Answer later(4);
  (void)later.Param("late", 1);
  EXPECT_TRUE(handle->SendAnswer(later));
  EXPECT_FALSE(handle->SendAnswer(later));
  frames = m_server.WaitFrames(4);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[3].seq, 4u);
  EXPECT_EQ(frames[3].payload, "\x81\xa4late\x01");
}

TEST_F(RpcClientTest, WithoutAConnectionNothingIsSent) {
  Outcomes outcomes;
  EXPECT_FALSE(m_client->SendQuest(Q("echo"), outcomes.Delegate()));
  auto a = m_client->SendQuest(Q("echo"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->ErrorCode(), 20012);

  auto refused = TCPClient::Create("127.0.0.1", testing_support::ClosedPort());
  EXPECT_FALSE(refused->SyncConnect());
  EXPECT_FALSE(refused->IsConnected());

  // Too long a method name never reaches the wire: its callback hears 10001.
  ASSERT_TRUE(m_client->SyncConnect());
  ASSERT_TRUE(
      m_client->SendQuest(std::make_shared<Quest>(std::string(256, 'm')), outcomes.Delegate()));
  ASSERT_TRUE(m_client->SendQuest(std::shared_ptr<Quest>(), outcomes.Delegate()));
  const auto got = outcomes.Wait(2);
  ASSERT_EQ(got.size(), 2u);
  std::set<std::int32_t> codes{got[0].first, got[1].first};
  EXPECT_EQ(codes, (std::set<std::int32_t>{10001, 20009}));
}

TEST_F(RpcClientTest, ForbiddenRegistrationRefusesTheConnect) {
  std::atomic<int> events{0};
  std::atomic<bool> connected{true};
  m_client->SetConnectionConnectedDelegate([&](std::int64_t id, const std::string&, bool c) {
    connected = c;
    ++events;
  });
  ClientEngine::ChangeForbiddenRegisterConnection(true);
  EXPECT_FALSE(m_client->SyncConnect());
  EXPECT_EQ(events.load(), 1);
  EXPECT_FALSE(connected.load());
  EXPECT_EQ(m_client->Status(), ClientStatus::Closed);
  ClientEngine::ChangeForbiddenRegisterConnection(false);
  EXPECT_TRUE(m_client->SyncConnect());
}

TEST(TCPClientEndpointTest, SplitsHostAndPortAtTheLastColon) {
  struct Case {
    const char* endpoint;
    bool ok;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"server:8011", true, "server", 8011},
      {"::1:9000", true, "::1", 9000},
      {"server", false, "", 0},
      {"server:http", false, "", 0},
  };
  for (const auto& c : cases) {
    auto client = TCPClient::Create(c.endpoint);
    ASSERT_EQ(client.ok(), c.ok) << c.endpoint;
    if (c.ok) {
      EXPECT_EQ((*client)->Host(), c.host);
      EXPECT_EQ((*client)->Port(), c.port);
    } else {
      EXPECT_EQ(client.message(), std::string("Invalid endpoint: ") + c.endpoint);
    }
  }
  ClientEngine::ResetForTesting();
}

// A pool that refuses work must not leave a connection hanging open, nor a blocking send waiting
// for good.
TEST_F(RpcClientTest, RefusedPoolWorkClosesTheConnectionAndEndsBlockingSends) {
  Config config;
  config.taskThreadPoolConfig.initThreadCount = 1;
  config.taskThreadPoolConfig.perfectThreadCount = 1;
  config.taskThreadPoolConfig.maxThreadCount = 1;
  config.taskThreadPoolConfig.maxQueueLengthLimitation = 1;
  Start(config);
  ManualResetEvent closed;
  m_client->SetConnectionCloseDelegate(
      [&closed](std::int64_t, const std::string&, bool) { closed.Set(); });
  ASSERT_TRUE(m_client->SyncConnect());
  ASSERT_TRUE(m_server.WaitAccepted());

  // The one worker waits on the gate until the test ends, however it ends.
  auto gate = std::make_shared<ManualResetEvent>();
  auto started = std::make_shared<ManualResetEvent>();
  struct Open {
    std::shared_ptr<ManualResetEvent> gate;
    ~Open() { gate->Set(); }
  } open{gate};
  ASSERT_TRUE(ClientEngine::RunTask([gate, started] {
    started->Set();
    gate->Wait();
  }));
  ASSERT_TRUE(started->WaitFor(kBound));
  ASSERT_TRUE(ClientEngine::RunTask([] {}));  // the queue is full now
  EXPECT_FALSE(ClientEngine::RunTask([] {}));

  // Its time-out cannot be delivered through the pool: the wait ends by itself.
  auto a = m_client->SendQuest(Q("silent"), 1);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->ErrorCode(), 20003);

  // Many small frames at once: the receive chain hands over to the pool, which refuses.
  std::string burst;
  for (int i = 0; i < 20; ++i) burst += AnswerFrame(777 + i, false, EmptyMap());
  m_server.Send(burst);
  EXPECT_TRUE(m_recorder->WaitFor("Receive data from " + m_client->Endpoint() +
                                  " exception. The task pool refused the work."));
  EXPECT_TRUE(closed.WaitFor(kBound));
  EXPECT_FALSE(m_client->IsConnected());
}

}  // namespace
}  // namespace rpc
