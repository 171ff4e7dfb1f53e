/*
 * Checks the engine's client along the whole path a message takes: over real TCP to a local game
 * server, with no connection at all, and over a scripted transport whose failure the test
 * triggers. The fixture fills the static notice hook before a test body creates its client and
 * empties it afterwards. Received messages reach the recording client while the test drains it,
 * whereas the transport's clock and the event list are also written off the test thread and so
 * share one mutex.
 */
#include "net/socket_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_code.h"
#include "net/socket_tcp.h"
#include "testing/game_server_fixture.h"
#include "testing/log_capture.h"

namespace net {
namespace {

using testing_support::Bytes;
using testing_support::GameServerFixture;
using Clock = std::chrono::steady_clock;

constexpr int kConnected = -3;

// Keeps what reaches OnNewMessage. frames needs no lock, because messages are handed out on the
// thread that calls ProcessNewMessages, which is also the thread that reads them.
class RecordingSocketClient : public SocketClient {
 public:
  explicit RecordingSocketClient(std::unique_ptr<ISocketBase> socket)
      : SocketClient(kConnected, std::move(socket)) {}
  int OnNewMessage(BitMemStream& msgin) override {
    const auto& buf = msgin.Buffer();
    // The envelope begins after the stream's own header, so the decode starts kHeaderSize bytes in
    // and takes LengthR bytes from there.
    frames.push_back(
        testing_support::DecodeEnvelope({buf.data() + MemStream::kHeaderSize, msgin.LengthR()}));
    return 0;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& f : frames) ids.push_back(f.id);
    return ids;
  }
  std::vector<testing_support::ServerFrame> frames;
};

// A transport that connects at once and records what the worker asks of it; an error shows up
// once the test raises it.
class ScriptedSocket : public ISocketBase {
 public:
  explicit ScriptedSocket(std::vector<std::string>* events, std::mutex* lock)
      : m_Events(events), m_Lock(lock) {}
  bool RecreateSocket(AddressFamily) override { return true; }
  bool IsConnected() override { return true; }
  void Disconnect() override { Record("disconnect"); }
  // Claims the full size as sent, so no remainder is left for another attempt.
  int SocketSend(const std::uint8_t*, int, int size, int) override { return size; }
  // Read together with LastSocketError: -1 with WouldBlock means nothing has arrived yet, not that
  // the connection is lost.
  int SocketReceive(std::uint8_t*, int, int, int) override { return -1; }
  // Read and write polls answer false throughout; the error poll turns true once raiseError is
  // set, which lets the test choose the moment of failure.
  bool SocketPoll(int, SelectMode mode) override {
    return mode == SelectMode::SelectError && raiseError.load();
  }
  bool SocketPollRead() override { return false; }
  bool ConnectAsync(ConnectArgs*) override { return true; }
  engine::Status WaitConnect(ConnectArgs&, int) override { return engine::Status::Ok(); }
  // Called by the worker while the test inspects clock, so both sides take the lock.
  void Update(std::int64_t ms) override {
    std::lock_guard guard(*m_Lock);
    clock.push_back(ms);
  }
  SocketError LastSocketError() const override { return SocketError::WouldBlock; }

  // Atomic because the test thread sets it while the worker polls.
  std::atomic<bool> raiseError{false};
  std::vector<std::int64_t> clock;  // under *m_Lock

 private:
  // Writes to the same list as the fixture's notice hook; one list under one lock is what makes
  // the order of a disconnect and a notice comparable.
  void Record(const std::string& e) {
    std::lock_guard guard(*m_Lock);
    m_Events->push_back(e);
  }
  std::vector<std::string>* m_Events;
  std::mutex* m_Lock;
};

using testing_support::DrainUntil;

class SocketClientTest : public ::testing::Test {
 protected:
  SocketClientTest() {
    // The hook is static but captures this fixture, so it must be reset before the fixture goes
    // away; the destructor does that after the test's local client has ended.
    SocketClient::funcMessageToBytes.Fill([this](int id) {
      {
        // Held for the list alone and released before the notice is encoded.
        std::lock_guard guard(m_Lock);
        m_Events.push_back("notice " + std::to_string(id));
      }
      return testing_support::EncodeEnvelope(id, std::nullopt, false);
    });
  }
  ~SocketClientTest() override { SocketClient::funcMessageToBytes.Reset(); }

  std::vector<std::string> Events() {
    std::lock_guard guard(m_Lock);
    return m_Events;
  }

  std::mutex m_Lock;
  std::vector<std::string> m_Events;
  testing_support::LogCapture m_log;
};

// Takes a stream from the client's own pool and fills it with one encoded envelope. Ownership
// passes to the caller, who gives it back through SendSockMsg.
std::unique_ptr<BitMemStream> Request(SocketClient& client, int id, const Bytes& payload) {
  auto stream = client.GetIdleSendMsg();
  Bytes body = testing_support::EncodeEnvelope(id, payload);
  EXPECT_TRUE(stream->SerialBuffer(body, 0, static_cast<std::uint32_t>(body.size())).ok());
  return stream;
}

TEST_F(SocketClientTest, ExchangesFramesWithTheGameServer) {
  GameServerFixture server;
  // Echoes the payload under the next id: a request 0xA00101 is answered as 0xA00102.
  server.SetResponder(
      [](const testing_support::ServerFrame& f, GameServerFixture& s) { s.Push(f.id + 1, f.raw); });
  RecordingSocketClient client(std::make_unique<SocketTCP>());
  EXPECT_EQ(client.NetConnectedMsgID(), kConnected);
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", server.port()));
  client.SendSockMsg(Request(client, 0xA00101, Bytes{'h', 'i'}));

  auto first = server.NextFrame();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->id, 0xA00101);
  EXPECT_EQ(first->raw, (Bytes{'h', 'i'}));
  // Two frames are due: the connected notice first, then the echoed reply, which is therefore
  // frames[1].
  ASSERT_TRUE(DrainUntil(client, [&] { return client.frames.size() == 2; }));
  EXPECT_EQ(client.Ids(), (std::vector<int>{kConnected, 0xA00102}));
  EXPECT_EQ(client.frames[1].raw, (Bytes{'h', 'i'}));
  EXPECT_TRUE(client.isAlive());
  client.DisconnectServer();
  EXPECT_FALSE(client.isAlive());
  EXPECT_TRUE(server.WaitForClientGone());
}

TEST_F(SocketClientTest, SendingWithoutAWorkerLogsOnceAndPostsTheConnectFailedNotice) {
  RecordingSocketClient client(std::make_unique<SocketTCP>());
  client.SendSockMsg(Request(client, 5, {}));
  EXPECT_EQ(client.ProcessNewMessages(), 1);
  EXPECT_EQ(client.Ids(), (std::vector<int>{MessageId::MSG_NetConnectFail_Notice}));
  EXPECT_EQ(m_log.Count("SendSockMsg failed,Socket has not connected yet."), 1);

  // Without the hook nothing is posted, and the error says so.
  SocketClient::funcMessageToBytes.Reset();
  // The refused send takes the same path as before, but with no hook there is no notice to queue,
  // so nothing is processed.
  client.SendSockMsg(Request(client, 5, {}));
  EXPECT_EQ(client.ProcessNewMessages(), 0);
  EXPECT_EQ(m_log.Count("SocketClient.funcMessageToBytes not implement"), 1);
}

TEST_F(SocketClientTest, TheLoopDrivesTheTransportClockAndDisconnectsBeforeTheNotice) {
  auto socket = std::make_unique<ScriptedSocket>(&m_Events, &m_Lock);
  // The client owns the transport from the move on; this pointer is valid only while the client
  // keeps it.
  ScriptedSocket* transport = socket.get();
  RecordingSocketClient client(std::move(socket));
  ASSERT_TRUE(client.ConnectServer("127.0.0.1", 4000));
  // A few turns of the loop.
  ASSERT_TRUE(DrainUntil(client, [&] {
    std::lock_guard guard(m_Lock);
    return transport->clock.size() >= 3;
  }));
  {
    std::lock_guard guard(m_Lock);
    EXPECT_LT(transport->clock.front(), 5);  // the first turn is at the loop's start
    // Equal readings are allowed, since several turns can fall within one millisecond; a step
    // backwards is not.
    for (std::size_t i = 1; i < transport->clock.size(); ++i)
      EXPECT_GE(transport->clock[i], transport->clock[i - 1]);
  }
  transport->raiseError.store(true);
  ASSERT_TRUE(DrainUntil(client, [&] { return client.frames.size() == 2; }));
  EXPECT_EQ(client.Ids(), (std::vector<int>{kConnected, MessageId::MSG_NetDisconnected_Notice}));
  // Works on a copy taken under the lock, so the iterators below can't be upset by a late event.
  const std::vector<std::string> events = Events();
  ASSERT_GE(events.size(), 3u);
  const auto disconnect = std::find(events.begin(), events.end(), "disconnect");
  const auto notice = std::find(events.begin(), events.end(),
                                "notice " + std::to_string(MessageId::MSG_NetDisconnected_Notice));
  ASSERT_NE(disconnect, events.end());
  ASSERT_NE(notice, events.end());
  // Compares positions in the list. With events such as "notice -3", "disconnect" and then the
  // disconnected notice, the positions are 1 and 2.
  EXPECT_LT(disconnect, notice);
  EXPECT_EQ(m_log.Count("This Socket has an error.  "), 1);
}

}  // namespace
}  // namespace net
