#include "net/socket_base.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "foundation/flog.h"
#include "foundation/log_manager.h"

namespace net {

std::string_view SocketErrorName(SocketError error) {
  switch (error) {
    case SocketError::Success:
      return "Success";
    case SocketError::SocketError:
      return "SocketError";
    case SocketError::IOPending:
      return "IOPending";
    case SocketError::Interrupted:
      return "Interrupted";
    case SocketError::AccessDenied:
      return "AccessDenied";
    case SocketError::Fault:
      return "Fault";
    case SocketError::InvalidArgument:
      return "InvalidArgument";
    case SocketError::TooManyOpenSockets:
      return "TooManyOpenSockets";
    case SocketError::WouldBlock:
      return "WouldBlock";
    case SocketError::InProgress:
      return "InProgress";
    case SocketError::AlreadyInProgress:
      return "AlreadyInProgress";
    case SocketError::NotSocket:
      return "NotSocket";
    case SocketError::MessageSize:
      return "MessageSize";
    case SocketError::ProtocolNotSupported:
      return "ProtocolNotSupported";
    case SocketError::AddressFamilyNotSupported:
      return "AddressFamilyNotSupported";
    case SocketError::AddressAlreadyInUse:
      return "AddressAlreadyInUse";
    case SocketError::AddressNotAvailable:
      return "AddressNotAvailable";
    case SocketError::NetworkDown:
      return "NetworkDown";
    case SocketError::NetworkUnreachable:
      return "NetworkUnreachable";
    case SocketError::ConnectionAborted:
      return "ConnectionAborted";
    case SocketError::ConnectionReset:
      return "ConnectionReset";
    case SocketError::NoBufferSpaceAvailable:
      return "NoBufferSpaceAvailable";
    case SocketError::IsConnected:
      return "IsConnected";
    case SocketError::NotConnected:
      return "NotConnected";
    case SocketError::Shutdown:
      return "Shutdown";
    case SocketError::TimedOut:
      return "TimedOut";
    case SocketError::ConnectionRefused:
      return "ConnectionRefused";
    case SocketError::HostDown:
      return "HostDown";
    case SocketError::HostUnreachable:
      return "HostUnreachable";
  }
  return "SocketError";
}

std::string SocketErrorText(int err) {
  return std::string(SocketErrorName(SocketErrorFromErrno(err))) + " (" + std::strerror(err) + ")";
}

bool SocketHasPeer(int fd) {
  if (fd < 0) return false;
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) return true;
  if (errno != ENOTCONN) {
    foundation::FLog::LogException(
        foundation::LogManager::LogMode_Type_Engine,
        "Socket Exception m_Socket.Connected: " + SocketErrorText(errno));
  }
  return false;
}

int PollFd(int fd, short events, int timeoutMs, short& revents) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    if (n >= 0 || errno != EINTR) {
      revents = p.revents;
      return n;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    timeoutMs = left > 0 ? static_cast<int>(left) : 0;
  }
}

bool PollSocket(int fd, SelectMode mode, int microSeconds) {
  if (fd < 0) return false;
  short events = 0;
  short answer = 0;
  switch (mode) {
    case SelectMode::SelectRead:
      events = POLLIN;
      answer = POLLIN | POLLHUP | POLLERR;  // data, a closed peer or an error: recv answers now
      break;
    case SelectMode::SelectWrite:
      events = POLLOUT;
      answer = POLLOUT | POLLHUP | POLLERR;  // as select: a failed socket lets send report why
      break;
    case SelectMode::SelectError:
      events = POLLPRI;
      answer = POLLPRI | POLLERR;
      break;
  }
  const int waitMs = microSeconds <= 0 ? 0 : (microSeconds + 999) / 1000;
  short revents = 0;
  if (PollFd(fd, events, waitMs, revents) <= 0) return false;
  return (revents & answer) != 0;
}

SocketError SocketErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return SocketError::Success;
    case EINTR:
      return SocketError::Interrupted;
    case EACCES:
    case EPERM:
      return SocketError::AccessDenied;
    case EFAULT:
      return SocketError::Fault;
    case EINVAL:
      return SocketError::InvalidArgument;
    case EMFILE:
    case ENFILE:
      return SocketError::TooManyOpenSockets;
    case EAGAIN:
      return SocketError::WouldBlock;
    case EINPROGRESS:
      return SocketError::InProgress;
    case EALREADY:
      return SocketError::AlreadyInProgress;
    case ENOTSOCK:
    case EBADF:
      return SocketError::NotSocket;
    case EMSGSIZE:
      return SocketError::MessageSize;
    case EPROTONOSUPPORT:
      return SocketError::ProtocolNotSupported;
    case EAFNOSUPPORT:
      return SocketError::AddressFamilyNotSupported;
    case EADDRINUSE:
      return SocketError::AddressAlreadyInUse;
    case EADDRNOTAVAIL:
      return SocketError::AddressNotAvailable;
    case ENETDOWN:
      return SocketError::NetworkDown;
    case ENETUNREACH:
      return SocketError::NetworkUnreachable;
    case ECONNABORTED:
      return SocketError::ConnectionAborted;
    case ECONNRESET:
      return SocketError::ConnectionReset;
    case ENOBUFS:
    case ENOMEM:
      return SocketError::NoBufferSpaceAvailable;
    case EISCONN:
      return SocketError::IsConnected;
    case ENOTCONN:
      return SocketError::NotConnected;
    case EPIPE:
    case ESHUTDOWN:
      return SocketError::Shutdown;
    case ETIMEDOUT:
      return SocketError::TimedOut;
    case ECONNREFUSED:
      return SocketError::ConnectionRefused;
    case EHOSTDOWN:
      return SocketError::HostDown;
    case EHOSTUNREACH:
      return SocketError::HostUnreachable;
    default:
      return SocketError::SocketError;
  }
}

IPAddress IPAddress::Loopback() {
  IPAddress a;
  a.family = AddressFamily::InterNetwork;
  a.bytes[0] = 127;
  a.bytes[3] = 1;
  return a;
}

std::string IPAddress::ToString() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (family == AddressFamily::InterNetwork) {
    ::inet_ntop(AF_INET, bytes.data(), text, sizeof text);
  } else if (family == AddressFamily::InterNetworkV6) {
    ::inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
  }
  return text;
}

IPAddress IPAddress::MapToIPv4() const {
  if (family != AddressFamily::InterNetworkV6) return *this;
  IPAddress v4;
  v4.family = AddressFamily::InterNetwork;
  std::memcpy(v4.bytes.data(), bytes.data() + 12, 4);
  return v4;
}

std::string IPEndPoint::ToString() const {
  if (address.family == AddressFamily::InterNetworkV6) {
    return "[" + address.ToString() + "]:" + std::to_string(port);
  }
  return address.ToString() + ":" + std::to_string(port);
}

socklen_t IPEndPoint::ToSockAddr(sockaddr_storage& out) const {
  std::memset(&out, 0, sizeof out);
  if (address.family == AddressFamily::InterNetwork) {
    auto& in = reinterpret_cast<sockaddr_in&>(out);
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&in.sin_addr, address.bytes.data(), 4);
    return sizeof(sockaddr_in);
  }
  if (address.family == AddressFamily::InterNetworkV6) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(out);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&in6.sin6_addr, address.bytes.data(), 16);
    return sizeof(sockaddr_in6);
  }
  return 0;
}

}  // namespace net
