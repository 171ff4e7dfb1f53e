#include "rpc/tcp_connection.h"

#include <utility>
#include <vector>

#include "rpc/async_answer.h"
#include "rpc/client_engine.h"

namespace rpc {

namespace {

constexpr std::int32_t Code(ErrorCode c) { return static_cast<std::int32_t>(c); }

}  // namespace

std::shared_ptr<TCPConnection> TCPConnection::Create(std::string host, int port) {
  std::shared_ptr<TCPConnection> c(new TCPConnection(std::move(host), port));
  std::weak_ptr<TCPConnection> weak = c;
  c->m_socket = AsyncSocket::Create([weak](const SocketCompletion& done) {
    if (auto self = weak.lock()) self->IO_Completed(done);
  });
  return c;
}

TCPConnection::TCPConnection(std::string host, int port)
    : m_host(std::move(host)), m_port(port), m_endpoint(m_host + ":" + std::to_string(port)) {}

TCPConnection::~TCPConnection() {
  if (m_socket) m_socket->Close();
}

void TCPConnection::SetConnectedDelegate(ConnectionConnectedDelegate d) {
  engine::MutexLock lock(m_interLocker);
  m_connectConnectedDelegate = std::move(d);
}

void TCPConnection::SetCloseDelegate(ConnectionCloseDelegate d) {
  engine::MutexLock lock(m_interLocker);
  m_connectionCloseDelegate = std::move(d);
}

void TCPConnection::SetQuestProcessor(std::shared_ptr<IQuestProcessor> p) {
  engine::MutexLock lock(m_interLocker);
  m_questProcessor = std::move(p);
}

void TCPConnection::SetErrorRecorder(std::shared_ptr<ErrorRecorder> r) {
  engine::MutexLock lock(m_interLocker);
  m_errorRecorder = std::move(r);
}

ClientStatus TCPConnection::Status() {
  engine::MutexLock lock(m_interLocker);
  return m_status;
}

std::size_t TCPConnection::WaitingCallbackCount() {
  engine::MutexLock lock(m_interLocker);
  return m_callbackSeqNumMap.size();
}

void TCPConnection::Log(const std::string& message) {
  std::shared_ptr<ErrorRecorder> r;
  {
    engine::MutexLock lock(m_interLocker);
    r = m_errorRecorder;
  }
  if (r) r->RecordError(message);
}

void TCPConnection::Log(const std::string& message, const std::exception& error) {
  std::shared_ptr<ErrorRecorder> r;
  {
    engine::MutexLock lock(m_interLocker);
    r = m_errorRecorder;
  }
  if (r) r->RecordError(message, error);
}

void TCPConnection::FireConnected(std::int64_t id, bool connected, const std::string& failureText) {
  ConnectionConnectedDelegate d;
  {
    engine::MutexLock lock(m_interLocker);
    d = std::move(m_connectConnectedDelegate);
    m_connectConnectedDelegate = nullptr;
  }
  if (!d) return;
  try {
    d(id, m_endpoint, connected);
  } catch (const std::exception& e) {
    Log(failureText, e);
  } catch (...) {
    Log(failureText, RecordedError("unknown error"));
  }
}

void TCPConnection::AsyncConnect(std::int32_t connectTimeout) {
  {
    engine::MutexLock lock(m_interLocker);
    if (m_status != ClientStatus::Closed) return;
    m_status = ClientStatus::Connecting;
  }
  if (!ClientEngine::RegisterConnectingConnection(shared_from_this(), connectTimeout)) {
    {
      engine::MutexLock lock(m_interLocker);
      m_status = ClientStatus::Closed;
      m_beginClosing = true;
    }
    FireConnected(0, false,
                  "Connecting cannel event exception. Remote endpoint: " + m_endpoint + ".");
    {
      engine::MutexLock lock(m_interLocker);
      m_connectionCloseDelegate = nullptr;
    }
    m_socket->Close();
    return;
  }
  m_connectionId = 0;
  m_receiver = std::make_unique<StandardReceiver>(ClientEngine::MaxPayloadSize());
  m_recursionDeepOfReceiveFunction = 0;
  m_recursionDeepOfSendFunction = 0;

  SocketCompletion done;
  switch (m_socket->ConnectAsync(m_host, m_port, &done)) {
    case StartResult::kCompleted:
      ConnectCompleted(done);
      return;
    case StartResult::kPending: {
      engine::MutexLock lock(m_interLocker);
      if (m_requireClose) {
        CannelConnecting();
      } else {
        m_connectingCanBeCannelled = true;
      }
      return;
    }
    case StartResult::kDisposed:
    case StartResult::kInvalidOperation:
      Log("Connect to " + m_endpoint + " failed.", RecordedError("The socket was disposed."));
      CloseWhenConnectingError("Connecting failed event exception. Remote endpoint: " + m_endpoint +
                               ".");
      return;
  }
}

void TCPConnection::CannelConnecting() {
  // The cancelled connect completes with OperationAborted on the completion thread.
  m_socket->CancelConnect();
}

void TCPConnection::IO_Completed(const SocketCompletion& c) {
  switch (c.op) {
    case SocketOperation::Connect:
      ConnectCompleted(c);
      return;
    case SocketOperation::Disconnect:
      return;  // the disconnect is done at once by InternalClose
    case SocketOperation::Receive:
      m_recursionDeepOfReceiveFunction = 0;
      ReceiveCompleted(c);
      return;
    case SocketOperation::Send:
      m_recursionDeepOfSendFunction = 0;
      SendCompleted(c);
      return;
    case SocketOperation::None:
      break;
  }
  CloseByException("IO_Completed exception. LastOperation is " +
                       std::string(SocketOperationName(c.op)) +
                       ". Error SocketAsyncEventArgs is closeAsyncEventArgs or other.",
                   nullptr, false);
}

void TCPConnection::ConnectCompleted(const SocketCompletion& c) {
  if (m_connectCompletedSign.exchange(1) == 1) {
    if (c.error == SocketError::Success) return;
    bool close = false;
    {
      engine::MutexLock lock(m_interLocker);
      if (m_status == ClientStatus::Connecting) m_requireClose = true;
      close = m_status == ClientStatus::Connected;
    }
    if (close) Close();
    return;
  }
  bool requireClose = false;
  {
    engine::MutexLock lock(m_interLocker);
    requireClose = m_requireClose;
  }
  if (c.error != SocketError::Success) {
    if (!requireClose) {
      Log("Connect to " + m_endpoint +
          " failed. Due to SocketError: " + std::string(SocketErrorName(c.error)));
    }
    CloseWhenConnectingError("Connecting failed event exception. Remote endpoint: " + m_endpoint +
                             ".");
    return;
  }
  if (requireClose) {
    // Closed while connecting: the connect is given up like a failed one (back to Closed,
    // unregistered, waiting callbacks failed), with the cancel's event text.
    CloseWhenConnectingError("Connecting cannel event exception. Remote endpoint: " + m_endpoint +
                             ".");
    return;
  }
  m_connectionId = m_socket->Handle();
  FireConnected(m_connectionId, true,
                "Connected event exception. Remote endpoint: " + m_endpoint + ".");
  {
    engine::MutexLock lock(m_interLocker);
    m_status = ClientStatus::Connected;
    requireClose = m_requireClose;
  }
  if (requireClose || !ClientEngine::RegisterConnectedConnection(shared_from_this())) {
    Close();
    return;
  }
  CheckSending();
  StartReceive();
}

void TCPConnection::CloseWhenConnectingError(const std::string& eventFailureText) {
  ClientEngine::UnregisterConnection(this);
  {
    engine::MutexLock lock(m_interLocker);
    if (m_status == ClientStatus::Closed) return;
    m_status = ClientStatus::Closed;
    m_beginClosing = true;
  }
  FireConnected(0, false, eventFailureText);
  {
    engine::MutexLock lock(m_interLocker);
    m_connectionCloseDelegate = nullptr;
  }
  ClearAllCallback(Code(ErrorCode::KIRN_EC_CORE_INVALID_CONNECTION));
  m_socket->Close();
}

void TCPConnection::SendQuest(std::shared_ptr<Quest> quest,
                              std::shared_ptr<IAnswerCallback> callback,
                              std::int32_t timeoutInSeconds) {
  if (!quest) {
    if (callback) RunCallback(callback, Code(ErrorCode::KIRN_EC_CORE_INVALID_PACKAGE));
    return;
  }
  auto raw = quest->Raw();
  if (!raw) {
    if (callback) RunCallback(callback, Code(ErrorCode::KIRN_EC_PROTO_UNKNOWN_ERROR));
    Log("Send quest cannelled. Quest.Raw() exception.", RecordedError(raw.message()));
    return;
  }
  const std::int32_t timeout =
      timeoutInSeconds != 0 ? timeoutInSeconds : ClientEngine::GlobalQuestTimeoutSeconds();
  const std::int64_t expiry = ClientEngine::GetCurrentSeconds() + timeout;
  ClientStatus status;
  {
    engine::MutexLock lock(m_interLocker);
    status = m_status;
    if (status != ClientStatus::Closed) {
      m_sendQueue.push_back(std::make_shared<const Bytes>(*std::move(raw)));
      // A one-way quest gets no answer: nothing waits for one.
      if (callback && quest->IsTwoWay()) {
        auto unit = std::make_shared<AnswerCallbackUnit>(
            AnswerCallbackUnit{callback, quest->SeqNum(), expiry});
        m_callbackSeqNumMap[unit->seqNum] = unit;
        m_callbackTimeoutMap[expiry].insert(unit);
      }
    }
  }
  if (status == ClientStatus::Connected) {
    CheckSending();
  } else if (status == ClientStatus::Closed) {
    if (callback) RunCallback(callback, Code(ErrorCode::KIRN_EC_CORE_INVALID_CONNECTION));
    Log("Send Quest " + quest->Method() + " on closed connection.");
  }
}

void TCPConnection::SendAnswer(const Answer& answer) {
  auto raw = std::make_shared<const Bytes>(answer.Raw());
  bool connected = false;
  {
    engine::MutexLock lock(m_interLocker);
    connected = m_status == ClientStatus::Connected;
    if (connected) m_sendQueue.push_back(std::move(raw));
  }
  if (connected) {
    CheckSending();
  } else {
    Log("Send answer on closed connection.");
  }
}

void TCPConnection::TakeQueuedFrames() {
  m_currSendLength = 0;
  while (!m_sendQueue.empty() && m_currSendBuffer.size() < kMaxFramesPerSend) {
    m_currSendLength += m_sendQueue.front()->size();
    m_currSendBuffer.push_back(std::move(m_sendQueue.front()));
    m_sendQueue.pop_front();
  }
}

void TCPConnection::CheckSending() {
  {
    engine::MutexLock lock(m_interLocker);
    if (!m_currSendBuffer.empty() || m_sendQueue.empty()) return;
    TakeQueuedFrames();
    if (m_beginClosing) return;
    m_currSendOffset = 0;
  }
  StartSend(false);
}

void TCPConnection::StartSend(bool nested) {
  std::vector<iovec> pieces;
  {
    engine::MutexLock lock(m_interLocker);
    std::size_t skip = m_currSendOffset;
    for (const auto& frame : m_currSendBuffer) {
      if (skip >= frame->size()) {
        skip -= frame->size();
        continue;
      }
      // The system's gather list is not const; nothing writes through it.
      pieces.push_back({const_cast<std::uint8_t*>(frame->data()) + skip, frame->size() - skip});
      skip = 0;
    }
  }
  if (pieces.empty()) return;
  SocketCompletion done;
  switch (m_socket->SendAsync(pieces, &done)) {
    case StartResult::kCompleted:
      if (!nested || ++m_recursionDeepOfSendFunction <= MaxRecursionDeepOfSendFunction) {
        SendCompleted(done);
        return;
      }
      m_recursionDeepOfSendFunction = 0;
      if (!ClientEngine::RunTask(
              [self = shared_from_this(), done] { self->SendCompleted(done); })) {
        // Nobody would carry on sending: the connection would hang open.
        CloseByException(
            "Send data to " + m_endpoint + " exception. The task pool refused the work.", nullptr,
            false);
      }
      return;
    case StartResult::kPending:
    case StartResult::kInvalidOperation:
      return;
    case StartResult::kDisposed: {
      const RecordedError e("The socket was disposed.");
      CloseByException("Send data to " + m_endpoint + " exception. Connection is broken.", &e,
                       true);
      return;
    }
  }
}

void TCPConnection::SendCompleted(const SocketCompletion& c) {
  if (c.error != SocketError::Success && !m_beginClosing) {
    CloseByException("Send data to " + m_endpoint +
                         " failed. Due to SocketError: " + std::string(SocketErrorName(c.error)),
                     nullptr, false);
    return;
  }
  {
    engine::MutexLock lock(m_interLocker);
    if (m_currSendBuffer.empty()) return;
    m_currSendOffset += c.bytes;
    if (m_currSendOffset >= m_currSendLength) {
      m_currSendOffset = 0;
      m_currSendBuffer.clear();
      if (m_sendQueue.empty()) return;
      TakeQueuedFrames();
    }
  }
  if (m_beginClosing) return;
  StartSend(true);
}

void TCPConnection::StartReceive() {
  if (m_beginClosing) return;
  SocketCompletion done;
  const StartResult r =
      m_socket->ReceiveAsync(m_receiver->buffer + m_receiver->offset,
                             m_receiver->requireLength - m_receiver->offset, &done);
  switch (r) {
    case StartResult::kCompleted:
      if (++m_recursionDeepOfReceiveFunction <= MaxRecursionDeepOfReceiveFunction) {
        ReceiveCompleted(done);
        return;
      }
      m_recursionDeepOfReceiveFunction = 0;
      if (!ClientEngine::RunTask(
              [self = shared_from_this(), done] { self->ReceiveCompleted(done); })) {
        // Nobody would carry on receiving: the connection would hang open.
        CloseByException(
            "Receive data from " + m_endpoint + " exception. The task pool refused the work.",
            nullptr, false);
      }
      return;
    case StartResult::kPending:
    case StartResult::kInvalidOperation:
      return;
    case StartResult::kDisposed: {
      const RecordedError e("The socket was disposed.");
      CloseByException("Receive data from " + m_endpoint + " exception. Connection is broken.", &e,
                       true);
      return;
    }
  }
}

void TCPConnection::ReceiveCompleted(const SocketCompletion& c) {
  if (c.error != SocketError::Success) {
    if (!m_beginClosing) {
      CloseByException("Receive data from " + m_endpoint +
                           " failed. Due to SocketError: " + std::string(SocketErrorName(c.error)),
                       nullptr, false);
    }
    return;
  }
  if (c.bytes == 0) {
    Close();
    return;
  }
  m_receiver->offset += static_cast<std::uint32_t>(c.bytes);
  if (m_receiver->offset == m_receiver->requireLength) {
    std::shared_ptr<Quest> quest;
    std::shared_ptr<Answer> answer;
    const engine::Status s = m_receiver->Done(&quest, &answer);
    if (!s.ok()) {
      if (engine::CodeOf<MsgPackCode>(s) == MsgPackCode::kReceiverError) {
        CloseByException("Processing received data from " + m_endpoint + " error: " + s.message() +
                             ". Connection will be closed.",
                         nullptr, false);
      } else {
        const RecordedError e(s.message());
        CloseByException("Processing received data from " + m_endpoint +
                             " exception. Connection will be closed.",
                         &e, false);
      }
      return;
    }
    if (answer) DealAnswer(std::move(answer));
    if (quest) DealQuest(std::move(quest));
  }
  StartReceive();
}

void TCPConnection::DealAnswer(std::shared_ptr<Answer> answer) {
  std::shared_ptr<AnswerCallbackUnit> unit;
  {
    engine::MutexLock lock(m_interLocker);
    const auto it = m_callbackSeqNumMap.find(answer->SeqNum());
    if (it == m_callbackSeqNumMap.end()) return;  // late, repeated or never asked for
    unit = std::move(it->second);
    m_callbackSeqNumMap.erase(it);
    const auto set = m_callbackTimeoutMap.find(unit->timeoutTime);
    if (set != m_callbackTimeoutMap.end()) {
      set->second.erase(unit);
      if (set->second.empty()) m_callbackTimeoutMap.erase(set);
    }
  }
  ClientEngine::RunTask(
      [callback = unit->callback, answer = std::move(answer)] { callback->OnAnswer(answer); });
}

void TCPConnection::DealQuest(std::shared_ptr<Quest> quest) {
  std::shared_ptr<IQuestProcessor> processor;
  {
    engine::MutexLock lock(m_interLocker);
    processor = m_questProcessor;
  }
  std::int32_t code = 0;
  const char* text = nullptr;
  QuestProcessDelegate handler;
  if (!processor) {
    code = Code(ErrorCode::KIRN_EC_CORE_INVALID_PACKAGE);
    text = "Client without quest processor.";
  } else {
    handler = processor->GetQuestProcessDelegate(quest->Method());
    if (!handler) {
      code = Code(ErrorCode::KIRN_EC_CORE_UNKNOWN_METHOD);
      text = "This method is not supported by client.";
    }
  }
  if (text) {
    if (quest->IsTwoWay()) {
      Answer a(*quest);
      a.FillErrorInfo(code, text);
      SendAnswer(a);
    }
    return;
  }
  ClientEngine::RunTask(
      [self = shared_from_this(), handler = std::move(handler),
       quest = std::move(quest)]() mutable { self->RunQuestHandler(handler, std::move(quest)); });
}

void TCPConnection::RunQuestHandler(const QuestProcessDelegate& handler,
                                    std::shared_ptr<Quest> quest) {
  AdvancedAnswerInfo::Reset(shared_from_this(), quest);
  std::shared_ptr<Answer> answer;
  try {
    answer = handler(m_connectionId, m_endpoint, quest);
  } catch (const std::exception& e) {
    Log("Run quest process for method: " + quest->Method(), e);
    answer = nullptr;
  } catch (...) {
    Log("Run quest process for method: " + quest->Method(), RecordedError("unknown error"));
    answer = nullptr;
  }
  const bool taken = AdvancedAnswerInfo::Answered();
  if (quest->IsTwoWay() && !taken) {
    if (answer) {
      SendAnswer(*answer);
    } else {
      Answer a(*quest);
      a.FillErrorInfo(ErrorCode::KIRN_EC_CORE_UNKNOWN_ERROR,
                      "Two way quest " + quest->Method() + " lose an answer.");
      SendAnswer(a);
    }
  } else if (answer) {
    Log(quest->IsOneWay() ? "Answer created for one way quest: " + quest->Method()
                          : "Answer created reduplicated for two way quest: " + quest->Method());
  }
}

void TCPConnection::RunCallback(std::shared_ptr<IAnswerCallback> callback, std::int32_t errorCode) {
  ClientEngine::RunTask(
      [callback = std::move(callback), errorCode] { callback->OnException(nullptr, errorCode); });
}

void TCPConnection::CleanTimeoutedCallbacks(std::int64_t currentSeconds) {
  std::set<std::shared_ptr<IAnswerCallback>> callbacks;
  {
    engine::MutexLock lock(m_interLocker);
    auto it = m_callbackTimeoutMap.begin();
    while (it != m_callbackTimeoutMap.end() && it->first <= currentSeconds) {
      for (const auto& unit : it->second) {
        m_callbackSeqNumMap.erase(unit->seqNum);
        callbacks.insert(unit->callback);
      }
      it = m_callbackTimeoutMap.erase(it);
    }
  }
  for (const auto& cb : callbacks) RunCallback(cb, Code(ErrorCode::KIRN_EC_CORE_TIMEOUT));
}

void TCPConnection::ClearAllCallback(std::int32_t errorCode) {
  std::unordered_map<std::uint32_t, std::shared_ptr<AnswerCallbackUnit>> old;
  {
    engine::MutexLock lock(m_interLocker);
    old.swap(m_callbackSeqNumMap);
    m_callbackTimeoutMap.clear();
  }
  for (const auto& [seq, unit] : old) RunCallback(unit->callback, errorCode);
}

void TCPConnection::Close() {
  if (m_beginClosing) return;
  {
    engine::MutexLock lock(m_interLocker);
    switch (m_status) {
      case ClientStatus::Closed:
        return;
      case ClientStatus::Connecting:
        m_requireClose = true;
        if (m_connectingCanBeCannelled) CannelConnecting();
        return;
      case ClientStatus::Connected:
        m_status = ClientStatus::Closed;
        m_beginClosing = true;
        break;
    }
  }
  InternalClose(true, false, false, false);
}

void TCPConnection::CloseByException(const std::string& message, const std::exception* error,
                                     bool socketDisposed) {
  if (error) {
    Log(message, *error);
  } else {
    Log(message);
  }
  InternalClose(true, true, true, socketDisposed);
}

void TCPConnection::InternalClose(bool fireCloseEvent, bool causedByError, bool reCloseCheck,
                                  bool socketDisposed) {
  if (reCloseCheck) {
    engine::MutexLock lock(m_interLocker);
    if (m_status == ClientStatus::Closed) return;
    m_status = ClientStatus::Closed;
    m_beginClosing = true;
  }
  ClientEngine::UnregisterConnection(this);
  ClearAllCallback(Code(ErrorCode::KIRN_EC_CORE_CONNECTION_CLOSED));
  ConnectionCloseDelegate d;
  {
    engine::MutexLock lock(m_interLocker);
    d = std::move(m_connectionCloseDelegate);
    m_connectionCloseDelegate = nullptr;
  }
  if (fireCloseEvent && d) {
    try {
      d(m_connectionId, m_endpoint, causedByError);
    } catch (const std::exception& e) {
      Log("Close event exception. Remote endpoint: " + m_endpoint + ".", e);
    } catch (...) {
      Log("Close event exception. Remote endpoint: " + m_endpoint + ".",
          RecordedError("unknown error"));
    }
  }
  if (!socketDisposed && m_socket->Connected()) m_socket->Shutdown();
  m_socket->Close();
}

}  // namespace rpc
