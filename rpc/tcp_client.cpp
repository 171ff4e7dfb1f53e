#include "rpc/tcp_client.h"

#include <charconv>
#include <chrono>

#include "rpc/client_engine.h"

namespace rpc {

namespace {

// How long past its time-out a blocking send still waits for the routine thread's time-out
// (it checks once a second) before it gives the time-out answer itself.
constexpr std::int64_t kBlockingGraceSeconds = 3;

}  // namespace

std::shared_ptr<TCPClient> TCPClient::Create(std::string host, int port, bool autoConnect) {
  return std::shared_ptr<TCPClient>(new TCPClient(std::move(host), port, autoConnect));
}

engine::Result<std::shared_ptr<TCPClient>> TCPClient::Create(const std::string& endpoint,
                                                             bool autoConnect) {
  const auto invalid = [&endpoint] {
    return engine::Failure(ErrorCode::KIRN_EC_CORE_UNKNOWN_ERROR, "Invalid endpoint: " + endpoint);
  };
  const std::size_t colon = endpoint.rfind(':');
  if (colon == std::string::npos) return invalid();
  const std::string_view portText = std::string_view(endpoint).substr(colon + 1);
  std::int32_t port = 0;
  const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (ec != std::errc() || end != portText.data() + portText.size() || portText.empty()) {
    return invalid();
  }
  return Create(endpoint.substr(0, colon), port, autoConnect);
}

TCPClient::TCPClient(std::string host, int port, bool autoConnect)
    : m_host(std::move(host)),
      m_port(port),
      m_endpoint(m_host + ":" + std::to_string(port)),
      m_autoConnect(autoConnect),
      m_errorRecorder(ClientEngine::GetErrorRecorder()) {}

TCPClient::~TCPClient() {
  std::shared_ptr<TCPConnection> conn;
  {
    engine::MutexLock lock(m_interLocker);
    conn = std::move(m_connection);
  }
  if (conn) conn->Close();
}

ClientStatus TCPClient::Status() {
  engine::MutexLock lock(m_interLocker);
  return m_status;
}

bool TCPClient::IsConnected() { return Status() == ClientStatus::Connected; }

void TCPClient::SetConnectTimeout(std::int32_t seconds) {
  engine::MutexLock lock(m_interLocker);
  m_connectTimeout = seconds;
}

void TCPClient::SetQuestTimeout(std::int32_t seconds) {
  engine::MutexLock lock(m_interLocker);
  m_questTimeout = seconds;
}

void TCPClient::SetAutoConnect(bool autoConnect) {
  engine::MutexLock lock(m_interLocker);
  m_autoConnect = autoConnect;
}

void TCPClient::SetConnectionConnectedDelegate(ConnectionConnectedDelegate d) {
  engine::MutexLock lock(m_interLocker);
  m_connectConnectedDelegate = std::move(d);
}

void TCPClient::SetConnectionCloseDelegate(ConnectionCloseDelegate d) {
  engine::MutexLock lock(m_interLocker);
  m_connectionCloseDelegate = std::move(d);
}

void TCPClient::SetErrorRecorder(std::shared_ptr<ErrorRecorder> r) {
  engine::MutexLock lock(m_interLocker);
  m_errorRecorder = std::move(r);
}

void TCPClient::SetQuestProcessor(std::shared_ptr<IQuestProcessor> p) {
  engine::MutexLock lock(m_interLocker);
  m_questProcessor = std::move(p);
}

std::shared_ptr<TCPConnection> TCPClient::CurrentConnection() {
  engine::MutexLock lock(m_interLocker);
  return m_connection;
}

void TCPClient::SetClosedIfCurrent(const TCPConnection* conn) {
  engine::MutexLock lock(m_interLocker);
  if (m_connection.get() != conn) return;
  m_status = ClientStatus::Closed;
  m_connection = nullptr;
}

void TCPClient::SetConnectedIfCurrent(const TCPConnection* conn) {
  engine::MutexLock lock(m_interLocker);
  if (m_connection.get() == conn) m_status = ClientStatus::Connected;
}

void TCPClient::RealConnect() {
  std::shared_ptr<TCPConnection> conn;
  std::int32_t timeout = 0;
  {
    engine::MutexLock lock(m_interLocker);
    if (m_status != ClientStatus::Closed) return;
    conn = TCPConnection::Create(m_host, m_port);
    m_connection = conn;
    const std::weak_ptr<TCPClient> weak = weak_from_this();
    const TCPConnection* raw = conn.get();
    conn->SetConnectedDelegate([weak, raw](std::int64_t id, const std::string& ep, bool connected) {
      auto self = weak.lock();
      if (!self) return;
      if (!connected) self->SetClosedIfCurrent(raw);
      ConnectionConnectedDelegate user;
      std::shared_ptr<ErrorRecorder> recorder;
      {
        engine::MutexLock l(self->m_interLocker);
        user = self->m_connectConnectedDelegate;
        recorder = self->m_errorRecorder;
      }
      if (user) {
        try {
          user(id, ep, connected);
        } catch (const std::exception& e) {
          if (recorder) {
            recorder->RecordError("Connected event exception. Remote endpoint: " + ep + ".", e);
          }
        }
      }
      if (connected) self->SetConnectedIfCurrent(raw);
      self->m_syncConnectingEvent.Set();
    });
    conn->SetCloseDelegate([weak, raw](std::int64_t id, const std::string& ep, bool byError) {
      auto self = weak.lock();
      if (!self) return;
      self->SetClosedIfCurrent(raw);
      ConnectionCloseDelegate user;
      {
        engine::MutexLock l(self->m_interLocker);
        user = self->m_connectionCloseDelegate;
      }
      if (user) user(id, ep, byError);
    });
    if (m_questProcessor) conn->SetQuestProcessor(m_questProcessor);
    if (m_errorRecorder) conn->SetErrorRecorder(m_errorRecorder);
    m_status = ClientStatus::Connecting;
    m_syncConnectingEvent.Reset();
    timeout = m_connectTimeout;
  }
  conn->AsyncConnect(timeout);
}

void TCPClient::AsyncConnect() { RealConnect(); }

bool TCPClient::SyncConnect() {
  RealConnect();
  m_syncConnectingEvent.Wait();
  return IsConnected();
}

void TCPClient::AsyncReconnect() {
  Close();
  AsyncConnect();
}

bool TCPClient::SyncReconnect() {
  Close();
  return SyncConnect();
}

void TCPClient::Close() {
  std::shared_ptr<TCPConnection> conn;
  {
    engine::MutexLock lock(m_interLocker);
    conn = std::move(m_connection);
    m_connection = nullptr;
    m_status = ClientStatus::Closed;
    m_syncConnectingEvent.Set();
  }
  if (conn) conn->Close();
}

std::int32_t TCPClient::EffectiveQuestTimeout(std::int32_t timeout) {
  if (timeout != 0) return timeout;
  {
    engine::MutexLock lock(m_interLocker);
    timeout = m_questTimeout;
  }
  return timeout != 0 ? timeout : ClientEngine::GlobalQuestTimeoutSeconds();
}

bool TCPClient::SendQuest(std::shared_ptr<Quest> quest, std::shared_ptr<IAnswerCallback> callback,
                          std::int32_t timeout) {
  bool autoConnect = false;
  {
    engine::MutexLock lock(m_interLocker);
    autoConnect = m_autoConnect;
  }
  if (autoConnect) RealConnect();
  std::shared_ptr<TCPConnection> conn = CurrentConnection();
  if (!conn) return false;
  conn->SendQuest(std::move(quest), std::move(callback), EffectiveQuestTimeout(timeout));
  return true;
}

bool TCPClient::SendQuest(std::shared_ptr<Quest> quest, AnswerDelegate callback,
                          std::int32_t timeout) {
  return SendQuest(std::move(quest), std::make_shared<AnswerDelegateCallback>(std::move(callback)),
                   timeout);
}

std::shared_ptr<Answer> TCPClient::SendQuest(std::shared_ptr<Quest> quest, std::int32_t timeout) {
  if (quest && quest->IsOneWay()) {
    SendQuest(quest, std::shared_ptr<IAnswerCallback>(), timeout);
    return nullptr;
  }
  if (!quest) {
    auto a = std::make_shared<Answer>(0);
    a->FillErrorCode(ErrorCode::KIRN_EC_CORE_INVALID_PACKAGE);
    return a;
  }
  auto callback = std::make_shared<SyncAnswerCallback>(quest);
  const std::int32_t effective = EffectiveQuestTimeout(timeout);
  if (!SendQuest(quest, callback, effective)) {
    auto a = std::make_shared<Answer>(*quest);
    a->FillErrorCode(ErrorCode::KIRN_EC_CORE_INVALID_CONNECTION);
    return a;
  }
  const std::int64_t bound = std::max<std::int64_t>(effective, 0) + kBlockingGraceSeconds;
  return callback->GetAnswer(std::chrono::seconds(bound));
}

void TCPClient::SendAnswer(const Answer& answer) {
  if (auto conn = CurrentConnection()) conn->SendAnswer(answer);
}

}  // namespace rpc
