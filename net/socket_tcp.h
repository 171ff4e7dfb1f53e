// SocketTCP: the live transport, a non-blocking TCP stream socket (POSIX). Its log lines go to
// the engine module at the exception level.
//
// Called by its socket client's worker thread, and by the main thread only through the client's
// connect and disconnect; the socket descriptor is atomic so a disconnect is seen by the worker.
// Owned by the socket client.
#pragma once

#include <atomic>

#include "net/socket_base.h"

namespace net {

class SocketTCP : public ISocketBase {
 public:
  // The socket options set by RecreateSocket.
  static constexpr int kSendTimeOutMs = 90000;
  static constexpr int kReceiveTimeOutMs = 90000;
  static constexpr int kReceiveBufferSize = 65536;
  static constexpr int kSendBufferSize = 32768;

  SocketTCP() = default;
  ~SocketTCP() override;
  SocketTCP(const SocketTCP&) = delete;
  SocketTCP& operator=(const SocketTCP&) = delete;

  bool RecreateSocket(AddressFamily family) override;
  bool IsConnected() override;
  void Disconnect() override;
  int SocketSend(const std::uint8_t* buffer, int offset, int size, int socketFlags) override;
  int SocketReceive(std::uint8_t* buffer, int offset, int size, int socketFlags) override;
  bool SocketPoll(int microSeconds, SelectMode mode) override;
  bool SocketPollRead() override;
  bool ConnectAsync(ConnectArgs* connectArgs) override;
  engine::Status WaitConnect(ConnectArgs& connectArgs, int timeoutMs) override;
  void Update(std::int64_t ms) override;
  SocketError LastSocketError() const override { return m_LastError; }

  // The descriptor, -1 when none.
  int Descriptor() const override { return m_Socket.load(); }

 private:
  static void Complete(ConnectArgs& args, SocketError error);

  std::atomic<int> m_Socket{-1};
  SocketError m_LastError = SocketError::Success;  // the worker's own
};

}  // namespace net
