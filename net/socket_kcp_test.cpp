/*
 * Runs the KCP transport against a second control block on a loopback socket, with the test
 * supplying the time for both ends. Each test starts from a connected pair: the transport creates
 * its socket and connects to the peer's port, and only then does the peer join, as it needs the
 * transport's conversation id and local address. Queued messages travel while Run is looping, so a
 * test sends, runs the clock and then checks what arrived.
 */
#include "net/socket_kcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/log_manager.h"
#include "net/socket_code.h"
#include "phone/kcp.h"
#include "testing/log_capture.h"

namespace net {
namespace {

// The far end: a UDP socket on 127.0.0.1 with its own control block of the transport's
// conversation, sending back to the transport's address.
class Peer {
 public:
  Peer() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    // The port is left at 0, so the system picks a free one and getsockname below reads it back.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
  }
  ~Peer() {
    // Null when Join was never reached, for instance after a failed assertion in SetUp.
    if (m_kcp != nullptr) yurtel_ikcp_release(m_kcp);
    ::close(m_fd);
  }
  int port() const { return m_port; }

  // Joins the transport: its conversation, and its socket's address as the far end.
  void Join(SocketKCP& transport) {
    // Passing this as the user pointer lets the static Output find the peer's socket again.
    m_kcp = yurtel_ikcp_create(transport.Conversation(), this);
    yurtel_ikcp_setoutput(m_kcp, &Output);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // Needs a transport that has already connected: that is when the system gives its unbound UDP
    // socket a local address and port.
    ASSERT_EQ(::getsockname(transport.Descriptor(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // Also narrows reception to datagrams that come from the transport's address.
    ASSERT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  }
  void Send(const std::string& m) {
    ASSERT_EQ(yurtel_ikcp_send(m_kcp, m.data(), static_cast<int>(m.size())), 0);
  }
  // Takes one message, keeping its boundary. A missing message gives a marker text, so a failed
  // comparison shows it plainly instead of looking like an empty message.
  std::string Take() {
    const int size = yurtel_ikcp_peeksize(m_kcp);
    if (size < 0) return "<none>";
    std::string m(static_cast<size_t>(size), '\0');
    EXPECT_EQ(yurtel_ikcp_recv(m_kcp, m.data(), size), size);
    return m;
  }
  // Clocks both ends for `ms` in 10 ms steps, taking every datagram that has arrived.
  void Run(SocketKCP& transport, std::int64_t& now, int ms) {
    // now belongs to the caller and keeps its value between calls, so the clock never steps back:
    // from 1000 with ms 100 it makes ten turns and leaves 1100.
    for (const std::int64_t end = now + ms; now < end; now += 10) {
      // One Update takes at most one datagram, and a long message arrives in many, so each step
      // calls it repeatedly.
      for (int i = 0; i < 64; ++i) transport.Update(now);
      yurtel_ikcp_update(m_kcp, static_cast<std::uint32_t>(now));
      char buffer[2048];
      for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // The read doesn't wait, so this ends the inner loop once no datagram is left.
        if (n <= 0) break;
        (void)yurtel_ikcp_input(m_kcp, buffer, n);
      }
      ::usleep(200);
    }
  }

 private:
  static int Output(const char* buffer, int length, phone::YurtelKcp*, void* user) {
    return static_cast<int>(
        ::send(static_cast<Peer*>(user)->m_fd, buffer, static_cast<size_t>(length), MSG_NOSIGNAL));
  }
  int m_fd = -1;
  int m_port = 0;
  phone::YurtelKcp* m_kcp = nullptr;
};

// Fills the message with bytes that step by 7, so a lost or shifted byte shows in a comparison;
// size 3 with seed 'a' gives 97, 104, 111, or "aho".
std::string Message(int size, char seed) {
  std::string m(static_cast<size_t>(size), '\0');
  for (int i = 0; i < size; ++i) m[static_cast<size_t>(i)] = static_cast<char>(seed + i * 7);
  return m;
}

class SocketKCPTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::LogManager::ResetForTesting();
    ASSERT_TRUE(m_socket.RecreateSocket(AddressFamily::InterNetwork));
    ConnectArgs args;
    args.RemoteEndPoint = {IPAddress::Loopback(), m_peer.port()};
    // The connect completes inside this call, which is why a wait of 0 ms is enough below.
    ASSERT_TRUE(m_socket.ConnectAsync(&args));
    ASSERT_TRUE(m_socket.WaitConnect(args, 0).ok());
    ASSERT_TRUE(m_socket.IsConnected());
    m_peer.Join(m_socket);
  }
  void TearDown() override { foundation::LogManager::ResetForTesting(); }

  testing_support::LogCapture m_log;
  Peer m_peer;
  // Declared after the peer, so it is destroyed first.
  SocketKCP m_socket;
  std::int64_t m_now = 1000;
};

TEST_F(SocketKCPTest, SendWithAnOffsetHandsOverTheBytesFromThere) {
  std::vector<std::uint8_t> buffer(200);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i);
  // Hands over bytes 10 to 109, which the peer must get as one message, separate from the 3 bytes
  // sent next.
  EXPECT_EQ(m_socket.SocketSend(buffer.data(), 10, 100, 0), 100);
  EXPECT_EQ(m_socket.SocketSend(buffer.data(), 0, 3, 0), 3);
  m_peer.Run(m_socket, m_now, 100);
  EXPECT_EQ(m_peer.Take(), std::string(buffer.begin() + 10, buffer.begin() + 110));
  EXPECT_EQ(m_peer.Take(), std::string(buffer.begin(), buffer.begin() + 3));
  EXPECT_EQ(m_log.Lines().size(), 0u);
}

TEST_F(SocketKCPTest, ReceiveCopiesWholeMessagesUpToTheSize) {
  EXPECT_FALSE(m_socket.SocketPollRead());
  const std::string first = Message(20000, 'a');
  const std::string second = Message(5, 'b');
  m_peer.Send(first);
  m_peer.Send(second);
  m_peer.Run(m_socket, m_now, 300);
  ASSERT_TRUE(m_socket.SocketPollRead());
  std::vector<std::uint8_t> buffer(40000);
  // Both messages fit in one call: 20000 + 5 = 20005 bytes. Written from offset 3, the first ends
  // at 20003 and the second at 20008.
  EXPECT_EQ(m_socket.SocketReceive(buffer.data(), 3, 30000, 0), 20005);
  EXPECT_EQ(std::string(buffer.begin() + 3, buffer.begin() + 20003), first);
  EXPECT_EQ(std::string(buffer.begin() + 20003, buffer.begin() + 20008), second);
  EXPECT_FALSE(m_socket.SocketPollRead());
  EXPECT_EQ(m_socket.SocketReceive(buffer.data(), 0, 100, 0), 0);
}

TEST_F(SocketKCPTest, AMessageLongerThanTheTemporaryBufferIsLeftAndLogged) {
  // 40000 bytes exceed the 32768-byte scratch buffer, though the message itself arrives complete,
  // so SocketPollRead still reports it.
  m_peer.Send(Message(40000, 'z'));
  m_peer.Run(m_socket, m_now, 500);
  ASSERT_TRUE(m_socket.SocketPollRead());
  std::vector<std::uint8_t> buffer(50000);
  EXPECT_EQ(m_socket.SocketReceive(buffer.data(), 0, 50000, 0), 0);
  EXPECT_EQ(m_log.Count("SocketKCP.SocketReceive peekSize(40000)>= m_TempBytes.Length(32768)"), 1);
}

TEST_F(SocketKCPTest, RecreateTwiceIsRefusedAndDisconnectForgetsTheSocket) {
  EXPECT_FALSE(m_socket.RecreateSocket(AddressFamily::InterNetwork));
  EXPECT_EQ(m_log.Count("RecreateSocket m_Socket != null"), 1);
  m_socket.Disconnect();
  EXPECT_EQ(m_socket.Descriptor(), -1);
  EXPECT_FALSE(m_socket.IsConnected());
  EXPECT_FALSE(m_socket.SocketPollRead());
  std::uint8_t byte = 0;
  // With the control block released, the call answers 0 before it touches the buffer.
  EXPECT_EQ(m_socket.SocketReceive(&byte, 0, 1, 0), 0);
  m_socket.Update(m_now);  // nothing without a socket
  // Creating is refused only while a socket exists, so it works again after Disconnect.
  EXPECT_TRUE(m_socket.RecreateSocket(AddressFamily::InterNetwork));
}

}  // namespace
}  // namespace net
