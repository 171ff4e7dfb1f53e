// TCPClient: the RPC library's public face: one remote endpoint, at most one live TCPConnection at
// a time (a new one per connect), synchronous and asynchronous connect, optional connect on first
// send, and quests sent with a callback object, a callback function or blocking. Its status
// follows its current connection; events of a connection that is no longer current change
// nothing. Every method may be called from any thread; the blocking forms not from a pool task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/result.h"
#include "engine/thread_annotations.h"
#include "rpc/answer_callback.h"
#include "rpc/semaphore.h"
#include "rpc/tcp_connection.h"

namespace rpc {

class TCPClient : public std::enable_shared_from_this<TCPClient> {
 public:
  static std::shared_ptr<TCPClient> Create(std::string host, int port, bool autoConnect = false);
  // `endpoint`: host, colon, decimal port (split at the last colon); anything else is the
  // failure KIRN_EC_CORE_UNKNOWN_ERROR "Invalid endpoint: " + endpoint.
  static engine::Result<std::shared_ptr<TCPClient>> Create(const std::string& endpoint,
                                                           bool autoConnect = false);
  ~TCPClient();

  const std::string& Endpoint() const { return m_endpoint; }
  const std::string& Host() const { return m_host; }
  int Port() const { return m_port; }
  ClientStatus Status();
  bool IsConnected();

  // Seconds; 0 uses the engine's global values.
  void SetConnectTimeout(std::int32_t seconds);
  void SetQuestTimeout(std::int32_t seconds);
  void SetAutoConnect(bool autoConnect);

  // Apply to the next connect.
  void SetConnectionConnectedDelegate(ConnectionConnectedDelegate d);
  void SetConnectionCloseDelegate(ConnectionCloseDelegate d);
  void SetErrorRecorder(std::shared_ptr<ErrorRecorder> r);
  void SetQuestProcessor(std::shared_ptr<IQuestProcessor> p);

  void AsyncConnect();
  // True when connected once the attempt ended.
  bool SyncConnect();
  void AsyncReconnect();
  bool SyncReconnect();
  void Close();

  // False when there is no connection (the callback is then not called); errors found later
  // reach the callback. `timeout` 0: the client's quest time-out, then the engine's.
  bool SendQuest(std::shared_ptr<Quest> quest, std::shared_ptr<IAnswerCallback> callback,
                 std::int32_t timeout = 0);
  bool SendQuest(std::shared_ptr<Quest> quest, AnswerDelegate callback, std::int32_t timeout = 0);
  // Blocking: the answer, or an error answer (20012 without a connection, 20003 past the time-out,
  // 20002 closed); null for a one-way quest. The wait ends at the latest a few seconds after the
  // time-out even when no callback can be delivered.
  std::shared_ptr<Answer> SendQuest(std::shared_ptr<Quest> quest, std::int32_t timeout = 0);
  void SendAnswer(const Answer& answer);

  // The current connection (tests).
  std::shared_ptr<TCPConnection> CurrentConnection();

 private:
  TCPClient(std::string host, int port, bool autoConnect);
  void RealConnect();
  void SetClosedIfCurrent(const TCPConnection* conn);
  void SetConnectedIfCurrent(const TCPConnection* conn);
  std::int32_t EffectiveQuestTimeout(std::int32_t timeout);

  const std::string m_host;
  const int m_port;
  const std::string m_endpoint;
  ManualResetEvent m_syncConnectingEvent;

  engine::Mutex m_interLocker;
  std::int32_t m_connectTimeout HOST_GUARDED_BY(m_interLocker) = 0;
  std::int32_t m_questTimeout HOST_GUARDED_BY(m_interLocker) = 0;
  bool m_autoConnect HOST_GUARDED_BY(m_interLocker) = false;
  ClientStatus m_status HOST_GUARDED_BY(m_interLocker) = ClientStatus::Closed;
  std::shared_ptr<TCPConnection> m_connection HOST_GUARDED_BY(m_interLocker);
  ConnectionConnectedDelegate m_connectConnectedDelegate HOST_GUARDED_BY(m_interLocker);
  ConnectionCloseDelegate m_connectionCloseDelegate HOST_GUARDED_BY(m_interLocker);
  std::shared_ptr<IQuestProcessor> m_questProcessor HOST_GUARDED_BY(m_interLocker);
  std::shared_ptr<ErrorRecorder> m_errorRecorder HOST_GUARDED_BY(m_interLocker);
};

}  // namespace rpc
