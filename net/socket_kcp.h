// SocketKCP: the reliable-UDP transport, whole messages over an IPv4 UDP socket computed by the
// native reliable-UDP library (phone/kcp.h). Present and complete; nothing in the start-up
// creates one. Its log lines go to the engine module at the exception level (the loop-check
// line at the error level).
//
// Not locked: the control block is touched only by the thread that calls Update, SocketSend,
// SocketReceive and SocketPollRead (its socket client's worker); the main thread only connects
// and disconnects through the client. Owned by the socket client.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "net/socket_base.h"
#include "phone/kcp.h"

namespace net {

class SocketKCP : public ISocketBase {
 public:
  static constexpr int kTempBufferSize = 32768;
  static constexpr int kReceiveLoopLimit = 1025;

  SocketKCP();
  ~SocketKCP() override;
  SocketKCP(const SocketKCP&) = delete;
  SocketKCP& operator=(const SocketKCP&) = delete;

  // An IPv4 datagram socket (the family is not used) with a control block whose conversation id
  // is the socket's hash.
  bool RecreateSocket(AddressFamily family) override;
  bool IsConnected() override;
  void Disconnect() override;
  // Hands the size bytes from offset to the library; answers size, also after a failure.
  int SocketSend(const std::uint8_t* buffer, int offset, int size, int socketFlags) override;
  // Copies whole pending messages into buffer[offset..], at most size bytes.
  int SocketReceive(std::uint8_t* buffer, int offset, int size, int socketFlags) override;
  bool SocketPoll(int microSeconds, SelectMode mode) override;
  // True when a whole message is pending.
  bool SocketPollRead() override;
  // Fixes the remote end point (a UDP connect completes at once, through the record).
  bool ConnectAsync(ConnectArgs* connectArgs) override;
  engine::Status WaitConnect(ConnectArgs& connectArgs, int timeoutMs) override;
  // Clocks the library (ms must never decrease) and takes at most one received datagram.
  void Update(std::int64_t ms) override;
  SocketError LastSocketError() const override { return m_LastError; }

  // The control block's conversation id (0 without a socket), for a peer to match.
  std::uint32_t Conversation() const { return m_Conv; }
  int Descriptor() const override { return m_Socket.load(); }

 private:
  static int KcpCallBack(const char* buffer, int length, phone::YurtelKcp* kcp, void* user);

  std::atomic<int> m_Socket{-1};
  phone::YurtelKcp* m_Kcp = nullptr;
  // What the library names back to the output callback: this transport while a socket exists.
  void* m_Handle = nullptr;
  std::vector<std::uint8_t> m_TempBytes;
  std::uint32_t m_Conv = 0;
  SocketError m_LastError = SocketError::Success;
};

}  // namespace net
