#include "net/game_socket_client.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <span>
#include <utility>

#include "app/bi_base.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "foundation/flog.h"
#include "net/socket_code.h"

namespace net {
namespace {

constexpr int kEngine = foundation::LogManager::LogMode_Type_Engine;
// A pooled receive stream whose buffer grew past this for a large frame gets its default size
// back when it returns to the pool.
constexpr std::size_t kPooledStreamKeep = 64 * 1024;
// The connect wait is taken in slices so that a superseded attempt ends soon.
constexpr int kConnectWaitSliceMs = 50;
// The wait between turns of a worker whose transport has no descriptor to wait on, or that
// clocks its transport.
constexpr int kPolledTurnMs = 10;

void LogWarning(std::string_view text) { foundation::FLog::LogWarning(kEngine, text); }
void LogError(std::string_view text) { foundation::FLog::LogError(kEngine, text); }
void LogException(std::string_view text) { foundation::FLog::LogException(kEngine, text); }

// Connect diagnostics and empty pools: warnings in the game client, errors in its engine twin.
template <class Flavour>
void DiagnosticLog(Flavour flavour, std::string_view text) {
  if (flavour == Flavour::kEngine) {
    LogError(text);
  } else {
    LogWarning(text);
  }
}

// A pooled stream starts with no more than its length slot; its buffer grows with the first
// frames it carries and is kept for the next ones.
std::unique_ptr<net::BitMemStream> NewPooledStream(bool reading) {
  return std::make_unique<net::BitMemStream>(net::MemStream::kHeaderSize, reading);
}

// Adds to a receive counter, which only the worker adds to: a load and a store rather than a
// locked add, which would first wait for the receive's own stores to drain (a set or reset from
// another thread at the very moment of a receive can be overwritten by that receive's count).
// Wraps as a locked add does.
void AddReceived(std::atomic<int>& counter, int count) {
  counter.store(static_cast<int>(static_cast<unsigned>(counter.load(std::memory_order_relaxed)) +
                                 static_cast<unsigned>(count)),
                std::memory_order_release);
}

std::string AddressesText(const std::vector<IPAddress>& addresses) {
  std::string text = "[";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) text += ", ";
    text += addresses[i].ToString();
  }
  return text + "]";
}

}  // namespace

GameSocketClient::GameSocketClient(std::optional<int> netConnectedMsgID,
                                   std::unique_ptr<ISocketBase> socket)
    : NetConnectedMsgID(netConnectedMsgID),
      m_SocketBase(std::move(socket)),
      m_WakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_RecvFrame(MAX_RECV_MSG_SIZE, kMaxFrameLength) {
  {
    engine::MutexLock lock(m_RecvLock);
    m_TmpRecvPool.reserve(RECV_QUEUE_SIZE);
    for (int i = 0; i < RECV_QUEUE_SIZE; ++i) m_TmpRecvPool.push_back(NewPooledStream(true));
  }
  {
    engine::MutexLock lock(m_SendLock);
    m_TmpSendPool.reserve(SEND_QUEUE_SIZE);
    for (int i = 0; i < SEND_QUEUE_SIZE; ++i) m_TmpSendPool.push_back(NewPooledStream(false));
  }
}

GameSocketClient::GameSocketClient()
    : m_WakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_RecvFrame(MAX_RECV_MSG_SIZE, kMaxFrameLength) {}

GameSocketClient::GameSocketClient(Flavour flavour, const engine::Seam<MessageToBytes>* noticeHook,
                                   std::optional<int> netConnectedMsgID,
                                   std::unique_ptr<ISocketBase> socket)
    : GameSocketClient(netConnectedMsgID, std::move(socket)) {
  m_Flavour = flavour;
  m_NoticeHook = noticeHook;
}

GameSocketClient::GameSocketClient(Flavour flavour, const engine::Seam<MessageToBytes>* noticeHook)
    : GameSocketClient() {
  m_Flavour = flavour;
  m_NoticeHook = noticeHook;
}

void GameSocketClient::StopForRemoval() {
  if (m_WorkingThread.joinable()) {
    NewAttemptId();
    StopWorker(WAIT_JOIN_WORKER_THREAD);
  }
  CloseTransport();
}

GameSocketClient::~GameSocketClient() {
  DestroyThread();
  if (m_WakeFd >= 0) ::close(m_WakeFd);
}

void GameSocketClient::SetConnectSeamsForTesting(Dns::Resolver resolver, int resolveTimeOutMs,
                                                 int connectTimeOutMs) {
  m_Resolver = std::move(resolver);
  m_ResolveTimeOutMs = resolveTimeOutMs;
  m_ConnectTimeOutMs = connectTimeOutMs;
}

bool GameSocketClient::ConnectServer(const std::string& hostname, int port) {
  HOST_ASSERT_MAIN_THREAD("GameSocketClient::ConnectServer");
  app::BIBase::SetServerIp(hostname);
  SetServerAddress(hostname, port);
  ResetCacheQueue();
  DisconnectServer();
  if (isAlive()) {
    if (m_Flavour == Flavour::kEngine) {
      LogError("WorkingThread abort failed.");
    } else {
      engine::Debug::LogError("GameSOcketClient:WorkingThread abort failed.");
    }
    return false;
  }
  // The old worker may have queued a frame between the reset above and its end: what it received
  // belongs to the old connection.
  ResetCacheQueue();
  if (m_SocketBase == nullptr) return false;
  const int attemptId = NewAttemptId();
  m_WorkerRunning.store(true);
  m_WorkingThread = std::thread(
      [this, attemptId, host = m_Host, port = m_Port] { WorkerMain(attemptId, host, port); });
  return true;
}

void GameSocketClient::SetServerAddress(const std::string& host, int port) {
  m_Host = host;
  m_Port = port;
}

void GameSocketClient::SendSockMsg(std::unique_ptr<BitMemStream> bms) {
  HOST_ASSERT_MAIN_THREAD("GameSocketClient::SendSockMsg");
  if (bms == nullptr) return;
  if (isAlive()) {
    {
      engine::MutexLock lock(m_SendLock);
      m_SendQueue.push_back(std::move(bms));
    }
    WakeWorker();
    return;
  }
  if (m_Flavour == Flavour::kEngine)
    LogException("SendSockMsg failed,Socket has not connected yet.");
  PushNotice(MessageId::MSG_NetConnectFail_Notice);
}

std::unique_ptr<BitMemStream> GameSocketClient::GetIdleSendMsg() {
  std::unique_ptr<BitMemStream> stream;
  {
    engine::MutexLock lock(m_SendLock);
    if (!m_TmpSendPool.empty()) {
      stream = std::move(m_TmpSendPool.back());
      m_TmpSendPool.pop_back();
    }
  }
  if (stream == nullptr) {
    DiagnosticLog(m_Flavour, "m_TmpSendQueue is empty!");
    return NewPooledStream(false);
  }
  if (stream->IsReading()) stream->Invert();
  // Rewound, not cleared: writes never read the bytes they overwrite.
  stream->Clear();
  return stream;
}

std::unique_ptr<BitMemStream> GameSocketClient::TakePooledRecvLocked() {
  if (m_TmpRecvPool.empty()) return nullptr;
  std::unique_ptr<BitMemStream> stream = std::move(m_TmpRecvPool.back());
  m_TmpRecvPool.pop_back();
  return stream;
}

std::unique_ptr<BitMemStream> GameSocketClient::PopIdleRecvStream() {
  std::unique_ptr<BitMemStream> stream;
  {
    engine::MutexLock lock(m_RecvLock);
    stream = TakePooledRecvLocked();
  }
  if (stream == nullptr) {
    DiagnosticLog(m_Flavour, "m_TmpRecvQueue is empty!");
    return NewPooledStream(true);
  }
  if (!stream->IsReading()) stream->Invert();
  return stream;
}

std::unique_ptr<BitMemStream> GameSocketClient::GetIdleRecvMsg() {
  auto stream = PopIdleRecvStream();
  // Rewound and emptied, not cleared: a reading stream reads no further than its data.
  stream->Clear();
  stream->LoadBytes({}, 0, 0);
  return stream;
}

void GameSocketClient::QueueReceived(std::unique_ptr<BitMemStream> stream) {
  engine::MutexLock lock(m_RecvLock);
  QueueReceivedLocked(std::move(stream));
}

void GameSocketClient::QueueReceivedLocked(std::unique_ptr<BitMemStream> stream) {
  const auto bytes = static_cast<std::int64_t>(stream->LengthR());
  m_RecvQueue.push_back(std::move(stream));
  // Only ever changed under m_RecvLock: a plain store is enough.
  m_RecvQueuedCount.store(m_RecvQueuedCount.load(std::memory_order_relaxed) + 1);
  m_RecvQueuedBytes.store(m_RecvQueuedBytes.load(std::memory_order_relaxed) + bytes);
}

std::unique_ptr<BitMemStream> GameSocketClient::QueueReceivedTakeIdle(
    std::unique_ptr<BitMemStream> stream) {
  std::unique_ptr<BitMemStream> idle;
  {
    engine::MutexLock lock(m_RecvLock);
    QueueReceivedLocked(std::move(stream));
    idle = TakePooledRecvLocked();
  }
  if (idle != nullptr && !idle->IsReading()) idle->Invert();
  return idle;
}

void GameSocketClient::KeepPooledSize(std::unique_ptr<BitMemStream>& stream) {
  if (stream->Buffer().size() > kPooledStreamKeep) stream = NewPooledStream(true);
}

void GameSocketClient::ReturnSendStream(std::unique_ptr<BitMemStream> stream) {
  engine::MutexLock lock(m_SendLock);
  m_TmpSendPool.push_back(std::move(stream));
}

int GameSocketClient::ProcessNewMessages() {
  HOST_ASSERT_MAIN_THREAD("GameSocketClient::ProcessNewMessages");
  int handled = 0;
  // A handled stream goes back to the pool under the same lock that takes the next frame.
  std::unique_ptr<BitMemStream> handledStream;
  while (m_RecvQueuedCount.load() > 0) {
    std::unique_ptr<BitMemStream> stream;
    {
      engine::MutexLock lock(m_RecvLock);
      if (handledStream != nullptr) m_TmpRecvPool.push_back(std::move(handledStream));
      if (m_RecvQueue.empty()) break;
      stream = std::move(m_RecvQueue.front());
      m_RecvQueue.pop_front();
      m_RecvQueuedCount.store(m_RecvQueuedCount.load(std::memory_order_relaxed) - 1);
      m_RecvQueuedBytes.store(m_RecvQueuedBytes.load(std::memory_order_relaxed) -
                              static_cast<std::int64_t>(stream->LengthR()));
    }
    OnNewMessage(*stream);
    KeepPooledSize(stream);
    handledStream = std::move(stream);
    ++handled;
  }
  if (handledStream != nullptr) {
    engine::MutexLock lock(m_RecvLock);
    m_TmpRecvPool.push_back(std::move(handledStream));
  }
  // A worker held by the full queue reads again now.
  if (handled > 0 && m_RecvHeld.exchange(false)) WakeWorker();
  return handled;
}

void GameSocketClient::PushNotice(int messageId) {
  const MessageToBytes& toBytes = **m_NoticeHook;
  if (!toBytes) {
    if (m_Flavour == Flavour::kEngine) {
      LogError("SocketClient.funcMessageToBytes not implement");
      return;
    }
    LogWarning("SocketClient.funcMessageToBytes not implement:" + std::to_string(messageId));
    return;
  }
  const std::vector<std::uint8_t> bytes = toBytes(messageId);
  auto stream = GetIdleRecvMsg();
  stream->LoadBytes(bytes, 0, static_cast<int>(bytes.size()));
  QueueReceived(std::move(stream));
}

int GameSocketClient::OnNewMessage(BitMemStream& /*msgin*/) { return 0; }

void GameSocketClient::DisconnectServer() { DisconnectServer(WAIT_JOIN_WORKER_THREAD); }

void GameSocketClient::DisconnectServer(int threadJoinTime) {
  HOST_ASSERT_MAIN_THREAD("GameSocketClient::DisconnectServer");
  if (!m_WorkingThread.joinable()) return;
  NewAttemptId();
  StopWorker(threadJoinTime);
  CloseTransport();
  ResetData();
}

void GameSocketClient::StopWorker(int threadJoinTime) {
  bool ended = true;
  if (threadJoinTime > 0) {
    std::unique_lock lock(m_WorkerEndMutex);
    ended = m_WorkerEndCv.wait_for(lock, std::chrono::milliseconds(threadJoinTime),
                                   [this] { return !m_WorkerRunning.load(); });
  } else {
    ended = !m_WorkerRunning.load();
  }
  if (!ended) LogWarning("Cannot exit working thread,abort it");
  // Every wait of a worker is bounded and a superseded worker leaves at its next check without a
  // notice, so the join ends soon even when the worker was still resolving or connecting.
  m_WorkingThread.join();
}

void GameSocketClient::DestroyThread() {
  isDestroy.store(true);
  WakeWorker();
  if (m_WorkingThread.joinable()) {
    NewAttemptId();
    StopWorker(WAIT_JOIN_WORKER_THREAD);
  }
  CloseTransport();
  engine::MutexLock lock(m_SocketLock);
  m_SocketBase.reset();
}

void GameSocketClient::CloseTransport() {
  engine::MutexLock lock(m_SocketLock);
  if (m_SocketBase != nullptr) m_SocketBase->Disconnect();
}

void GameSocketClient::ResetData() {
  m_TotalSendLength.store(0);
  m_TotalRecvLength.store(0);
  m_BiSendBuffer.store(0);
  m_BiRecvBuffer.store(0);
  m_IsSendingData = false;
  m_SendBuffer = nullptr;
  m_SendBufferPos = 0;
  m_SendBytesLeft = 0;
  if (m_SendingBMS != nullptr) ReturnSendStream(std::move(m_SendingBMS));
  m_RecvFrame.Reset();
  m_ReceiveWasFull = false;
}

void GameSocketClient::ResetCacheQueue() {
  {
    engine::MutexLock lock(m_RecvLock);
    while (!m_RecvQueue.empty()) {
      m_TmpRecvPool.push_back(std::move(m_RecvQueue.front()));
      m_RecvQueue.pop_front();
    }
    m_RecvQueuedCount.store(0);
    m_RecvQueuedBytes.store(0);
  }
  engine::MutexLock lock(m_SendLock);
  while (!m_SendQueue.empty()) {
    m_TmpSendPool.push_back(std::move(m_SendQueue.front()));
    m_SendQueue.pop_front();
  }
}

bool GameSocketClient::IsConnected() {
  engine::MutexLock lock(m_SocketLock);
  return m_SocketBase != nullptr && m_SocketBase->IsConnected();
}

bool GameSocketClient::RecreateSocket(AddressFamily addressFamily) {
  engine::MutexLock lock(m_SocketLock);
  return m_SocketBase != nullptr && m_SocketBase->RecreateSocket(addressFamily);
}

bool GameSocketClient::isAlive() const {
  return m_WorkingThread.joinable() && m_WorkerRunning.load();
}

std::optional<IPAddress> GameSocketClient::GetValidAddress(
    const std::vector<IPAddress>& addresses) {
  for (const IPAddress& address : addresses) {
    if (!address.IsEmpty()) return address;
  }
  return std::nullopt;
}

int GameSocketClient::NewAttemptId() {
  int current = m_LoopThreadId.load();
  int next = 0;
  do {
    next = current == 2147483647 ? 1 : current + 1;
  } while (!m_LoopThreadId.compare_exchange_weak(current, next));
  // A worker waiting between turns sees that it is superseded at once.
  WakeWorker();
  return next;
}

void GameSocketClient::WakeWorker() {
  if (m_WakeFd < 0) return;
  const std::uint64_t one = 1;
  // A full counter (never reached) leaves the descriptor readable all the same.
  [[maybe_unused]] const ssize_t n = ::write(m_WakeFd, &one, sizeof one);
}

bool GameSocketClient::WaitForWork(bool wantRead, int timeoutMs) {
  const int fd = m_Flavour == Flavour::kGame ? m_SocketBase->Descriptor() : -1;
  pollfd fds[2] = {{m_WakeFd, POLLIN, 0}, {fd, 0, 0}};
  nfds_t count = 1;
  if (fd >= 0) {
    fds[1].events = static_cast<short>((wantRead ? POLLIN : 0) | (m_IsSendingData ? POLLOUT : 0));
    count = 2;
  } else if (timeoutMs < 0 || timeoutMs > kPolledTurnMs) {
    timeoutMs = kPolledTurnMs;
  }
  if (fd < 0 && m_IsSendingData) return false;  // the send goes on at once, as before
  if (m_WakeFd < 0) count = 0;
  int n = 0;
  do {
    n = ::poll(count == 0 ? nullptr : fds, count, timeoutMs);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  if ((fds[0].revents & POLLIN) != 0) {
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t r = ::read(m_WakeFd, &value, sizeof value);
  }
  return count == 2 && fds[1].revents != 0;
}

bool GameSocketClient::Superseded(int attemptId) const {
  return m_LoopThreadId.load() != attemptId;
}

// ---- worker ----

void GameSocketClient::WorkerMain(int attemptId, const std::string& host, int port) {
  if (!isDestroy.load() && WorkerConnect(attemptId, host, port)) WorkerLoop(attemptId);
  {
    std::lock_guard lock(m_WorkerEndMutex);
    m_WorkerRunning.store(false);
  }
  m_WorkerEndCv.notify_all();
}

bool GameSocketClient::WorkerConnect(int attemptId, const std::string& host, int port) {
  // A superseded or destroyed attempt ends here without a notice (the newer attempt or the
  // disconnect closes the transport).
  const auto stale = [&] { return Superseded(attemptId) || isDestroy.load(); };
  auto addresses = m_Resolver ? Dns::GetHostAddresses(host, m_ResolveTimeOutMs, m_Resolver)
                              : Dns::GetHostAddresses(host, m_ResolveTimeOutMs);
  if (stale()) return false;
  if (!addresses) {
    if (engine::CodeOf<SocketCode>(addresses.status()) == SocketCode::kResolveTimeOut) {
      LogException("GetHostAddressesAsync fail -> timeOut");
    } else {
      LogError("Socket connect server fail DnsAndSocket ->" + addresses.status().message());
    }
    // A look-up that timed out is a failed attempt too: the notice lets a reconnect go on.
    PushNotice(MessageId::MSG_NetConnectFail_Notice);
    return false;
  }
  if (addresses->empty()) {
    LogError("Socket connect server fail -> 0");
    PushNotice(MessageId::MSG_NetConnectFail_Notice);
    return false;
  }
  const std::optional<IPAddress> address = GetValidAddress(*addresses);
  if (!address) {
    LogError("Socket connect server fail addresses -> " + AddressesText(*addresses));
    PushNotice(MessageId::MSG_NetConnectFail_Notice);
    return false;
  }
  if (!RecreateSocket(address->family)) {
    LogError("Socket connect server fail RecreateSocket");
    PushNotice(MessageId::MSG_NetConnectFail_Notice);
    return false;
  }

  ConnectArgs args;
  args.RemoteEndPoint = IPEndPoint{*address, port};
  args.Completed = [](ConnectArgs&) {};
  const std::string endPoint = args.RemoteEndPoint.ToString();
  const auto failAttempt = [&] {
    CloseTransport();
    ResetData();
    PushNotice(MessageId::MSG_NetConnectFail_Notice);
  };
  if (!m_SocketBase->ConnectAsync(&args)) {
    DiagnosticLog(m_Flavour, "ConnectAsync false:" + endPoint);
    failAttempt();
    return false;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(m_ConnectTimeOutMs);
  const auto msLeft = [&] {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                deadline - std::chrono::steady_clock::now())
                                .count());
  };
  engine::Status status = engine::Status::Ok();
  for (;;) {
    status = m_SocketBase->WaitConnect(args, std::clamp(msLeft(), 0, kConnectWaitSliceMs));
    if (engine::CodeOf<SocketCode>(status) != SocketCode::kConnectTimeOut) break;
    if (stale()) return false;
    if (msLeft() <= 0) break;
  }
  if (stale()) return false;
  switch (engine::CodeOf<SocketCode>(status)) {
    case SocketCode::kOk:
      break;
    case SocketCode::kConnectTimeOut:
      DiagnosticLog(m_Flavour, "ConnectAsync timeOut:" + endPoint);
      failAttempt();
      return false;
    case SocketCode::kConnectFailed:
      LogError("Socket connect server fail -> " + status.message());
      DiagnosticLog(m_Flavour, foundation::FLog::Format(
                                   "Address: {0}, IPv4-Address:{1}, Port: {2}",
                                   {address->ToString(), address->MapToIPv4().ToString(), port}));
      DiagnosticLog(m_Flavour, foundation::FLog::Format("SocketError ThreadId this: {0},  cur: {1}",
                                                        {attemptId, m_LoopThreadId.load()}));
      failAttempt();
      return false;
    default:
      LogError("Socket connect server fail ConnectAsync ->" + status.message());
      failAttempt();
      return false;
  }
  if (NetConnectedMsgID.has_value()) {
    PushNotice(*NetConnectedMsgID);
  } else {
    DiagnosticLog(m_Flavour, "NetConnectedMsgID not has value");
  }
  return true;
}

void GameSocketClient::WorkerLoop(int attemptId) {
  if (isDestroy.load()) return;
  TurnEnd end = TurnEnd::Continue;
  m_LoopStart = std::chrono::steady_clock::now();
  while (end == TurnEnd::Continue) {
    try {
      end = WorkerTurn(attemptId);
    } catch (const std::exception& e) {
      if (m_Flavour == Flavour::kEngine) {
        LogException(std::string("Socket Error ") + e.what());
      } else {
        engine::Debug::LogError(std::string("GameSOcketClient:Socket Error ") + e.what());
      }
      end = TurnEnd::Failure;
    }
    if (isDestroy.load()) return;
  }
  CloseTransport();
  if (end == TurnEnd::Failure) PushNotice(MessageId::MSG_NetDisconnected_Notice);
  ResetData();
}

GameSocketClient::TurnEnd GameSocketClient::WorkerTurn(int attemptId) {
  if (Superseded(attemptId)) return TurnEnd::Quiet;
  // Received frames waiting beyond the bound leave the socket unread until they are drained.
  const bool roomToReceive = m_RecvQueuedCount.load() < kMaxQueuedRecvFrames &&
                             m_RecvQueuedBytes.load() < kMaxQueuedRecvBytes;
  bool readable = false;
  if (m_Flavour == Flavour::kEngine) {
    // The transport's clock: milliseconds since the loop started.
    m_SocketBase->Update(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - m_LoopStart)
                             .count());
    readable = roomToReceive && m_SocketBase->SocketPollRead();
  } else {
    // A poll with a wait also ends early for a send or a stop.
    const int waitUs = pollSeconds.load();
    // The turn after a wait that ended (for a wake-up or the socket) does not wait again.
    if (roomToReceive && waitUs > 0 && !std::exchange(m_WaitEnded, false)) {
      WaitForWork(true, (waitUs + 999) / 1000);
    }
    // A receive that got all it asked for leaves more to read as a rule: the next one goes
    // ahead without asking first (a would-block answer is ignored as usual).
    readable = roomToReceive && (std::exchange(m_ReceiveWasFull, false) ||
                                 m_SocketBase->SocketPoll(0, SelectMode::SelectRead));
  }
  m_ReceivedBytes = false;
  if (readable && !ReceiveStep()) return TurnEnd::Failure;
  if (!SendStep()) return TurnEnd::Failure;
  // A socket that has just delivered bytes is not asked for an error in the same turn; the next
  // turn without bytes asks.
  const bool checkError = m_Flavour == Flavour::kEngine || !m_ReceivedBytes;
  if (checkError && m_SocketBase->SocketPoll(0, SelectMode::SelectError)) {
    if (m_Flavour == Flavour::kEngine) {
      LogException("This Socket has an error.  ");
    } else {
      engine::Debug::LogError("GameSOcketClient:This Socket has an error.");
    }
    return TurnEnd::Failure;
  }
  if (readable || Superseded(attemptId) || isDestroy.load()) return TurnEnd::Continue;
  // Nothing was read: wait for the socket or a wake-up rather than turning on a timer. A worker
  // held by a full receive queue waits for the drain (which wakes it), not for the socket.
  bool wantRead = roomToReceive;
  if (!wantRead) {
    m_RecvHeld.store(true);
    wantRead = m_RecvQueuedCount.load() < kMaxQueuedRecvFrames &&
               m_RecvQueuedBytes.load() < kMaxQueuedRecvBytes;
    if (wantRead) return TurnEnd::Continue;
  }
  WaitForWork(wantRead, -1);
  m_WaitEnded = true;
  return TurnEnd::Continue;
}

bool GameSocketClient::IgnorableSocketError(const char* prefix) {
  const SocketError error = m_SocketBase->LastSocketError();
  if (error == SocketError::WouldBlock || error == SocketError::IOPending ||
      error == SocketError::NoBufferSpaceAvailable) {
    return true;
  }
  LogException(std::string(prefix) + std::string(SocketErrorName(error)));
  return false;
}

bool GameSocketClient::ReceiveStep() {
  const int asked = m_RecvFrame.BytesLeft();
  const int n =
      m_SocketBase->SocketReceive(m_RecvFrame.ReceiveBuffer(), m_RecvFrame.ReceivePos(), asked, 0);
  if (n < 0) return IgnorableSocketError("RecvDataException Error ");
  if (n == 0) {
    LogWarning("disconnect recv len <= 0");
    return false;
  }
  m_ReceivedBytes = true;
  m_ReceiveWasFull = n == asked;
  AddReceived(m_BiRecvBuffer, n);
  AddReceived(m_TotalRecvLength, n + 40);
  switch (m_RecvFrame.Received(n)) {
    case FrameReader::Step::kMore:
      return true;
    case FrameReader::Step::kBadLength:
      LogException("GameSOcketClient:Bad frame length " + std::to_string(m_RecvFrame.BadLength()));
      return false;
    case FrameReader::Step::kFrame: {
      // The frame's buffer becomes the stream's (no copy) and sets its data and position; the
      // reader goes on in the stream's old buffer.
      // The next frame's stream is taken from the pool under the lock that queues this one.
      std::unique_ptr<BitMemStream> stream = std::move(m_NextRecvStream);
      if (stream == nullptr) stream = PopIdleRecvStream();
      stream->TakeFrame(m_RecvFrame);
      m_NextRecvStream = QueueReceivedTakeIdle(std::move(stream));
      return true;
    }
  }
  return true;
}

bool GameSocketClient::SendStep() {
  if (m_IsSendingData) {
    if (!m_SocketBase->SocketPoll(0, SelectMode::SelectWrite)) return true;
    const int n = m_SocketBase->SocketSend(m_SendBuffer, m_SendBufferPos, m_SendBytesLeft, 0);
    if (n < 0) return IgnorableSocketError("SendDataException Error ");
    if (n == 0) {
      LogWarning("send ERROR sendLength = ");
      return true;
    }
    m_SendBufferPos += n;
    m_SendBytesLeft -= n;
    m_BiSendBuffer.fetch_add(n);
    m_TotalSendLength.fetch_add(n + 40);
    if (m_SendBytesLeft > 0) return true;
    m_IsSendingData = false;
    m_SendBuffer = nullptr;
    if (m_SendingBMS != nullptr) ReturnSendStream(std::move(m_SendingBMS));
  }
  std::unique_ptr<BitMemStream> next;
  {
    engine::MutexLock lock(m_SendLock);
    if (m_SendQueue.empty()) return true;
    next = std::move(m_SendQueue.front());
    m_SendQueue.pop_front();
    next->FixMsg();
    // Small frames waiting back to back go out in one send: their bytes are gathered, in order,
    // into the worker's own buffer and their streams go back to the pool at once. One send per
    // frame would cost a pass through the system's network stack each.
    if (!m_SendQueue.empty() && next->Length() + 4 < kSendGatherBytes) {
      m_SendGather.clear();
      for (;;) {
        const auto* bytes = next->Buffer().data();
        m_SendGather.insert(m_SendGather.end(), bytes, bytes + next->Length() + 4);
        m_TmpSendPool.push_back(std::exchange(next, nullptr));
        if (m_SendQueue.empty()) break;
        m_SendQueue.front()->FixMsg();
        if (m_SendGather.size() + m_SendQueue.front()->Length() + 4 > kSendGatherBytes) break;
        next = std::move(m_SendQueue.front());
        m_SendQueue.pop_front();
      }
    }
  }
  if (next == nullptr) {
    m_SendBytesLeft = static_cast<int>(m_SendGather.size());
    m_SendBuffer = m_SendGather.data();
  } else {
    m_SendBytesLeft = static_cast<int>(next->Length()) + 4;
    m_SendBuffer = next->Buffer().data();
    m_SendingBMS = std::move(next);
  }
  m_SendBufferPos = 0;
  m_IsSendingData = true;
  return true;
}

}  // namespace net
