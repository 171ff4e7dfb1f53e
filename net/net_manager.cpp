#include "net/net_manager.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/date_time_utility.h"
#include "app/game_log_manager.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/seam.h"
#include "engine/time.h"
#include "foundation/flog.h"
#include "net/socket_tcp.h"
#include "schema/catalogue.h"
#include "schema/envelope.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/message_id.pb.h"
#include "schema/proto/purchase_report_messages.pb.h"

namespace net {

namespace cfg = Velotra::Common::Config;

namespace {

// The module id of the connection's own log lines.
constexpr int kNetLogModule = 2;
// The result code of the error answer that means the player was logged out elsewhere.
constexpr int kKickedOutCode = -10009;
// The connected notice's id.
constexpr int kConnectedNoticeId = cfg::MSG_SocketConnect;
constexpr double kPingInterval = 5;

constexpr int kUpdateBindResponse = cfg::SC_MSG_UpdateBind_Response;
constexpr int kPurchaseReportResponse = cfg::SC_MSG_Purchase_Report_Response;

void PushNow(int eventId, std::vector<std::any> args = {}) {
  app::ClientEventHelper::PushEvent(eventId, std::move(args));
}

// The body of a received frame: the bytes after the length slot.
std::string_view FrameBody(const BitMemStream& stream) {
  const std::uint32_t len = stream.LengthR();
  const std::vector<std::uint8_t>& buf = stream.Buffer();
  if (len == 0 || buf.size() < 4 + static_cast<std::size_t>(len)) return {};
  return {reinterpret_cast<const char*>(buf.data()) + 4, len};
}

// The blob the handlers read, where it lies in the stream (`spill` holds it only when it does not
// start on a byte boundary); a stream with no readable blob gives an error.
engine::Result<std::string_view> BlobBytes(BitMemStream& stream, MemoryStream& spill) {
  auto view = stream.ReadByteView(spill);
  if (!view) return view.status();
  return std::string_view(reinterpret_cast<const char*>(view->data()), view->size());
}

// Calls a Lua handler of a message id or key. An error it raises is logged with its own text on
// the game log, and with the script's stack trace on the engine log (the game log writes nothing
// here).
template <class... A>
void CallLuaHandler(const bridge::LuaFunction& callback, const std::string& registered,
                    const A&... args) {
  std::string error;
  std::string trace;
  try {
    callback.CallOrThrow(args...);
    return;
  } catch (const bridge::LuaException& e) {
    error = e.what();
    trace = e.stackTrace();
  } catch (const std::exception& e) {
    error = e.what();
  }
  app::GameLogManager::LogException(kNetLogModule, "msgId = {0}, callback error = {1}",
                                    {registered, error});
  engine::Debug::Write(engine::LogType::Error,
                       "NetManager: the Lua handler of msgId " + registered + " failed: " + error,
                       trace);
}

// A message decoded by the host from the body, leaving the stream where it was for a later
// dispatch.
template <class T>
engine::Result<T> PeekPB(BitMemStream& stream) {
  engine::Result<T> pb = stream.ReadPB<T>();
  stream.Clear();  // back to the start of the body (the data stays)
  return pb;
}

// Seconds as a double that fits a 64-bit integer once truncated.
std::optional<std::int64_t> TruncateToInt64(double value) {
  if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

NetManager* NetManager::m_Inst = nullptr;

NetManager* NetManager::GetInstance() {
  if (!m_Inst) m_Inst = new NetManager();
  return m_Inst;
}

void NetManager::ResetForTesting() {
  delete m_Inst;
  m_Inst = nullptr;
  s_UtcClock = nullptr;
}

void NetManager::SetUtcClockForTesting(std::function<std::int64_t()> clock) {
  s_UtcClock = std::move(clock);
}

NetManager::NetManager() : GameSocketClient(kConnectedNoticeId, std::make_unique<SocketTCP>()) {}

NetManager::~NetManager() { DestroyThread(); }

double NetManager::Now() { return engine::Time::realtimeSinceStartup(); }

std::int64_t NetManager::UtcSeconds() const {
  if (s_UtcClock) return s_UtcClock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ---- Connection and time ----

bool NetManager::ConnectGameServerGateway() {
  HOST_ASSERT_MAIN_THREAD("NetManager::ConnectGameServerGateway");
  m_VerifyPassed = false;
  m_MsgCount = 0;
  return ConnectServer(app::AppConst::ServerAddr(), app::AppConst::ServerPort());
}

void NetManager::DisconnectServer() {
  ClearUnRspMsgList();
  DisconnectServer(1000);
}

bool NetManager::UpdateNetwork(float deltaTime) {
  HOST_ASSERT_MAIN_THREAD("NetManager::UpdateNetwork");
  if (m_VerifyPassed) {
    if (!isAlive()) {
      m_VerifyPassed = false;
      PushNow(net_event::kNetworkLost);
      return false;
    }
    CheckUnRspMsg();
    if (Now() - m_LastPingTime >= kPingInterval) Ping();
    if (UtcSeconds() - m_LastTimeSync > TIME_SYNC_INTERVAL) TimeSync();
  }
  ProcessNewMessages();
  return true;
}

void NetManager::Ping() {
  const double t = Now();
  cfg::PBPing ping;
  schema::FillPing(t, &ping);
  Send(cfg::MSG_Ping, ping);
  m_LastPingTime = static_cast<float>(t);
}

void NetManager::UpdatePing(const cfg::PBPing& pingMsg) {
  const double nowMs = Now() * 1000;
  const double sentMs = static_cast<double>(pingMsg.timestamp().nanos()) / 1e6 +
                        static_cast<double>(pingMsg.timestamp().seconds()) * 1000;
  const double half = (nowMs - sentMs) * 0.5;
  // A timestamp from far outside the clock's range leaves the value as it was.
  if (std::isfinite(half) && half > std::numeric_limits<int>::min() &&
      half < std::numeric_limits<int>::max()) {
    PingValue = static_cast<int>(half);
  }
}

void NetManager::TimeSync() {
  if (!m_VerifyPassed) return;
  const std::int64_t now = UtcSeconds();
  if (now - m_LastTimeSync <= TIME_SYNC_MIN_INTERVAL) return;
  Send(cfg::MSG_TimeSync_Request, cfg::PBTimeSyncRequest());
  m_LastTimeSync = now - TIME_SYNC_INTERVAL + 10;
}

void NetManager::SetTimeDiff(std::int64_t serverTime, int timeZone) {
  m_serverZone = timeZone == 0 ? 8 : timeZone;
  m_timeDiff = serverTime - static_cast<std::int64_t>(Now() * 1000);
  m_LastTimeSync = UtcSeconds();
}

std::int64_t NetManager::GetCurServerTime() const {
  return m_timeDiff + static_cast<std::int64_t>(Now() * 1000);
}

float NetManager::GetRealTimeFromServerTime(std::int64_t serverTime) const {
  return static_cast<float>(static_cast<double>(serverTime - m_timeDiff) / 1000);
}

float NetManager::GetRealTimeFromServerTime(double serverTime) const {
  const std::optional<std::int64_t> whole = TruncateToInt64(serverTime);
  return GetRealTimeFromServerTime(whole.value_or(0));
}

void NetManager::SwitchServer() { PushNow(net_event::kNetworkLost); }

void NetManager::ErrorCode(int errorCode) {
  app::CsToLuaHelper::GetInstance()->ErrorCodeHandle(errorCode);
}

// ---- Sending ----

void NetManager::SendBuffer(int msgId, std::span<const std::uint8_t> buf, bool isWaitRsp) {
  HOST_ASSERT_MAIN_THREAD("NetManager::SendBuffer");
  const std::string_view body(reinterpret_cast<const char*>(buf.data()), buf.size());
  if (engine::Status s = schema::WrapPacket(msgId, body, schema::PassThrough::kIdText, &m_DataBox);
      !s) {
    foundation::FLog::LogError(kNetLogModule, "msgId = {0}, Serialize error = {1}", msgId,
                               s.message());
    return;
  }
  std::unique_ptr<BitMemStream> stream = GetIdleSendMsg();
  std::uint8_t* dst = stream->BufferToFill(static_cast<std::uint32_t>(m_DataBox.size()));
  std::memcpy(dst + 4, m_DataBox.data(), m_DataBox.size());
  AddToUnRspMsgList(msgId, isWaitRsp);
  SendSockMsg(std::move(stream));
}

void NetManager::LogEncodeFailure(int msgId) {
  foundation::FLog::LogError(kNetLogModule, "msgId = {0}, Serialize error = {1}", msgId,
                             "the message could not be encoded");
}

// ---- Unanswered list ----

void NetManager::AddToUnRspMsgList(int msgId, bool isWait) {
  if (!schema::IsAwaitingAnswerId(msgId)) return;
  UnRspMsgItem item{schema::RequestPairingKey(msgId), static_cast<float>(Now()), isWait};
  engine::MutexLock lock(m_msgReqLock);
  m_unResponseList.push_back(std::move(item));
  m_unResponsePending.store(true, std::memory_order_release);
}

void NetManager::RemoveFromUnRspMsgList(int msgId) {
  if (!schema::IsAwaitingAnswerId(msgId)) return;
  RemoveUnRspByName(schema::ResponsePairingKey(msgId));
}

bool NetManager::RemoveUnRspByName(const std::string& name) {
  engine::MutexLock lock(m_msgReqLock);
  auto it = std::find_if(m_unResponseList.begin(), m_unResponseList.end(),
                         [&](const UnRspMsgItem& item) { return item.name == name; });
  if (it == m_unResponseList.end()) return false;
  m_unResponseList.erase(it);
  m_unResponsePending.store(!m_unResponseList.empty(), std::memory_order_release);
  return true;
}

void NetManager::CheckUnRspMsg() {
  if (!m_unResponsePending.load(std::memory_order_acquire)) return;
  bool timedOut = false;
  {
    engine::MutexLock lock(m_msgReqLock);
    if (!m_unResponseList.empty() &&
        Now() - m_unResponseList.front().time > DEFAULT_UNRSP_TIMEOUT) {
      m_unResponseList.clear();
      m_unResponsePending.store(false, std::memory_order_release);
      timedOut = true;
    }
  }
  // Outside the lock: a handler of the event may send again.
  if (timedOut) PushNow(net_event::kNetworkLost);
}

void NetManager::ClearUnRspMsgList() {
  std::string text;
  {
    engine::MutexLock lock(m_msgReqLock);
    if (m_unResponseList.empty()) return;
    text = "Following request have no response:\r\n";
    for (const UnRspMsgItem& item : m_unResponseList)
      text += foundation::FLog::Format("{0}\r\n", {item.name});
    m_unResponseList.clear();
    m_unResponsePending.store(false, std::memory_order_release);
  }
  foundation::FLog::LogWarning(kNetLogModule, text);
}

std::vector<std::string> NetManager::UnRspMsgNames() const {
  engine::MutexLock lock(m_msgReqLock);
  std::vector<std::string> names;
  for (const UnRspMsgItem& item : m_unResponseList) names.push_back(item.name);
  return names;
}

// ---- Receiving ----

void NetManager::LogDeserializeError(std::string_view idText, std::string_view error) {
  foundation::FLog::LogException(kNetLogModule, "msgId = {0}, Deserialize error = {1}", idText,
                                 error);
}

void NetManager::LogGameDeserializeError(int msgId, const engine::Status& status) {
  app::GameLogManager::LogException(kNetLogModule, "msgId = {0}, Deserialize error = {1}",
                                    {std::to_string(msgId), status.message()});
}

void NetManager::LogConsoleDeserializeError(const std::string& key) {
  engine::Debug::LogWarning(foundation::FLog::Format("msgId = {0}, Deserialize error = {1}",
                                                     {key, "the message could not be decoded"}));
}

int NetManager::OnNewMessage(BitMemStream& msgin) {
  HOST_ASSERT_MAIN_THREAD("NetManager::OnNewMessage");
  // The body is read in place from the frame and moved down to the front of the same stream.
  schema::ReceivedPacketView packet;
  if (engine::Status s = schema::UnwrapPacketView(FrameBody(msgin), &packet); !s) {
    LogDeserializeError("", s.message());
    return -1;
  }
  const int id = packet.msg_id;
  msgin.Clear();
  // A message without a body reaches its handler as an empty payload.
  const std::string_view raw = packet.raw.value_or(std::string_view());
  if (engine::Status s = msgin.LoadPbBytes(
          std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
      !s) {
    LogDeserializeError(std::to_string(id), s.message());
    return -1;
  }
  // The body where it now lies, at the end of the stream's data.
  std::optional<std::string_view> body;
  if (packet.raw) {
    body = std::string_view(
        reinterpret_cast<const char*>(msgin.Buffer().data()) + msgin.DataSize() - raw.size(),
        raw.size());
  }

  // Host-decoded messages that fail to decode are dropped with their line; the frames after
  // them are handled as usual.
  auto failed = [&](const engine::Status& s) {
    LogDeserializeError(std::to_string(id), s.message());
    return 1;
  };

  switch (id) {
    case cfg::SC_MSG_Login_Response:
      m_VerifyPassed = true;
      app::DateTimeUtility::realtimeSinceStartup = static_cast<float>(Now());
      app::CsToLuaHelper::GetInstance()->CloseLuaUI("p_WeekNetworkPanel");
      DisposeMessage(id, 0, msgin);
      return 0;
    case cfg::SC_MSG_PlayerBatch_Push: {
      auto pb = msgin.ReadPB<cfg::PBPlayerBatchPush>();
      if (!pb) return failed(pb.status());
      HandleBatchPush(*pb);
      return 0;
    }
    case cfg::SC_MSG_ErrorCodePush: {
      auto pb = msgin.ReadPB<cfg::PBErrorCodePush>();
      if (!pb) return failed(pb.status());
      HandleErrorCodePush(*pb);
      return 0;
    }
    case cfg::SC_MSG_KickoutPlayerPush: {
      auto pb = msgin.ReadPB<cfg::PBKickoutPlayerPush>();
      if (!pb) return failed(pb.status());
      ErrorCode(pb->ret_code());
      PushNow(net_event::kKickedOut);
      return 0;
    }
    case cfg::SC_MSG_ServerUpdatePush: {
      auto pb = PeekPB<cfg::PBServerUpdatePush>(msgin);
      if (!pb) return failed(pb.status());
      DisposeMessage(id, 0, msgin);
      return 0;
    }
    case kUpdateBindResponse: {
      auto pb = PeekPB<cfg::PBUpdateUserBindResponse>(msgin);
      if (!pb) return failed(pb.status());
      if (pb->errcode() != 0) {
        engine::Debug::Log("SC_MSG_UpdateBind_Response:" + std::to_string(pb->errcode()));
        ErrorCode(pb->errcode());
        return 0;
      }
      PushNow(net_event::kBindSucceeded);
      DisposeMessage(id, 0, msgin);
      return 0;
    }
    case kPurchaseReportResponse: {
      engine::Debug::LogWarning("SC_MSG_Purchase_Report_Response");
      auto pb = msgin.ReadPB<cfg::PBPurchaseReportResponse>();
      if (!pb) return failed(pb.status());
      PushNow(net_event::kPurchaseReport, {std::any(std::move(*pb))});
      return 0;
    }
    case cfg::MSG_NetConnectFail_Notice:
    case cfg::MSG_NetDisconnected_Notice:
      m_VerifyPassed = false;
      app::GameLogManager::LogException(
          kNetLogModule, id == cfg::MSG_NetConnectFail_Notice ? "Connect Fail!" : "Disconnected!");
      PushNow(net_event::kNetworkLost);
      return 1;
    case cfg::MSG_TimeSync_Response: {
      auto pb = msgin.ReadPB<cfg::PBTimeSyncResponse>();
      if (!pb) return failed(pb.status());
      const std::optional<std::int64_t> serverTime = TruncateToInt64(pb->servertime());
      if (!serverTime) return failed(engine::Status(1, "server time out of range"));
      SetTimeDiff(*serverTime, pb->time_zone());
      return 0;
    }
    case cfg::SC_MSG_ChangeServerNode_Notify:
      engine::Debug::LogWarning("SC_MSG_ChangeServerNode_Notify");
      if (loadServerAddr) loadServerAddr([] { NetManager::GetInstance()->SwitchServer(); });
      return 0;
    case cfg::MSG_Ping: {
      auto pb = msgin.ReadPB<cfg::PBPing>();
      if (!pb) return failed(pb.status());
      UpdatePing(*pb);
      RemoveFromUnRspMsgList(cfg::MSG_Ping);
      return 0;
    }
    case cfg::MSG_Error:
      return HandleError(msgin, body);
    default:
      DisposeMessage(id, 0, msgin);
      return 0;
  }
}

int NetManager::HandleError(BitMemStream& stream, std::optional<std::string_view> raw) {
  engine::Result<schema::ErrorReply> reply = schema::DecodeErrorReply(raw.value_or(""));
  if (!reply) {
    LogDeserializeError(std::to_string(cfg::MSG_Error), reply.message());
    return 1;
  }
  const int code = reply->code;
  if (code == kKickedOutCode) {
    ErrorCode(code);
    PushNow(net_event::kKickedOut);
    app::CsToLuaHelper::GetInstance()->CloseLuaUI("p_waitPanel");
    return 0;
  }
  int failedId = 0;
  if (reply->has_data) {
    if (!reply->failed_request) {
      LogDeserializeError(std::to_string(cfg::MSG_Error), "data is not a message id");
      return 1;
    }
    failedId = *reply->failed_request;
    // The answer ends the wait of the request it names: its entry is removed under the
    // request's own name (the dispatch below looks for an answer's name).
    const std::string requestKey = schema::RequestPairingKey(failedId);
    if (schema::IsAwaitingAnswerId(failedId) &&
        requestKey != schema::ResponsePairingKey(failedId)) {
      RemoveUnRspByName(requestKey);
    }
    DisposeMessage(failedId, code, stream);
  } else {
    ErrorCode(code);
    app::CsToLuaHelper::GetInstance()->CloseLuaUI("p_waitPanel");
  }
  app::GameLogManager::LogError(kNetLogModule, "MSG_Error - Code {0} : {1} {2}",
                                {std::to_string(code), reply->message, std::to_string(failedId)});
  return 0;
}

void NetManager::DisposeMessage(int msgId, int retcode, BitMemStream& bitStream) {
  RemoveWaitResponseFuncByMsgId(msgId);
  RemoveFromUnRspMsgList(msgId);
  // A copy: the handler may register another one under its id while it runs.
  MsgStreamCallbackDelegate handler;
  if (auto it = MsgCallbacks.find(msgId); it != MsgCallbacks.end()) {
    handler = it->second;
  } else if (auto lit = LuaMsgCallbacks.find(msgId); lit != LuaMsgCallbacks.end()) {
    handler = lit->second;
  } else {
    return;
  }
  handler(msgId, retcode, bitStream);
}

void NetManager::HandleBatchPush(const cfg::PBPlayerBatchPush& push) {
  if (push.entities_size() == 0) return;
  m_pushIdx = m_pushIdx == std::numeric_limits<int>::max() ? 1 : m_pushIdx + 1;
  const int idx = m_pushIdx;
  PushNow(net_event::kBatchPushBegin, {std::any(idx)});
  // An entity names only its id: it holds no nested message to deliver.
  PushNow(net_event::kBatchPushEnd, {std::any(idx)});
}

void NetManager::HandleErrorCodePush(const cfg::PBErrorCodePush& push) {
  app::GameLogManager::LogError(kNetLogModule, "SC_MSG_ErrorCodePush - Code {0} : {1}",
                                {schema::MessageCodeToText(push.err_code()), push.extra_msg()});
  ErrorCode(push.err_code());
}

// ---- Registration ----

void NetManager::Register(int msgId, const bridge::LuaFunction& callback) {
  if (!callback.IsValid()) return;
  LuaRegister(msgId, [callback, msgId](int id, int retcode, BitMemStream& stream) {
    MemoryStream spill;
    engine::Result<std::string_view> bytes = BlobBytes(stream, spill);
    if (!bytes) {
      LogGameDeserializeError(id, bytes.status());
      return;
    }
    CallLuaHandler(callback, std::to_string(msgId), id, retcode, *bytes);
  });
}

void NetManager::LuaRegister(int msgId, MsgStreamCallbackDelegate callback) {
  if (!callback) return;
  LuaMsgCallbacks[msgId] = std::move(callback);
}

void NetManager::Register(int msgId, MsgStreamCallbackDelegate callback) {
  if (!callback) return;
  MsgCallbacks[msgId] = std::move(callback);
}

void NetManager::RegisterCsToLua(const std::string& msgId, const bridge::LuaFunction& callback) {
  if (!callback.IsValid()) return;
  CsToLuaRegister(msgId, [callback, msgId](const std::string& key, BitMemStream& stream) {
    MemoryStream spill;
    engine::Result<std::string_view> bytes = BlobBytes(stream, spill);
    if (!bytes) {
      app::GameLogManager::LogException(kNetLogModule, "msgId = {0}, Deserialize error = {1}",
                                        {msgId, bytes.message()});
      return;
    }
    CallLuaHandler(callback, msgId, key, *bytes);
  });
}

void NetManager::CsToLuaRegister(const std::string& msgId, MsgCallbackDelegate callback) {
  if (!callback) return;
  CsToLuaMsgCallbacks[msgId] = std::move(callback);
}

void NetManager::LuaToCsRegister(const std::string& msgId, MsgLuaCallbackDelegate callback) {
  if (!callback) return;
  LuaToCsMsgCallbacks[msgId] = std::move(callback);
}

// ---- Local delivery ----

void NetManager::CsToLuaDisposeMessage(const std::string& msgId, BitMemStream& bitStream) {
  auto it = CsToLuaMsgCallbacks.find(msgId);
  if (it == CsToLuaMsgCallbacks.end()) return;
  MsgCallbackDelegate handler = it->second;
  handler(msgId, bitStream);
}

void NetManager::LuaToCsDisposeMessage(const std::string& msgId, const bridge::Bytes& luabyte) {
  auto it = LuaToCsMsgCallbacks.find(msgId);
  if (it == LuaToCsMsgCallbacks.end()) return;
  MsgLuaCallbackDelegate handler = it->second;
  handler(msgId, luabyte);
}

void NetManager::HandOverToLua(const std::string& msgId, std::span<const std::uint8_t> bytes) {
  BitMemStream stream(false);
  MemoryStream blob(bytes.begin(), bytes.end());
  if (engine::Status s = stream.Serial(blob); !s) {
    app::GameLogManager::LogException(kNetLogModule, "msgId = {0}, Deserialize error = {1}",
                                      {msgId, s.message()});
    return;
  }
  stream.Invert();
  CsToLuaDisposeMessage(msgId, stream);
}

// ---- Wait-response functions ----

void NetManager::AddWaitResponseFunc(const bridge::LuaFunction& func, int msgId) {
  auto it = std::find_if(WaitRspFuncDic.begin(), WaitRspFuncDic.end(),
                         [&](const auto& entry) { return entry.first == msgId; });
  if (it == WaitRspFuncDic.end()) {
    WaitRspFuncDic.emplace_back(msgId, std::vector<bridge::LuaFunction>());
    it = std::prev(WaitRspFuncDic.end());
  }
  std::vector<bridge::LuaFunction>& list = it->second;
  const bool known = std::any_of(list.begin(), list.end(), [&](const bridge::LuaFunction& f) {
    return f.Identity() == func.Identity();
  });
  if (!known) list.push_back(func);
}

void NetManager::RemoveWaitResponseFuncByMsgId(int msgId) {
  for (auto& [id, list] : WaitRspFuncDic)
    if (id == msgId) list.clear();
}

void NetManager::DoWaitResponseFuncs() {
  // A snapshot: a function may add or remove waiting functions while it runs.
  std::vector<bridge::LuaFunction> funcs;
  for (const auto& [id, list] : WaitRspFuncDic) funcs.insert(funcs.end(), list.begin(), list.end());
  for (const bridge::LuaFunction& f : funcs) f.Call();
}

int NetManager::WaitResponseFuncCount(int msgId) const {
  for (const auto& [id, list] : WaitRspFuncDic)
    if (id == msgId) return static_cast<int>(list.size());
  return -1;
}

}  // namespace net

namespace net {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"net.NetManager", engine::ResetLayer::Net,
                                         [] { NetManager::ResetForTesting(); }};

}  // namespace
}  // namespace net
