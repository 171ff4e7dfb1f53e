#include "net/game_socket_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_code.h"
#include "net/socket_tcp.h"
#include "testing/closed_port.h"
#include "testing/game_server_fixture.h"
#include "testing/log_capture.h"

namespace net {
namespace {

using testing_support::Bytes;
using testing_support::GameServerFixture;
using Clock = std::chrono::steady_clock;

constexpr int kConnected = -3;
constexpr int kConnectFail = MessageId::MSG_NetConnectFail_Notice;
constexpr int kDisconnected = MessageId::MSG_NetDisconnected_Notice;

// A client that records every frame it is handed, as the fixture's own reader decodes it.
class RecordingClient : public GameSocketClient {
 public:
  explicit RecordingClient(std::optional<int> connectedId = kConnected,
                           std::unique_ptr<ISocketBase> socket = std::make_unique<SocketTCP>())
      : GameSocketClient(connectedId, std::move(socket)) {}
  ~RecordingClient() override { DestroyThread(); }

  int OnNewMessage(BitMemStream& msgin) override {
    const auto& buf = msgin.Buffer();
    frames.push_back(
        testing_support::DecodeEnvelope({buf.data() + MemStream::kHeaderSize, msgin.LengthR()}));
    return 0;
  }

  // Ids of the frames handed over so far.
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& f : frames) ids.push_back(f.id);
    return ids;
  }
  int CountOf(int id) const {
    int n = 0;
    for (const auto& f : frames) n += f.id == id ? 1 : 0;
    return n;
  }

  std::vector<testing_support::ServerFrame> frames;
};

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A request as the connection builds it: the envelope after the stream's length slot.
std::unique_ptr<BitMemStream> Request(GameSocketClient& client, int id, const Bytes& payload) {
  auto stream = client.GetIdleSendMsg();
  Bytes body = testing_support::EncodeEnvelope(id, payload);
  EXPECT_TRUE(stream->SerialBuffer(body, 0, static_cast<std::uint32_t>(body.size())).ok());
  return stream;
}

using testing_support::DrainUntil;

class GameSocketClientTest : public ::testing::Test {
 protected:
  GameSocketClientTest() {
    GameSocketClient::funcMessageToBytes.Fill(
        [](int id) { return testing_support::EncodeEnvelope(id, std::nullopt, false); });
  }
  ~GameSocketClientTest() override { GameSocketClient::funcMessageToBytes.Reset(); }

  static bool WorkerEnds(GameSocketClient& client, double seconds = 10) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (client.isAlive()) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  testing_support::LogCapture m_log;
};

TEST_F(GameSocketClientTest, FramesTravelBothWaysAndAFrameQueuedBeforeTheConnectGoesOut) {
  GameServerFixture server;
  server.SetResponder(
      [](const testing_support::ServerFrame& f, GameServerFixture& s) { s.Push(f.id + 1, f.raw); });
  RecordingClient client;
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  // Queued while the worker still resolves or connects: sent once connected.
  client.SendSockMsg(Request(client, 0xA00101, Text("login")));

  auto first = server.NextFrame();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->decoded);
  EXPECT_EQ(first->id, 0xA00101);
  EXPECT_EQ(first->passThrough, "10486017");
  EXPECT_EQ(first->raw, Text("login"));

  ASSERT_TRUE(DrainUntil(client, [&] { return client.frames.size() == 2; }));
  EXPECT_EQ(client.Ids(), (std::vector<int>{kConnected, 0xA00102}));
  EXPECT_EQ(client.frames[0].raw, std::nullopt);
  EXPECT_EQ(client.frames[1].raw, Text("login"));
  const int frameBytes = static_cast<int>(4 + first->body.size());
  EXPECT_EQ(client.BiSendBuffer(), frameBytes);
  EXPECT_GE(client.GetTotalSendLength(), frameBytes + 40);
  EXPECT_EQ(
      client.BiRecvBuffer(),
      static_cast<int>(4 + testing_support::EncodeEnvelope(0xA00102, Text("login"), false).size()));
  EXPECT_TRUE(client.isAlive());

  // A plain disconnect ends the worker quietly: no notice, the server sees the close.
  client.DisconnectServer();
  EXPECT_FALSE(client.isAlive());
  EXPECT_TRUE(server.WaitForClientGone());
  EXPECT_EQ(client.ProcessNewMessages(), 0);
  EXPECT_EQ(m_log.Count("Cannot exit working thread"), 0);
}

// Frames queued back to back, small and large, reach the server whole and in order.
TEST_F(GameSocketClientTest, QueuedFramesGoOutWholeAndInOrder) {
  GameServerFixture server;
  RecordingClient client;
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  ASSERT_TRUE(server.WaitForConnections(1));
  Bytes large(300000);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<Bytes> payloads;
  for (int i = 0; i < 300; ++i) {
    // A large request among small ones, and small ones that fill the gathered sends unevenly.
    payloads.push_back(i == 150 ? large : Bytes(static_cast<std::size_t>(i * 13 % 997), i & 0xFF));
  }
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    client.SendSockMsg(Request(client, 21007000 + static_cast<int>(i), payloads[i]));
  }
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    auto frame = server.NextFrame();
    ASSERT_TRUE(frame.has_value()) << i;
    ASSERT_TRUE(frame->decoded) << i;
    EXPECT_EQ(frame->id, 21007000 + static_cast<int>(i));
    EXPECT_EQ(frame->raw, payloads[i]) << i;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (client.BiSendBuffer() < server.BytesReceived() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(client.BiSendBuffer(), server.BytesReceived());
}

// Received bytes cut or joined in different ways come out as the same frames.
TEST_F(GameSocketClientTest, ReceivedBytesAreReassembledIntoFrames) {
  std::vector<Bytes> bodies = {
      testing_support::EncodeEnvelope(0xB00132, Text("one"), false),
      testing_support::EncodeEnvelope(0xB00133, Bytes(20000, 0x5A), false),  // past 10240
      testing_support::EncodeEnvelope(0xB00134, std::nullopt, false),
      testing_support::EncodeEnvelope(0xB00135, Text("four"), false),
  };
  Bytes stream;
  for (const Bytes& b : bodies) {
    const Bytes f = testing_support::Frame(b);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  struct Case {
    const char* name;
    std::vector<std::size_t> cuts;  // piece lengths; the rest goes in one last piece
    int delayMs;
  };
  const std::vector<Case> cases = {
      {"all frames in one send", {}, 0},
      {"cut inside the length and inside bodies", {1, 2, 3, 9, 5000, 7, 15000}, 5},
      {"one byte at a time for the first frame", std::vector<std::size_t>(4 + bodies[0].size(), 1),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameServerFixture server;
    RecordingClient client;
    ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
    ASSERT_TRUE(server.WaitForConnections(1));
    std::size_t pos = 0;
    for (std::size_t cut : c.cuts) {
      server.SendBytes({stream.data() + pos, cut}, c.delayMs);
      pos += cut;
    }
    server.SendBytes({stream.data() + pos, stream.size() - pos}, c.delayMs);
    ASSERT_TRUE(DrainUntil(client, [&] { return client.frames.size() == 5; }));
    EXPECT_EQ(client.Ids(), (std::vector<int>{kConnected, 0xB00132, 0xB00133, 0xB00134, 0xB00135}));
    for (std::size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(client.frames[i + 1].body, bodies[i]);
    EXPECT_TRUE(client.isAlive());
    EXPECT_EQ(client.BiRecvBuffer(), static_cast<int>(stream.size()));
  }
}

// A broken stream or a lost peer ends the worker with one disconnected notice, after the frames
// that came before it.
TEST_F(GameSocketClientTest, ABrokenStreamOrALostPeerEndsTheWorkerWithTheDisconnectedNotice) {
  const Bytes good = testing_support::Frame(testing_support::EncodeEnvelope(0xB00132, {}, false));
  const auto length = [](std::int64_t n) {
    const auto v = static_cast<std::uint32_t>(n);
    return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  struct Case {
    const char* name;
    Bytes after;  // bytes sent after one good frame
    bool drop;    // then reset the connection (else: close it, or leave it open)
    bool close;
    const char* line;  // the log line that names the cause
    // A reset may be seen by the receive or, when it lands between the two polls of a turn, by
    // the error poll: either line names it.
    const char* orLine = nullptr;
  };
  const std::vector<Case> cases = {
      {"zero length", length(0), false, false, "GameSOcketClient:Bad frame length 0"},
      {"negative length", length(-5), false, false, "GameSOcketClient:Bad frame length -5"},
      {"length over the maximum", length(GameSocketClient::kMaxFrameLength + 1), false, false,
       "GameSOcketClient:Bad frame length 8388609"},
      {"text instead of frames", Text("GET / HTTP/1.1\r\n\r\n"), false, false,
       "GameSOcketClient:Bad frame length 542393671"},
      {"close between frames", {}, false, true, "disconnect recv len <= 0"},
      {"close inside the length", Bytes{9, 0}, false, true, "disconnect recv len <= 0"},
      {"close inside a body", Bytes{100, 0, 0, 0, 1, 2, 3}, false, true,
       "disconnect recv len <= 0"},
      {"reset inside a body", Bytes{100, 0, 0, 0, 1, 2, 3}, true, false,
       "RecvDataException Error ConnectionReset", "GameSOcketClient:This Socket has an error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.Clear();
    GameServerFixture server;
    RecordingClient client;
    ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
    ASSERT_TRUE(server.WaitForConnections(1));
    server.SendBytes(good);
    if (!c.after.empty()) server.SendBytes(c.after, 20);
    if (c.close) server.Close(20);
    if (c.drop) server.Drop(20);
    ASSERT_TRUE(DrainUntil(client, [&] { return client.CountOf(kDisconnected) > 0; }));
    ASSERT_TRUE(WorkerEnds(client));
    client.ProcessNewMessages();
    EXPECT_EQ(client.Ids(), (std::vector<int>{kConnected, 0xB00132, kDisconnected}));
    EXPECT_EQ(m_log.Count(c.line) + (c.orLine ? m_log.Count(c.orLine) : 0), 1);
    EXPECT_FALSE(client.IsConnected());
    // The client can connect again afterwards.
    ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
    EXPECT_TRUE(server.WaitForConnections(2));
  }
}

// A transport whose connect never completes, or that refuses to start one.
class StalledTransport : public ISocketBase {
 public:
  explicit StalledTransport(bool starts) : m_starts(starts) {}
  bool RecreateSocket(AddressFamily) override { return true; }
  bool IsConnected() override { return false; }
  void Disconnect() override { ++disconnects; }
  int SocketSend(const std::uint8_t*, int, int, int) override { return -1; }
  int SocketReceive(std::uint8_t*, int, int, int) override { return 0; }
  bool SocketPoll(int, SelectMode) override { return false; }
  bool SocketPollRead() override { return false; }
  bool ConnectAsync(ConnectArgs* args) override {
    args->UserToken = this;
    args->pending = true;
    return m_starts;
  }
  engine::Status WaitConnect(ConnectArgs&, int timeoutMs) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return engine::Failure(SocketCode::kConnectTimeOut);
  }
  void Update(std::int64_t) override {}
  SocketError LastSocketError() const override { return SocketError::Success; }
  std::atomic<int> disconnects{0};

 private:
  bool m_starts;
};

// Every failed attempt pushes the connect-failed notice (a reconnect waits for it), with its
// log line; a time-out is no exception.
TEST_F(GameSocketClientTest, EveryFailedAttemptPushesTheConnectFailedNotice) {
  using Resolver = Dns::Resolver;
  const Resolver slow = [](const std::string&) -> engine::Result<std::vector<IPAddress>> {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return std::vector<IPAddress>{IPAddress::Loopback()};
  };
  const Resolver failing = [](const std::string&) -> engine::Result<std::vector<IPAddress>> {
    return engine::Failure(SocketCode::kResolveFailed, "no such host");
  };
  const Resolver empty = [](const std::string&) -> engine::Result<std::vector<IPAddress>> {
    return std::vector<IPAddress>{};
  };
  const Resolver unusable = [](const std::string&) -> engine::Result<std::vector<IPAddress>> {
    return std::vector<IPAddress>{IPAddress{}};
  };
  struct Case {
    const char* name;
    Resolver resolver;  // none: the system's look-up
    int transport;      // 0: TCP, 1: connect never completes, 2: connect not started
    const char* line;
  };
  const std::vector<Case> cases = {
      {"refused", nullptr, 0, "Socket connect server fail -> ConnectionRefused"},
      {"look-up time-out", slow, 0, "GetHostAddressesAsync fail -> timeOut"},
      {"look-up error", failing, 0, "Socket connect server fail DnsAndSocket ->no such host"},
      {"no address", empty, 0, "Socket connect server fail -> 0"},
      {"no usable address", unusable, 0, "Socket connect server fail addresses -> []"},
      {"connect time-out", nullptr, 1, "ConnectAsync timeOut:127.0.0.1:"},
      {"connect not started", nullptr, 2, "ConnectAsync false:127.0.0.1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.Clear();
    std::unique_ptr<ISocketBase> transport;
    if (c.transport == 0)
      transport = std::make_unique<SocketTCP>();
    else
      transport = std::make_unique<StalledTransport>(c.transport == 1);
    RecordingClient client(kConnected, std::move(transport));
    client.SetConnectSeamsForTesting(c.resolver, 50, 60);
    const testing_support::RefusingPort refusing;
    ASSERT_TRUE(client.ConnectServer("127.0.0.1", refusing.port()));
    ASSERT_TRUE(WorkerEnds(client));
    client.ProcessNewMessages();
    EXPECT_EQ(client.Ids(), (std::vector<int>{kConnectFail}));
    EXPECT_EQ(m_log.Count(c.line), 1);
    // A frame queued with no live worker is dropped for the same notice.
    client.SendSockMsg(client.GetIdleSendMsg());
    EXPECT_EQ(client.ProcessNewMessages(), 1);
    EXPECT_EQ(client.CountOf(kConnectFail), 2);
  }
}

TEST_F(GameSocketClientTest, NoticesNeedTheirIdAndTheEncoder) {
  GameServerFixture server;
  {
    RecordingClient client(std::nullopt);
    ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
    ASSERT_TRUE(server.WaitForConnections(1));
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (m_log.Count("NetConnectedMsgID not has value") == 0 && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(m_log.Count("NetConnectedMsgID not has value"), 1);
    EXPECT_EQ(client.ProcessNewMessages(), 0);
  }
  GameSocketClient::funcMessageToBytes.Reset();
  RecordingClient client;
  client.PushNotice(kDisconnected);
  EXPECT_EQ(client.ProcessNewMessages(), 0);
  EXPECT_EQ(m_log.Count("SocketClient.funcMessageToBytes not implement:251658242"), 1);
}

// A server that never accepts: the system completes the handshake, so the client counts as
// connected and its frames wait in the system's buffers; a disconnect ends it quietly.
TEST_F(GameSocketClientTest, AServerThatNeverAcceptsIsLeftQuietly) {
  GameServerFixture server(GameServerFixture::Mode::kNeverAccept);
  RecordingClient client;
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  ASSERT_TRUE(DrainUntil(client, [&] { return !client.frames.empty(); }));
  client.SendSockMsg(Request(client, -2, {}));
  client.DisconnectServer();
  EXPECT_FALSE(client.isAlive());
  client.ProcessNewMessages();
  EXPECT_EQ(client.Ids(), (std::vector<int>{kConnected}));
  EXPECT_EQ(server.Connections(), 0);
}

// A newer attempt supersedes the running worker; what was queued for the old connection is
// dropped and the new connection carries on.
TEST_F(GameSocketClientTest, ANewAttemptSupersedesTheRunningWorker) {
  GameServerFixture server;
  RecordingClient client;
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  ASSERT_TRUE(DrainUntil(client, [&] { return client.CountOf(kConnected) == 1; }));
  // A push received but not yet drained belongs to the old connection.
  const Bytes old = testing_support::Frame(testing_support::EncodeEnvelope(0xB00132, {}, false));
  server.SendBytes(old);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (client.BiRecvBuffer() < static_cast<int>(old.size()) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(client.BiRecvBuffer(), static_cast<int>(old.size()));

  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  ASSERT_TRUE(server.WaitForConnections(2));
  client.SendSockMsg(Request(client, 0xA00101, Text("new")));
  auto frame = server.NextFrame();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->raw, Text("new"));
  ASSERT_TRUE(DrainUntil(client, [&] { return client.CountOf(kConnected) == 2; }));
  EXPECT_EQ(client.Ids(), (std::vector<int>{kConnected, kConnected}));
  EXPECT_EQ(m_log.Count("Cannot exit working thread"), 0);
}

// The disconnect waits at most its join time for a worker still resolving, then stops it; the
// stopped worker pushes nothing.
TEST_F(GameSocketClientTest, TheDisconnectWaitsItsJoinTimeThenStopsTheWorker) {
  RecordingClient client;
  client.SetConnectSeamsForTesting(
      [](const std::string&) -> engine::Result<std::vector<IPAddress>> {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return std::vector<IPAddress>{IPAddress::Loopback()};
      },
      5000, 5000);
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", testing_support::ClosedPort()));
  client.DisconnectServer(10);
  EXPECT_FALSE(client.isAlive());
  EXPECT_EQ(m_log.Count("Cannot exit working thread,abort it"), 1);
  EXPECT_EQ(client.ProcessNewMessages(), 0);
}

// A flood of frames: while the drain lags, the worker reads no further than the bound of the
// receive queue; everything arrives, in order, once drained.
TEST_F(GameSocketClientTest, AFloodIsHeldAtTheReceiveQueueBoundAndLosesNothing) {
  GameServerFixture server;
  RecordingClient client;
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  ASSERT_TRUE(server.WaitForConnections(1));
  constexpr int kFrames = GameSocketClient::kMaxQueuedRecvFrames * 3;
  Bytes all;
  std::size_t frameSize = 0;
  for (int i = 0; i < kFrames; ++i) {
    Bytes payload(1000, static_cast<std::uint8_t>(i));
    payload[0] = static_cast<std::uint8_t>(i >> 8);
    const Bytes f =
        testing_support::Frame(testing_support::EncodeEnvelope(0xB00200, payload, false));
    frameSize = f.size();
    all.insert(all.end(), f.begin(), f.end());
  }
  server.SendBytes(all);
  // The connected notice and the frames fill the queue up to its bound; nothing is drained.
  const int bound = static_cast<int>(frameSize) * (GameSocketClient::kMaxQueuedRecvFrames - 1);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (client.BiRecvBuffer() < bound && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GE(client.BiRecvBuffer(), bound);
  EXPECT_LE(client.BiRecvBuffer(), bound + static_cast<int>(frameSize));
  ASSERT_TRUE(DrainUntil(client, [&] { return client.frames.size() == kFrames + 1; }));
  for (int i = 0; i < kFrames; ++i) {
    const auto& raw = client.frames[static_cast<std::size_t>(i) + 1].raw;
    ASSERT_TRUE(raw.has_value());
    ASSERT_EQ((*raw)[0], static_cast<std::uint8_t>(i >> 8)) << i;
    ASSERT_EQ((*raw)[1], static_cast<std::uint8_t>(i)) << i;
  }
  EXPECT_TRUE(client.isAlive());
}

// The worker waits for the socket and for its wake-up, not on a timer: with the read poll given
// a wait far longer than the bounds below, a queued frame still goes out at once and the
// disconnect still ends the worker at once.
TEST_F(GameSocketClientTest, TheWorkerWakesForASendAndForTheDisconnect) {
  GameServerFixture server;
  RecordingClient client;
  client.pollSeconds.store(60 * 1000 * 1000);
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  ASSERT_TRUE(DrainUntil(client, [&] { return client.CountOf(kConnected) == 1; }));
  for (int i = 0; i < 3; ++i) {
    client.SendSockMsg(Request(client, 0xA00300 + i, Text("wake")));
    auto frame = server.NextFrame(5);
    ASSERT_TRUE(frame.has_value()) << i;
    EXPECT_EQ(frame->id, 0xA00300 + i);
  }
  const auto before = Clock::now();
  client.DisconnectServer();
  EXPECT_FALSE(client.isAlive());
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(5));
  EXPECT_EQ(m_log.Count("Cannot exit working thread"), 0);
  EXPECT_TRUE(server.WaitForClientGone());
}

// Pooled streams are handed out again without clearing their buffers: a stream that carried a
// larger frame carries a smaller one after it with exactly the smaller one's bytes, both ways.
TEST_F(GameSocketClientTest, AReusedPooledStreamCarriesExactlyTheSmallerFrame) {
  GameServerFixture server;
  RecordingClient client;
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  ASSERT_TRUE(DrainUntil(client, [&] { return client.CountOf(kConnected) == 1; }));

  // Received: the drained stream is the next one taken from the pool.
  const Bytes large(5000, 0xEE);
  server.Push(0xB00301, large);
  ASSERT_TRUE(DrainUntil(client, [&] { return client.frames.size() == 2; }));
  server.Push(0xB00302, Text("s"));
  server.Push(0xB00303, std::nullopt);
  ASSERT_TRUE(DrainUntil(client, [&] { return client.frames.size() == 4; }));
  EXPECT_EQ(client.frames[1].raw, large);
  EXPECT_EQ(client.frames[2].id, 0xB00302);
  EXPECT_EQ(client.frames[2].raw, Text("s"));
  EXPECT_EQ(client.frames[2].body, testing_support::EncodeEnvelope(0xB00302, Text("s"), false));
  EXPECT_EQ(client.frames[3].id, 0xB00303);
  EXPECT_EQ(client.frames[3].raw, std::nullopt);

  // Sent: every stream of the send pool carries a larger frame of 0xFF bytes, then the same
  // streams carry small envelopes (all but the last one sent are back in the pool once the server
  // has them all).
  constexpr int kPool = GameSocketClient::SEND_QUEUE_SIZE;
  std::vector<std::unique_ptr<BitMemStream>> streams;
  for (int i = 0; i < kPool; ++i) {
    streams.push_back(client.GetIdleSendMsg());
    Bytes ones(500, 0xFF);
    ASSERT_TRUE(streams.back()->SerialBuffer(ones, 0, 500).ok());
  }
  for (auto& stream : streams) client.SendSockMsg(std::move(stream));
  for (int i = 0; i < kPool; ++i) ASSERT_TRUE(server.NextFrame().has_value()) << i;
  for (int i = 0; i < kPool - 1; ++i) {
    client.SendSockMsg(Request(client, 0xA00320 + i, Bytes(1, static_cast<std::uint8_t>(i))));
  }
  for (int i = 0; i < kPool - 1; ++i) {
    auto frame = server.NextFrame();
    ASSERT_TRUE(frame.has_value()) << i;
    EXPECT_TRUE(frame->decoded) << i;
    EXPECT_EQ(frame->id, 0xA00320 + i);
    EXPECT_EQ(frame->raw, Bytes(1, static_cast<std::uint8_t>(i)));
    EXPECT_EQ(frame->body, testing_support::EncodeEnvelope(0xA00320 + i,
                                                           Bytes(1, static_cast<std::uint8_t>(i))));
  }
  EXPECT_EQ(m_log.Count("m_TmpSendQueue is empty!"), 0);
}

}  // namespace
// Every received stream goes back to the pool once handled, whether a drain hands over one frame
// or several: far more frames than the pool holds arrive and are drained in small groups, in
// order, and the pool never runs dry.
TEST_F(GameSocketClientTest, HandledStreamsReturnToTheReceivePool) {
  GameServerFixture server;
  RecordingClient client;
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  ASSERT_TRUE(DrainUntil(client, [&] { return client.CountOf(kConnected) == 1; }));
  constexpr int kRounds = GameSocketClient::RECV_QUEUE_SIZE + 20;
  int sent = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int group = 1 + round % 3;
    for (int i = 0; i < group; ++i) server.Push(0xB00400 + sent++, Text("pooled"));
    ASSERT_TRUE(DrainUntil(client, [&] { return client.frames.size() == 1u + sent; })) << round;
  }
  for (int i = 0; i < sent; ++i) {
    EXPECT_EQ(client.frames[static_cast<std::size_t>(i) + 1].id, 0xB00400 + i) << i;
  }
  EXPECT_EQ(m_log.Count("m_TmpRecvQueue is empty!"), 0);
}

}  // namespace net
