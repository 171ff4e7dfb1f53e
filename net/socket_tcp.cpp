/*
 * Moves bytes over a non-blocking TCP socket, leaving partial sends and message boundaries to the
 * caller. RecreateSocket prepares the descriptor, ConnectAsync starts the connect, and WaitConnect
 * waits for its end and stores the outcome in the caller's record. The atomic descriptor is the
 * shared state that tells each method whether a socket exists. Failed sends and reads answer -1
 * and leave the reason for LastSocketError.
 */
#include "net/socket_tcp.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "foundation/flog.h"
#include "net/socket_code.h"

namespace net {
namespace {

constexpr int kEngine = foundation::LogManager::LogMode_Type_Engine;

void LogException(std::string_view text) { foundation::FLog::LogException(kEngine, text); }

bool SetInt(int fd, int level, int name, int value) {
  return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us.
bool SetTimeOut(int fd, int name, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return ::setsockopt(fd, SOL_SOCKET, name, &tv, sizeof tv) == 0;
}

}  // namespace

SocketTCP::~SocketTCP() {
  const int fd = m_Socket.exchange(-1);
  if (fd >= 0) ::close(fd);
}

bool SocketTCP::RecreateSocket(AddressFamily family) {
  if (m_Socket.load() >= 0) {
    LogException("RecreateSocket m_Socket != null");
    return false;
  }
  // Any family other than InterNetworkV6 gets an IPv4 socket.
  const int domain = family == AddressFamily::InterNetworkV6 ? AF_INET6 : AF_INET;
  const int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    LogException("Socket create error " + SocketErrorText(errno));
    return false;
  }
  // The present flags are read first so that O_NONBLOCK is added to them and doesn't replace them.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  // The chain stops at the first failing call, so errno describes that one. Buffer sizes are set
  // before connecting because TCP settles its window scaling during the handshake. TCP_NODELAY
  // lets small writes go out without waiting to be merged.
  if (!SetTimeOut(fd, SO_SNDTIMEO, kSendTimeOutMs) ||
      !SetTimeOut(fd, SO_RCVTIMEO, kReceiveTimeOutMs) ||
      !SetInt(fd, SOL_SOCKET, SO_RCVBUF, kReceiveBufferSize) ||
      !SetInt(fd, SOL_SOCKET, SO_SNDBUF, kSendBufferSize) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 || !SetInt(fd, IPPROTO_TCP, TCP_NODELAY, 1)) {
    LogException("Socket create error " + SocketErrorText(errno));
    ::close(fd);
    return false;
  }
  // Keep-alive on; no linger: close returns at once and unsent data is dropped by the system.
  linger noLinger{0, 0};
  if (!SetInt(fd, SOL_SOCKET, SO_KEEPALIVE, 1) ||
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) != 0) {
    // Saved at once, since the calls that build the log text may change errno, and it is used
    // twice.
    const int err = errno;
    LogException("SetSocketOption error " + std::string(std::strerror(err)) + " " +
                 SocketErrorText(err));
    ::close(fd);
    return false;
  }
  // Published only when fully configured; each failure path above closes the descriptor and leaves
  // m_Socket at -1.
  m_Socket.store(fd);
  return true;
}

bool SocketTCP::IsConnected() { return SocketHasPeer(m_Socket.load()); }

void SocketTCP::Disconnect() {
  if (m_Socket.load() < 0) return;
  const bool connected = IsConnected();
  // If two threads get this far, the exchange gives the descriptor to one and -1 to the other, so
  // it is closed once.
  const int fd = m_Socket.exchange(-1);
  if (fd < 0) return;
  if (connected) ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

int SocketTCP::SocketSend(const std::uint8_t* buffer, int offset, int size, int socketFlags) {
  const int fd = m_Socket.load();
  if (fd < 0) {
    m_LastError = SocketError::NotSocket;
    return -1;
  }
  // A zero-time poll, so a full send buffer is reported as WouldBlock without waiting.
  if (!SocketPoll(0, SelectMode::SelectWrite)) {
    m_LastError = SocketError::WouldBlock;
    return -1;
  }
  // MSG_NOSIGNAL: a closed peer is reported as an error, never as SIGPIPE.
  const ssize_t n =
      ::send(fd, buffer + offset, static_cast<size_t>(size), socketFlags | MSG_NOSIGNAL);
  if (n < 0) {
    m_LastError = SocketErrorFromErrno(errno);
    return -1;
  }
  // May be less than size; the caller has to send the remainder.
  return static_cast<int>(n);
}

int SocketTCP::SocketReceive(std::uint8_t* buffer, int offset, int size, int /*socketFlags*/) {
  const int fd = m_Socket.load();
  if (fd < 0) return 0;
  // 0 means the peer has closed its side, the same answer as for a missing socket. No data yet
  // gives -1 with the error taken from errno.
  const ssize_t n = ::recv(fd, buffer + offset, static_cast<size_t>(size), 0);
  if (n < 0) {
    m_LastError = SocketErrorFromErrno(errno);
    return -1;
  }
  return static_cast<int>(n);
}

bool SocketTCP::SocketPoll(int microSeconds, SelectMode mode) {
  return PollSocket(m_Socket.load(), mode, microSeconds);
}

bool SocketTCP::SocketPollRead() { return SocketPoll(0, SelectMode::SelectRead); }

// Settles the record before calling Completed, so the callback sees the final state. It runs on
// the thread that called ConnectAsync or WaitConnect.
void SocketTCP::Complete(ConnectArgs& args, SocketError error) {
  args.pending = false;
  args.Error = error;
  if (args.Completed) args.Completed(args);
}

bool SocketTCP::ConnectAsync(ConnectArgs* connectArgs) {
  const int fd = m_Socket.load();
  if (connectArgs == nullptr || fd < 0) return false;
  connectArgs->UserToken = this;
  sockaddr_storage addr{};
  const socklen_t len = connectArgs->RemoteEndPoint.ToSockAddr(addr);
  if (len == 0) return false;
  connectArgs->pending = true;
  // Three outcomes: done at once, failed at once, or still running. EINPROGRESS and EINTR both
  // leave the connect going in the background, so the record stays pending for WaitConnect. An
  // immediate failure still answers true, with the error in the record.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
    Complete(*connectArgs, SocketError::Success);
  } else if (errno != EINPROGRESS && errno != EINTR) {
    Complete(*connectArgs, SocketErrorFromErrno(errno));
  }
  return true;
}

engine::Status SocketTCP::WaitConnect(ConnectArgs& connectArgs, int timeoutMs) {
  if (connectArgs.UserToken != this) {
    return engine::Failure(SocketCode::kNotConnecting);
  }
  if (connectArgs.pending) {
    const int fd = m_Socket.load();
    if (fd < 0) return engine::Failure(SocketCode::kNotConnecting);
    short revents = 0;
    // A negative limit becomes 0, because poll would take it as "wait for ever".
    const int n = PollFd(fd, POLLOUT, timeoutMs < 0 ? 0 : timeoutMs, revents);
    // The record stays pending and Completed isn't called, so a later call can wait for the same
    // connect again.
    if (n == 0) {
      return engine::Failure(SocketCode::kConnectTimeOut,
                             "connect to " + connectArgs.RemoteEndPoint.ToString() +
                                 " timed out after " + std::to_string(timeoutMs) + " ms");
    }
    int err = 0;
    if (n < 0) {
      err = errno;
    } else {
      socklen_t len = sizeof err;
      // Writability only says that the connect has ended; SO_ERROR says how, with 0 for success.
      // Reading it clears it, so the result is kept in the record, where repeated calls find it.
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    }
    Complete(connectArgs, SocketErrorFromErrno(err));
  }
  if (connectArgs.Error != SocketError::Success) {
    return engine::Failure(SocketCode::kConnectFailed,
                           std::string(SocketErrorName(connectArgs.Error)));
  }
  return engine::Status::Ok();
}

// Nothing to clock: the system runs TCP's timers itself.
void SocketTCP::Update(std::int64_t /*ms*/) {}

}  // namespace net
