// ISocketBase: the transport a socket client's worker talks to instead of the operating system's
// socket, with the plain types it passes (address family, poll mode, socket error, address, end
// point, connect record).
//
// A transport is used by one worker thread at a time, and by the main thread only through the
// client's connect and disconnect. The client owns its transport (std::unique_ptr<ISocketBase>).
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace net {

enum class AddressFamily : int { Unspecified = 0, InterNetwork = 2, InterNetworkV6 = 23 };

enum class SelectMode : int { SelectRead = 0, SelectWrite = 1, SelectError = 2 };

// Socket errors by their conventional numbers (the worker tells would-block 10035, I/O pending
// 997 and no buffer space 10055 from the rest).
enum class SocketError : int {
  Success = 0,
  SocketError = -1,
  IOPending = 997,
  Interrupted = 10004,
  AccessDenied = 10013,
  Fault = 10014,
  InvalidArgument = 10022,
  TooManyOpenSockets = 10024,
  WouldBlock = 10035,
  InProgress = 10036,
  AlreadyInProgress = 10037,
  NotSocket = 10038,
  MessageSize = 10040,
  ProtocolNotSupported = 10043,
  AddressFamilyNotSupported = 10047,
  AddressAlreadyInUse = 10048,
  AddressNotAvailable = 10049,
  NetworkDown = 10050,
  NetworkUnreachable = 10051,
  ConnectionAborted = 10053,
  ConnectionReset = 10054,
  NoBufferSpaceAvailable = 10055,
  IsConnected = 10056,
  NotConnected = 10057,
  Shutdown = 10058,
  TimedOut = 10060,
  ConnectionRefused = 10061,
  HostDown = 10064,
  HostUnreachable = 10065,
};

// The error's name ("ConnectionRefused"); "SocketError" for a value not listed.
std::string_view SocketErrorName(SocketError error);
// The socket error for an errno value.
SocketError SocketErrorFromErrno(int err);
// The log text of an errno failure: its socket error's name and its description
// ("ConnectionRefused (Connection refused)").
std::string SocketErrorText(int err);
// Whether the socket `fd` has a peer (false for -1); a failure other than "not connected" is
// logged as "Socket Exception m_Socket.Connected: " with its text.
bool SocketHasPeer(int fd);
// Waits up to `timeoutMs` for `events` on `fd` (an interrupted wait goes on with the time left);
// poll's answer, with the returned events in `revents`.
int PollFd(int fd, short events, int timeoutMs, short& revents);
// Whether the socket `fd` is ready for `mode` within `microSeconds` (false for -1), as select
// answers: readable also on a closed peer or an error, writable also on an error (so that recv or
// send then reports it).
bool PollSocket(int fd, SelectMode mode, int microSeconds);

// An IPv4 or IPv6 address.
struct IPAddress {
  AddressFamily family = AddressFamily::Unspecified;
  std::array<std::uint8_t, 16> bytes{};  // 4 used for IPv4

  static IPAddress Loopback();  // 127.0.0.1
  // The dotted or colon text form; "" for an unspecified address.
  std::string ToString() const;
  // The IPv4 form of an IPv4-mapped IPv6 address (the address itself when IPv4 already).
  IPAddress MapToIPv4() const;
  bool IsEmpty() const { return family == AddressFamily::Unspecified; }
  bool operator==(const IPAddress&) const = default;
};

struct IPEndPoint {
  IPAddress address;
  int port = 0;

  // "127.0.0.1:4000", "[::1]:4000".
  std::string ToString() const;
  // The socket address form; returns its length (0 for an unspecified address).
  socklen_t ToSockAddr(sockaddr_storage& out) const;
};

// The asynchronous connect record: the remote end point, the completion handler (called once,
// on the thread that learns the outcome, with Error set) and the socket it was started on.
struct ConnectArgs {
  IPEndPoint RemoteEndPoint;
  std::function<void(ConnectArgs&)> Completed;
  SocketError Error = SocketError::Success;
  const void* UserToken = nullptr;
  // Set by the transport: a connect was started and has not completed yet.
  bool pending = false;
};

class ISocketBase {
 public:
  virtual ~ISocketBase() = default;

  // True when a fresh socket of the family is ready.
  virtual bool RecreateSocket(AddressFamily family) = 0;
  // True when a socket exists and reports itself connected.
  virtual bool IsConnected() = 0;
  virtual void Disconnect() = 0;
  // Bytes accepted, or -1 (no socket, not writable now, or a socket error: LastSocketError).
  virtual int SocketSend(const std::uint8_t* buffer, int offset, int size, int socketFlags) = 0;
  // Bytes delivered; 0 without a socket or when the peer has closed; -1 on a socket error
  // (LastSocketError; WouldBlock when nothing was there).
  virtual int SocketReceive(std::uint8_t* buffer, int offset, int size, int socketFlags) = 0;
  // The socket's poll answer after waiting at most microSeconds; false without a socket.
  virtual bool SocketPoll(int microSeconds, SelectMode mode) = 0;
  // True when data can be taken at once.
  virtual bool SocketPollRead() = 0;
  // True when a connect was started and completes through the record (at once, inside this call,
  // when its outcome is already known; otherwise inside WaitConnect).
  virtual bool ConnectAsync(ConnectArgs* connectArgs) = 0;
  // Waits at most timeoutMs for the connect started on the record to complete. Ok when connected;
  // SocketCode::kConnectFailed (message: the error's name) when it completed with an error;
  // SocketCode::kConnectTimeOut when it has not completed in time (the handler is not called
  // and the caller closes the transport); SocketCode::kNotConnecting without a started connect.
  virtual engine::Status WaitConnect(ConnectArgs& connectArgs, int timeoutMs) = 0;
  virtual void Update(std::int64_t ms) = 0;
  // The socket's descriptor for a worker's blocking wait, -1 when none (a transport without one
  // is polled).
  virtual int Descriptor() const { return -1; }
  // The error of the last failed send or receive (the calling worker's).
  virtual SocketError LastSocketError() const = 0;
};

}  // namespace net
