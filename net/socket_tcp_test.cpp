#include "net/socket_tcp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/log_manager.h"
#include "net/socket_code.h"
#include "testing/closed_port.h"
#include "testing/log_capture.h"
#include "testing/tcp_listener.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

using testing_support::TcpListener;

IPEndPoint Loopback(int port) { return {IPAddress::Loopback(), port}; }

// A transport with its connect started on `args`.
std::unique_ptr<SocketTCP> StartConnect(ConnectArgs& args, int port) {
  auto socket = std::make_unique<SocketTCP>();
  EXPECT_TRUE(socket->RecreateSocket(AddressFamily::InterNetwork));
  args.RemoteEndPoint = Loopback(port);
  EXPECT_TRUE(socket->ConnectAsync(&args));
  return socket;
}

// Polls read on the transport until it answers yes or about two seconds have passed.
bool WaitReadable(SocketTCP& socket) {
  return socket.SocketPoll(2'000'000, SelectMode::SelectRead);
}

class SocketTCPTest : public ::testing::Test {
 protected:
  void SetUp() override { foundation::LogManager::ResetForTesting(); }
  void TearDown() override { foundation::LogManager::ResetForTesting(); }
  testing_support::LogCapture m_log;
};

TEST_F(SocketTCPTest, ConnectsSendsAndReceivesAndSeesThePeerClose) {
  TcpListener listener;
  ConnectArgs args;
  int completions = 0;
  args.Completed = [&](ConnectArgs& done) {
    ++completions;
    EXPECT_EQ(done.Error, SocketError::Success);
  };
  auto socket = StartConnect(args, listener.port());
  ASSERT_TRUE(socket->WaitConnect(args, 3000).ok());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(args.UserToken, socket.get());
  EXPECT_TRUE(socket->IsConnected());
  const int peer = listener.Accept();

  // Nothing to read yet; writable; no error condition.
  EXPECT_FALSE(socket->SocketPollRead());
  EXPECT_TRUE(socket->SocketPoll(0, SelectMode::SelectWrite));
  EXPECT_FALSE(socket->SocketPoll(0, SelectMode::SelectError));

  // Send honours the offset and size.
  const std::uint8_t out[] = {9, 9, 1, 2, 3, 4, 5, 9};
  EXPECT_EQ(socket->SocketSend(out, 2, 5, 0), 5);
  std::uint8_t got[8] = {};
  ASSERT_EQ(::recv(peer, got, 5, MSG_WAITALL), 5) << std::strerror(errno);
  EXPECT_EQ(std::vector<std::uint8_t>(got, got + 5), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));

  // Receive writes at the offset and takes at most size bytes.
  const std::uint8_t in[] = {7, 8, 9};
  ASSERT_EQ(::send(peer, in, sizeof in, 0), 3);
  ASSERT_TRUE(WaitReadable(*socket));
  std::uint8_t buffer[6] = {};
  EXPECT_EQ(socket->SocketReceive(buffer, 3, 2, 0), 2);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 6),
            (std::vector<std::uint8_t>{0, 0, 0, 7, 8, 0}));
  EXPECT_EQ(socket->SocketReceive(buffer, 0, 6, 0), 1);
  EXPECT_EQ(buffer[0], 9);

  // Nothing there: the receive reports would-block, never 0 (which means a closed peer).
  EXPECT_EQ(socket->SocketReceive(buffer, 0, 6, 0), -1);
  EXPECT_EQ(socket->LastSocketError(), SocketError::WouldBlock);

  // The peer closes: readable, and the receive answers 0.
  ::shutdown(peer, SHUT_RDWR);
  ASSERT_TRUE(WaitReadable(*socket));
  EXPECT_EQ(socket->SocketReceive(buffer, 0, 6, 0), 0);

  socket->Disconnect();
  EXPECT_EQ(socket->Descriptor(), -1);
  EXPECT_FALSE(socket->IsConnected());
  EXPECT_EQ(m_log.Lines().size(), 0u);
}

TEST_F(SocketTCPTest, ARefusedConnectCompletesWithItsErrorName) {
  ConnectArgs args;
  SocketError seen = SocketError::Success;
  int completions = 0;
  args.Completed = [&](ConnectArgs& done) {
    ++completions;
    seen = done.Error;
  };
  auto socket = StartConnect(args, testing_support::ClosedPort());
  const engine::Status status = socket->WaitConnect(args, 3000);
  EXPECT_EQ(engine::CodeOf<SocketCode>(status), SocketCode::kConnectFailed);
  EXPECT_EQ(status.message(), "ConnectionRefused");
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(seen, SocketError::ConnectionRefused);
  EXPECT_FALSE(socket->IsConnected());
}

TEST_F(SocketTCPTest, AConnectThatNeverCompletesTimesOutWithAResult) {
  // A listener with a full backlog drops further handshakes, so their connects stay pending.
  TcpListener listener({.backlog = 0});
  std::vector<std::unique_ptr<SocketTCP>> fillers;
  std::vector<std::unique_ptr<ConnectArgs>> fillerArgs;
  bool full = false;
  for (int i = 0; i < 16 && !full; ++i) {
    fillerArgs.push_back(std::make_unique<ConnectArgs>());
    fillers.push_back(StartConnect(*fillerArgs.back(), listener.port()));
    full = engine::CodeOf<SocketCode>(fillers.back()->WaitConnect(*fillerArgs.back(), 200)) ==
           SocketCode::kConnectTimeOut;
  }
  if (!full) GTEST_SKIP() << "the loopback listener's backlog never filled";

  ConnectArgs args;
  int completions = 0;
  args.Completed = [&](ConnectArgs&) { ++completions; };
  auto socket = StartConnect(args, listener.port());
  const auto start = Clock::now();
  const engine::Status status = socket->WaitConnect(args, 300);
  const auto waited = Clock::now() - start;
  EXPECT_EQ(engine::CodeOf<SocketCode>(status), SocketCode::kConnectTimeOut);
  EXPECT_NE(status.message().find(Loopback(listener.port()).ToString()), std::string::npos)
      << status.message();
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(3));
  EXPECT_EQ(completions, 0);
  socket->Disconnect();
  EXPECT_EQ(socket->Descriptor(), -1);
}

TEST_F(SocketTCPTest, WithoutASocketEveryCallAnswersItsEmptyResult) {
  SocketTCP socket;
  std::uint8_t buffer[4] = {};
  ConnectArgs args;
  args.RemoteEndPoint = Loopback(1);
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_EQ(socket.SocketSend(buffer, 0, 4, 0), -1);
  EXPECT_EQ(socket.SocketReceive(buffer, 0, 4, 0), 0);
  EXPECT_FALSE(socket.SocketPoll(0, SelectMode::SelectRead));
  EXPECT_FALSE(socket.SocketPollRead());
  EXPECT_FALSE(socket.ConnectAsync(&args));
  EXPECT_FALSE(socket.ConnectAsync(nullptr));
  EXPECT_EQ(engine::CodeOf<SocketCode>(socket.WaitConnect(args, 10)), SocketCode::kNotConnecting);
  socket.Disconnect();
  socket.Update(5);
}

TEST_F(SocketTCPTest, RecreateTwiceIsRefusedAndLogged) {
  SocketTCP socket;
  ASSERT_TRUE(socket.RecreateSocket(AddressFamily::InterNetwork));
  const int fd = socket.Descriptor();
  EXPECT_FALSE(socket.RecreateSocket(AddressFamily::InterNetwork));
  EXPECT_EQ(socket.Descriptor(), fd);
  EXPECT_EQ(m_log.Count("RecreateSocket m_Socket != null"), 1);
}

TEST_F(SocketTCPTest, RecreateSetsTheSocketOptions) {
  SocketTCP socket;
  ASSERT_TRUE(socket.RecreateSocket(AddressFamily::InterNetwork));
  const int fd = socket.Descriptor();
  auto intOption = [fd](int level, int name) {
    int v = 0;
    socklen_t len = sizeof v;
    EXPECT_EQ(::getsockopt(fd, level, name, &v, &len), 0);
    return v;
  };
  timeval tv{};
  socklen_t len = sizeof tv;
  ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, &len), 0);
  EXPECT_EQ(tv.tv_sec, 90);
  ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
  EXPECT_EQ(tv.tv_sec, 90);
  EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(intOption(IPPROTO_TCP, TCP_NODELAY), 1);
  EXPECT_EQ(intOption(SOL_SOCKET, SO_KEEPALIVE), 1);
  linger l{1, 1};
  len = sizeof l;
  ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &len), 0);
  EXPECT_EQ(l.l_onoff, 0);
}

TEST_F(SocketTCPTest, DisconnectOfANeverConnectedSocketClosesAndForgetsIt) {
  SocketTCP socket;
  ASSERT_TRUE(socket.RecreateSocket(AddressFamily::InterNetwork));
  const int fd = socket.Descriptor();
  socket.Disconnect();
  EXPECT_EQ(socket.Descriptor(), -1);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed
  EXPECT_TRUE(socket.RecreateSocket(AddressFamily::InterNetwork));
}

TEST_F(SocketTCPTest, SendOnAFullSendBufferAnswersMinusOne) {
  TcpListener listener;
  ConnectArgs args;
  auto socket = StartConnect(args, listener.port());
  ASSERT_TRUE(socket->WaitConnect(args, 3000).ok());
  listener.Accept();  // never reads
  std::vector<std::uint8_t> chunk(65536, 0x5A);
  long long sent = 0;
  int result = 0;
  for (int i = 0; i < 10000; ++i) {
    result = socket->SocketSend(chunk.data(), 0, static_cast<int>(chunk.size()), 0);
    if (result < 0) break;
    sent += result;
  }
  EXPECT_EQ(result, -1);
  EXPECT_EQ(socket->LastSocketError(), SocketError::WouldBlock);
  EXPECT_GT(sent, 0);
}

TEST_F(SocketTCPTest, SendToAResetPeerIsAnErrorNotASignal) {
  TcpListener listener;
  ConnectArgs args;
  auto socket = StartConnect(args, listener.port());
  ASSERT_TRUE(socket->WaitConnect(args, 3000).ok());
  const int peer = listener.Accept();
  linger reset{1, 0};  // close with a reset
  ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::shutdown(peer, SHUT_RDWR);
  ASSERT_TRUE(WaitReadable(*socket));
  const std::uint8_t byte = 1;
  int result = 0;
  for (int i = 0; i < 50 && result >= 0; ++i) {
    result = socket->SocketSend(&byte, 0, 1, 0);
    if (result >= 0) ::usleep(10'000);
  }
  EXPECT_EQ(result, -1);
  EXPECT_NE(socket->LastSocketError(), SocketError::WouldBlock);
}

TEST(IPEndPointTest, TextForms) {
  IPAddress v6;
  v6.family = AddressFamily::InterNetworkV6;
  v6.bytes[15] = 1;
  IPAddress mapped;
  mapped.family = AddressFamily::InterNetworkV6;
  mapped.bytes[10] = mapped.bytes[11] = 0xFF;
  mapped.bytes[12] = 127;
  mapped.bytes[15] = 1;
  EXPECT_EQ(Loopback(4000).ToString(), "127.0.0.1:4000");
  EXPECT_EQ((IPEndPoint{v6, 4000}).ToString(), "[::1]:4000");
  EXPECT_EQ(mapped.MapToIPv4(), IPAddress::Loopback());
  EXPECT_EQ(IPAddress::Loopback().MapToIPv4(), IPAddress::Loopback());
  EXPECT_EQ(IPAddress().ToString(), "");
  EXPECT_EQ(SocketErrorName(SocketError::ConnectionRefused), "ConnectionRefused");
  EXPECT_EQ(SocketErrorName(static_cast<SocketError>(12345)), "SocketError");
}

}  // namespace
}  // namespace net
