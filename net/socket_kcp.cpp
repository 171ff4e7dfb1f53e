/*
 * Carries whole messages over a connected UDP socket by way of a KCP control block. SocketSend
 * only queues a message in the block; datagrams leave through KcpCallBack when Update clocks the
 * library, and Update also feeds arriving datagrams in, after which SocketReceive can take
 * complete messages out. Nothing moves in either direction unless Update is called regularly.
 * RecreateSocket must come first, then ConnectAsync, and Disconnect returns the object to a state
 * from which RecreateSocket works again.
 */
#include "net/socket_kcp.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/flog.h"
#include "net/socket_code.h"

namespace net {
namespace {

constexpr int kEngine = foundation::LogManager::LogMode_Type_Engine;

void LogException(std::string_view text) { foundation::FLog::LogException(kEngine, text); }

}  // namespace

SocketKCP::SocketKCP() : m_TempBytes(kTempBufferSize) {}

SocketKCP::~SocketKCP() {
  // The exchange hands the descriptor to exactly one caller, so it can't be closed twice.
  const int fd = m_Socket.exchange(-1);
  if (fd >= 0) ::close(fd);
  m_Handle = nullptr;
  if (m_Kcp != nullptr) yurtel_ikcp_release(m_Kcp);
}

bool SocketKCP::RecreateSocket(AddressFamily /*family*/) {
  if (m_Socket.load() >= 0) {
    LogException("RecreateSocket m_Socket != null");
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) {
    LogException("Socket create error " + SocketErrorText(errno));
    return false;
  }
  if (m_Kcp != nullptr) {  // left by a disconnect whose shutdown failed
    yurtel_ikcp_release(m_Kcp);
    m_Kcp = nullptr;
  }
  m_Handle = this;
  // The far end must use the same conversation id or its datagrams are dropped. The id follows
  // from the descriptor: where the standard library hashes an int to itself, descriptor 7 gives
  // conversation 7.
  m_Conv = static_cast<std::uint32_t>(std::hash<int>{}(fd));
  m_Kcp = yurtel_ikcp_create(m_Conv, m_Handle);
  // m_Socket is still -1 here, so after this clean-up a later RecreateSocket can try again.
  if (m_Kcp == nullptr) {
    LogException("SetSocketOption error control block not created");
    ::close(fd);
    m_Handle = nullptr;
    m_Conv = 0;
    return false;
  }
  yurtel_ikcp_setoutput(m_Kcp, &SocketKCP::KcpCallBack);
  // Stored last: the other methods take a descriptor of 0 or more as the sign that a socket
  // exists, and by now the control block and its output callback are ready.
  m_Socket.store(fd);
  return true;
}

// The library calls this for each datagram it wants sent, with user being the m_Handle given at
// creation. The handle check turns output away once Disconnect has cleared m_Handle, even if the
// control block was kept.
int SocketKCP::KcpCallBack(const char* buffer, int length, phone::YurtelKcp* /*kcp*/, void* user) {
  auto* self = static_cast<SocketKCP*>(user);
  const int fd = self != nullptr && self->m_Handle == self ? self->m_Socket.load() : -1;
  if (fd < 0) return -1;
  const std::vector<char> copy(buffer, buffer + length);
  // The socket is in blocking mode, so a zero-time poll comes first. A datagram refused here isn't
  // queued again by this class; KCP resends data that stays unacknowledged.
  if (!PollSocket(fd, SelectMode::SelectWrite, 0)) return -1;
  const ssize_t n = ::send(fd, copy.data(), copy.size(), MSG_NOSIGNAL);
  if (n < 0) {
    LogException("KcpCallBack error " + SocketErrorText(errno));
    return -1;
  }
  return static_cast<int>(n);
}

bool SocketKCP::IsConnected() { return SocketHasPeer(m_Socket.load()); }

void SocketKCP::Disconnect() {
  if (m_Socket.load() < 0) return;
  // Must be asked before the exchange, because IsConnected reads m_Socket.
  const bool connected = IsConnected();
  const int fd = m_Socket.exchange(-1);
  if (fd < 0) return;
  // Without a peer there is nothing to shut down, and that counts as success, so the control block
  // is released below.
  const bool shutDown = !connected || ::shutdown(fd, SHUT_RDWR) == 0;
  ::close(fd);
  m_Handle = nullptr;
  // As the system's socket reports a failed shutdown only after closing, the control block is
  // then kept; the next RecreateSocket releases it.
  if (!shutDown) return;
  if (m_Kcp != nullptr) yurtel_ikcp_release(m_Kcp);
  m_Kcp = nullptr;
  m_Conv = 0;
}

int SocketKCP::SocketSend(const std::uint8_t* buffer, int offset, int size, int /*socketFlags*/) {
  if (m_Kcp == nullptr || m_Socket.load() < 0) {
    LogException("SocketSend error no socket");
    return size;
  }
  const std::uint8_t* data = buffer;
  std::vector<std::uint8_t> bigger;
  // With an offset the bytes go through a scratch buffer: offset 10 and size 100 copy bytes 10 to
  // 109 to its start. A size above 32768 gets a temporary vector instead. Either may be reused
  // afterwards, since KCP copies what it queues.
  if (offset > 0) {
    std::uint8_t* to = m_TempBytes.data();
    if (static_cast<int>(m_TempBytes.size()) < size) {
      bigger.resize(static_cast<size_t>(size));
      to = bigger.data();
    }
    std::memcpy(to, buffer + offset, static_cast<size_t>(size));
    data = to;
  }
  const int rc = yurtel_ikcp_send(m_Kcp, reinterpret_cast<const char*>(data), size);
  if (rc < 0) {
    LogException("SocketSend error message not queued " + std::to_string(rc));
  }
  return size;
}

int SocketKCP::SocketReceive(std::uint8_t* buffer, int offset, int size, int /*socketFlags*/) {
  if (m_Kcp == nullptr) return 0;
  int peek = yurtel_ikcp_peeksize(m_Kcp);
  // The library answers a negative size while no complete message is waiting, so 0 here means
  // "nothing yet", not a closed connection.
  if (peek <= 0) return 0;
  // The message isn't taken out; it stays at the head of the library's queue.
  if (peek > static_cast<int>(m_TempBytes.size())) {
    LogException(foundation::FLog::Format(
        "SocketKCP.SocketReceive peekSize({0})>= m_TempBytes.Length({1})",
        {foundation::FormatArg(peek), foundation::FormatArg(m_TempBytes.size())}));
    return 0;
  }
  int total = 0;
  int rounds = 0;
  // Joins messages back to back until the queue or the space runs out. With size 10 and messages
  // of 8 and 5 bytes, the first is copied, leaving 2; KCP refuses to cut the second to 2 bytes, so
  // the loop ends with 8 and that message stays queued.
  while (peek > 0 && size > 0) {
    // Takes at most kReceiveLoopLimit messages in one call; the rest wait for the next.
    if (++rounds > kReceiveLoopLimit) {
      foundation::FLog::LogError(kEngine, "SocketReceive loopCheck break!");
      break;
    }
    const int len = std::min(size, peek);
    const int got = yurtel_ikcp_recv(m_Kcp, reinterpret_cast<char*>(m_TempBytes.data()), len);
    if (got < 0 || got > len) {
      LogException("SocketReceive while error message not taken " + std::to_string(got));
      break;
    }
    std::memcpy(buffer + offset, m_TempBytes.data(), static_cast<size_t>(got));
    total += got;
    offset += got;
    size -= got;
    peek = yurtel_ikcp_peeksize(m_Kcp);
  }
  return total;
}

bool SocketKCP::SocketPoll(int microSeconds, SelectMode mode) {
  return PollSocket(m_Socket.load(), mode, microSeconds);
}

bool SocketKCP::SocketPollRead() { return m_Kcp != nullptr && yurtel_ikcp_peeksize(m_Kcp) > 0; }

bool SocketKCP::ConnectAsync(ConnectArgs* connectArgs) {
  const int fd = m_Socket.load();
  if (connectArgs == nullptr || fd < 0) return false;
  connectArgs->UserToken = this;
  sockaddr_storage addr{};
  const socklen_t len = connectArgs->RemoteEndPoint.ToSockAddr(addr);
  if (len == 0) return false;
  connectArgs->pending = false;
  // For UDP, connect sends nothing and only fixes the peer, so the outcome is known at once. A
  // failure still answers true and is found in the record's Error.
  connectArgs->Error = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0
                           ? SocketError::Success
                           : SocketErrorFromErrno(errno);
  if (connectArgs->Completed) connectArgs->Completed(*connectArgs);
  return true;
}

engine::Status SocketKCP::WaitConnect(ConnectArgs& connectArgs, int /*timeoutMs*/) {
  // UserToken ties the record to the transport that started it, so a record from another transport
  // is refused.
  if (connectArgs.UserToken != this) return engine::Failure(SocketCode::kNotConnecting);
  if (connectArgs.Error != SocketError::Success) {
    return engine::Failure(SocketCode::kConnectFailed,
                           std::string(SocketErrorName(connectArgs.Error)));
  }
  return engine::Status::Ok();
}

void SocketKCP::Update(std::int64_t ms) {
  const int fd = m_Socket.load();
  if (fd < 0 || m_Kcp == nullptr) return;
  const auto now = static_cast<std::uint32_t>(ms);
  // Updates only when the library's next due time has come. The signed difference survives the
  // 32-bit wrap: now 1000 against due 1010 gives -10 and waits, while now 5 against due 4294967290
  // gives 11 and runs.
  if (static_cast<std::int32_t>(now - yurtel_ikcp_check(m_Kcp, now)) >= 0) {
    yurtel_ikcp_update(m_Kcp, now);
  }
  if (!PollSocket(fd, SelectMode::SelectRead, 0)) return;
  const ssize_t n = ::recv(fd, m_TempBytes.data(), m_TempBytes.size(), MSG_DONTWAIT);
  if (n < 0) {
    // EAGAIN just means no datagram could be read after all and isn't recorded as an error.
    if (errno != EAGAIN) {
      m_LastError = SocketErrorFromErrno(errno);
      LogException("SocketSend error " + SocketErrorText(errno));
    }
    return;
  }
  // An empty datagram is legal in UDP and doesn't signal an end; it has nothing for the library.
  if (n >= 1) {
    // A datagram of another conversation or a malformed one is dropped whole by the library.
    (void)yurtel_ikcp_input(m_Kcp, reinterpret_cast<const char*>(m_TempBytes.data()), n);
  }
}

}  // namespace net
