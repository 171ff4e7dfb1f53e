// TCPConnection: one TCP connection to one endpoint. It connects asynchronously, queues whole
// frames and sends what is queued together, feeds received bytes to a StandardReceiver, matches
// answers to waiting callbacks by sequence number, expires callbacks by second
// (CleanTimeoutedCallbacks, from the engine's routine thread), runs server quests through the quest
// processor, and closes with a close event. Callbacks and quest handlers run on the engine's pool,
// never on the socket completion thread and never under the connection's lock. Log lines go to the
// error recorder. Every method may be called from any thread. A connection is used for one connect.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/thread_annotations.h"
#include "rpc/answer_callback.h"
#include "rpc/async_socket.h"
#include "rpc/error_recorder.h"
#include "rpc/standard_receiver.h"

namespace rpc {

class TCPConnection : public std::enable_shared_from_this<TCPConnection> {
 public:
  static constexpr int MaxRecursionDeepOfReceiveFunction = 10;
  static constexpr int MaxRecursionDeepOfSendFunction = 10;

  static std::shared_ptr<TCPConnection> Create(std::string host, int port);
  ~TCPConnection();
  TCPConnection(const TCPConnection&) = delete;
  TCPConnection& operator=(const TCPConnection&) = delete;

  void SetConnectedDelegate(ConnectionConnectedDelegate d);
  void SetCloseDelegate(ConnectionCloseDelegate d);
  void SetQuestProcessor(std::shared_ptr<IQuestProcessor> p);
  void SetErrorRecorder(std::shared_ptr<ErrorRecorder> r);

  ClientStatus Status();
  const std::string& Endpoint() const { return m_endpoint; }
  std::int64_t ConnectionId() const { return m_connectionId.load(); }

  // `connectTimeout` seconds (the engine's global value when 0 or less) before the routine
  // thread gives up on the connect.
  void AsyncConnect(std::int32_t connectTimeout);
  // `callback` may be null; a one-way quest waits for no answer, so its callback only hears of
  // failures before the frame is queued. `timeoutInSeconds` 0: the engine's global time-out.
  void SendQuest(std::shared_ptr<Quest> quest, std::shared_ptr<IAnswerCallback> callback,
                 std::int32_t timeoutInSeconds);
  void SendAnswer(const Answer& answer);
  void Close();
  // Fails every callback whose expiry second is `currentSeconds` or earlier with
  // KIRN_EC_CORE_TIMEOUT.
  void CleanTimeoutedCallbacks(std::int64_t currentSeconds);

  // Callbacks waiting for an answer (tests and diagnostics).
  std::size_t WaitingCallbackCount();

 private:
  struct AnswerCallbackUnit {
    std::shared_ptr<IAnswerCallback> callback;
    std::uint32_t seqNum = 0;
    std::int64_t timeoutTime = 0;
  };

  TCPConnection(std::string host, int port);

  void IO_Completed(const SocketCompletion& c);
  void ConnectCompleted(const SocketCompletion& c);
  void CloseWhenConnectingError(const std::string& eventFailureText);
  void CannelConnecting() HOST_REQUIRES(m_interLocker);
  void CheckSending();
  void StartSend(bool nested);
  void SendCompleted(const SocketCompletion& c);
  void StartReceive();
  void ReceiveCompleted(const SocketCompletion& c);
  void DealAnswer(std::shared_ptr<Answer> answer);
  void DealQuest(std::shared_ptr<Quest> quest);
  void RunQuestHandler(const QuestProcessDelegate& handler, std::shared_ptr<Quest> quest);
  void RunCallback(std::shared_ptr<IAnswerCallback> callback, std::int32_t errorCode);
  void ClearAllCallback(std::int32_t errorCode);
  void CloseByException(const std::string& message, const std::exception* error,
                        bool socketDisposed);
  void InternalClose(bool fireCloseEvent, bool causedByError, bool reCloseCheck,
                     bool socketDisposed);
  void FireConnected(std::int64_t id, bool connected, const std::string& failureText);
  void Log(const std::string& message);
  void Log(const std::string& message, const std::exception& error);

  const std::string m_host;
  const int m_port;
  const std::string m_endpoint;
  std::shared_ptr<AsyncSocket> m_socket;

  engine::Mutex m_interLocker;
  ClientStatus m_status HOST_GUARDED_BY(m_interLocker) = ClientStatus::Closed;
  std::atomic<bool> m_beginClosing{false};  // set under the lock, read anywhere
  bool m_requireClose HOST_GUARDED_BY(m_interLocker) = false;
  bool m_connectingCanBeCannelled HOST_GUARDED_BY(m_interLocker) = false;
  std::atomic<int> m_connectCompletedSign{0};
  std::atomic<int> m_recursionDeepOfReceiveFunction{0};
  std::atomic<int> m_recursionDeepOfSendFunction{0};
  std::atomic<std::int64_t> m_connectionId{0};

  ConnectionConnectedDelegate m_connectConnectedDelegate HOST_GUARDED_BY(m_interLocker);
  ConnectionCloseDelegate m_connectionCloseDelegate HOST_GUARDED_BY(m_interLocker);
  std::shared_ptr<IQuestProcessor> m_questProcessor HOST_GUARDED_BY(m_interLocker);
  std::shared_ptr<ErrorRecorder> m_errorRecorder HOST_GUARDED_BY(m_interLocker);

  // The send chain: the whole frames being sent together (every frame queued when the chain took
  // them, at most kMaxFramesPerSend; touched only by the chain once taken), their byte count, how
  // far into them the socket got, and the queue.
  static constexpr std::size_t kMaxFramesPerSend = 256;
  void TakeQueuedFrames() HOST_REQUIRES(m_interLocker);
  std::size_t m_currSendOffset HOST_GUARDED_BY(m_interLocker) = 0;
  std::size_t m_currSendLength HOST_GUARDED_BY(m_interLocker) = 0;
  std::vector<std::shared_ptr<const Bytes>> m_currSendBuffer HOST_GUARDED_BY(m_interLocker);
  std::deque<std::shared_ptr<const Bytes>> m_sendQueue HOST_GUARDED_BY(m_interLocker);

  // Driven by one receive completion at a time.
  std::unique_ptr<StandardReceiver> m_receiver;

  std::unordered_map<std::uint32_t, std::shared_ptr<AnswerCallbackUnit>> m_callbackSeqNumMap
      HOST_GUARDED_BY(m_interLocker);
  std::map<std::int64_t, std::set<std::shared_ptr<AnswerCallbackUnit>>> m_callbackTimeoutMap
      HOST_GUARDED_BY(m_interLocker);
};

}  // namespace rpc
