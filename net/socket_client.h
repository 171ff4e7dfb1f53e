// SocketClient: the engine library's own game-server socket client, the twin of
// GameSocketClient (same fields, queues, pools, frame format and thread model). Its worker drives
// the transport's clock (Update with the milliseconds since the loop started) and asks the
// transport whether data can be read, so it is the client to use with the KCP transport. It has
// no destroy flag, no application-pause flag and no poll interval; its notices are built by its
// own hook, SocketClient::funcMessageToBytes. Nothing in the host creates one.
//
// Threads: as GameSocketClient (main thread for everything here; the worker touches the
// transport, which is why the KCP control block is only used on the worker). Destroying the
// client ends the worker (a new attempt id and the bounded join) and closes the transport.
#pragma once

#include <memory>
#include <optional>

#include "net/game_socket_client.h"

namespace net {

class SocketClient : private GameSocketClient {
 public:
  using GameSocketClient::MessageToBytes;

  // Filled by whoever uses the client before any connection is made (main thread).
  static inline engine::Seam<MessageToBytes> funcMessageToBytes{"SocketClient.funcMessageToBytes"};

  using GameSocketClient::DEFAULT_RECEIVE_SIZE;
  using GameSocketClient::DEFAULT_SEND_SIZE;
  using GameSocketClient::MAX_RECV_MSG_SIZE;
  using GameSocketClient::RECV_QUEUE_SIZE;
  using GameSocketClient::SEND_QUEUE_SIZE;
  using GameSocketClient::SOCK_TIMEOUT;
  using GameSocketClient::WAIT_JOIN_WORKER_THREAD;

  // No transport: it must be given one (a derived class sets m_SocketBase) before use.
  SocketClient() : GameSocketClient(Flavour::kEngine, &funcMessageToBytes) {}
  SocketClient(std::optional<int> netConnectedMsgID, std::unique_ptr<ISocketBase> socket)
      : GameSocketClient(Flavour::kEngine, &funcMessageToBytes, netConnectedMsgID,
                         std::move(socket)) {}
  ~SocketClient() override { StopForRemoval(); }
  SocketClient(const SocketClient&) = delete;
  SocketClient& operator=(const SocketClient&) = delete;

  using GameSocketClient::BiRecvBuffer;
  using GameSocketClient::BiSendBuffer;
  using GameSocketClient::ConnectServer;
  using GameSocketClient::DisconnectServer;
  using GameSocketClient::GetIdleSendMsg;
  using GameSocketClient::GetTotalRecvLength;
  using GameSocketClient::GetTotalSendLength;
  using GameSocketClient::isAlive;
  using GameSocketClient::IsConnected;
  using GameSocketClient::OnNewMessage;
  using GameSocketClient::ProcessNewMessages;
  using GameSocketClient::ResetData;
  using GameSocketClient::SendSockMsg;
  using GameSocketClient::SetConnectSeamsForTesting;
  using GameSocketClient::SocketForTesting;

  // The id of the notice pushed when a connection is made (set at construction).
  const std::optional<int>& NetConnectedMsgID() const {
    return GameSocketClient::NetConnectedMsgID;
  }

 protected:
  using GameSocketClient::m_SocketBase;
};

}  // namespace net
