// NetManager: the game-server connection. Every game message goes out through it and every
// received frame comes back through it: it wraps requests in the envelope, keeps the list of
// requests waiting for an answer, sends the keep-alive ping and the time sync, handles the ids
// the host reads itself and hands the rest to one handler per id (host handlers before Lua
// handlers), and carries the string-keyed channels between host code and the scripts.
//
// Main thread only, except the unanswered list, which is also guarded by its own lock. The one
// instance is made on first use by GetInstance() and owned by the class.
#pragma once

#include <google/protobuf/message_lite.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bridge/lua_ref.h"
#include "bridge/lua_stack.h"
#include "engine/thread_annotations.h"
#include "net/bit_mem_stream.h"
#include "net/game_socket_client.h"
#include "schema/proto/envelope.pb.h"
#include "schema/proto/server_push_messages.pb.h"
#include "schema/proto/system_messages.pb.h"
#include "schema/wire_format.h"

namespace net {

// A host or Lua handler of a message id: (id, return code, the stream holding the body as one
// length-marked blob).
using MsgStreamCallbackDelegate = std::function<void(int msgId, int retcode, BitMemStream& stream)>;
// A handler of a host-to-Lua key: (key, the stream holding the message as one length-marked blob).
using MsgCallbackDelegate = std::function<void(const std::string& msgId, BitMemStream& stream)>;
// A host handler of a Lua-to-host key: (key, the plain encoded message from the script).
using MsgLuaCallbackDelegate =
    std::function<void(const std::string& msgId, const bridge::Bytes& stream)>;
template <class T>
using MsgPBCallbackDelegate = std::function<void(int msgId, int retcode, const T& data)>;
template <class T>
using MsgStringPBCallbackDelegate = std::function<void(const std::string& msgId, const T& data)>;

// One request waiting for its answer.
struct UnRspMsgItem {
  std::string name;  // the id's catalogue name less "Request" (decimal digits without one)
  float time = 0;    // seconds since start-up when it was queued
  bool isWait = false;
};

// Client event ids this class raises.
namespace net_event {
inline constexpr int kNetworkLost = 100010;
inline constexpr int kKickedOut = 100011;
inline constexpr int kBindSucceeded = 100012;
inline constexpr int kPurchaseReport = 100022;
inline constexpr int kBatchPushBegin = 9601;
inline constexpr int kBatchPushEnd = 9602;
}  // namespace net_event

class NetManager : public GameSocketClient {
 public:
  static NetManager* GetInstance();
  // Tests only: drops the instance (its worker is stopped first); the next GetInstance() makes a
  // new one. Also puts the UTC clock back to the system clock.
  static void ResetForTesting();

  ~NetManager() override;

  // The server-address reload of the start-up services (filled by the start-up composition):
  // asks for the game server's address again and calls the completion once it is stored.
  static inline engine::Seam<std::function<void(std::function<void()> completion)>> loadServerAddr{
      "NetManager.loadServerAddr"};
  // Tests only: the UTC clock in whole seconds (the system clock when empty).
  static void SetUtcClockForTesting(std::function<std::int64_t()> clock);

  static constexpr std::int64_t TIME_SYNC_INTERVAL = 300;
  static constexpr std::int64_t TIME_SYNC_MIN_INTERVAL = 1;
  // The time after which the oldest unanswered request counts as a network loss, in seconds.
  int DEFAULT_UNRSP_TIMEOUT = 10;
  // Half the last measured round trip, in milliseconds.
  int PingValue = 0;

  // The counter's value, then adds 1.
  std::uint16_t MsgCount() { return m_MsgCount++; }
  bool VerifyPassed() const { return m_VerifyPassed; }

  // Connection and time.
  bool ConnectGameServerGateway();
  using GameSocketClient::DisconnectServer;
  void DisconnectServer() override;
  bool UpdateNetwork(float deltaTime);
  void TimeSync();
  void SetTimeDiff(std::int64_t serverTime, int timeZone);
  std::int64_t GetCurServerTime() const;
  float GetRealTimeFromServerTime(std::int64_t serverTime) const;
  float GetRealTimeFromServerTime(double serverTime) const;
  float GetServerZone() const { return static_cast<float>(m_serverZone); }
  void UpdatePing(const Velotra::Common::Config::PBPing& pingMsg);
  void UpdateDefultTimeout(int seconds) { DEFAULT_UNRSP_TIMEOUT = seconds; }
  void SwitchServer();
  void ErrorCode(int errorCode);

  // Sending.
  void SendBuffer(int msgId, std::span<const std::uint8_t> buf, bool isWaitRsp);
  // `data` is encoded by the protocol's wire rules (schema/wire_format.h): an optional field
  // that holds its default is left out.
  template <class T>
  void Send(int msgId, const T& data) {
    T wire(data);
    std::string bytes;
    if (!schema::Encode(wire, &bytes)) {
      LogEncodeFailure(msgId);
      return;
    }
    SendBuffer(msgId, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
               true);
  }
  void Send(int msgId) { Send(msgId, m_empty_pb); }

  // The list of requests waiting for an answer.
  void AddToUnRspMsgList(int msgId, bool isWait);
  void RemoveFromUnRspMsgList(int msgId);
  void CheckUnRspMsg();
  void ClearUnRspMsgList();
  // Diagnostics: the names of the waiting requests, oldest first.
  std::vector<std::string> UnRspMsgNames() const;

  // Receiving.
  int OnNewMessage(BitMemStream& msgin) override;
  void DisposeMessage(int msgId, int retcode, BitMemStream& bitStream);
  void HandleBatchPush(const Velotra::Common::Config::PBPlayerBatchPush& push);
  void HandleErrorCodePush(const Velotra::Common::Config::PBErrorCodePush& push);

  // Registration: each replaces an earlier entry under the same key; an empty callback
  // registers nothing.
  void Register(int msgId, const bridge::LuaFunction& callback);
  void LuaRegister(int msgId, MsgStreamCallbackDelegate callback);
  void Register(int msgId, MsgStreamCallbackDelegate callback);
  template <class T>
  void Register(int msgId, MsgPBCallbackDelegate<T> callback) {
    if (!callback) return;
    Register(msgId, MsgStreamCallbackDelegate(
                        [cb = std::move(callback)](int id, int retcode, BitMemStream& stream) {
                          engine::Result<T> pb = stream.ReadPB<T>();
                          if (!pb) {
                            LogGameDeserializeError(id, pb.status());
                            return;
                          }
                          cb(id, retcode, *pb);
                        }));
  }
  void RegisterCsToLua(const std::string& msgId, const bridge::LuaFunction& callback);
  void CsToLuaRegister(const std::string& msgId, MsgCallbackDelegate callback);
  void LuaToCsRegister(const std::string& msgId, MsgLuaCallbackDelegate callback);
  template <class T>
  void RegisteLuaToCs(const std::string& msgId, MsgStringPBCallbackDelegate<T> callback) {
    if (!callback) return;
    LuaToCsRegister(msgId,
                    [cb = std::move(callback)](const std::string& key, const bridge::Bytes& bytes) {
                      T pb;
                      if (!pb.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
                        LogConsoleDeserializeError(key);
                        return;
                      }
                      cb(key, pb);
                    });
  }

  // Local delivery.
  template <class T>
  void SendLocalMsg(int msgId, const T& pb) {
    BitMemStream stream(false);
    if (engine::Status s = stream.WirtePB(pb); !s) {
      LogGameDeserializeError(msgId, s);
      return;
    }
    stream.Invert();
    DisposeMessage(msgId, 0, stream);
  }
  void CsToLuaDisposeMessage(const std::string& msgId, BitMemStream& bitStream);
  void LuaToCsDisposeMessage(const std::string& msgId, const bridge::Bytes& luabyte);
  // The hand-over of host-built messages to the scripts (CsToLuaHelper::SendPBToLua): the bytes
  // as one length-marked blob in a reading stream, to the host-to-Lua handler of the key.
  void HandOverToLua(const std::string& msgId, std::span<const std::uint8_t> bytes);
  void SendLocalMsgCode(int code) {}

  // Lua functions waiting for an answer (the login manager's).
  void AddWaitResponseFunc(const bridge::LuaFunction& func, int msgId);
  void RemoveWaitResponseFuncByMsgId(int msgId);
  void DoWaitResponseFuncs();
  void ClearWaitResponseFuncs() { WaitRspFuncDic.clear(); }
  // Diagnostics: how many functions wait for `msgId` (-1 when it has no list).
  int WaitResponseFuncCount(int msgId) const;

 private:
  NetManager();
  void Ping();
  std::int64_t UtcSeconds() const;
  static double Now();
  // Removes the oldest waiting entry named `name`; true when one was removed.
  bool RemoveUnRspByName(const std::string& name);
  int HandleError(BitMemStream& stream, std::optional<std::string_view> raw);
  static void LogEncodeFailure(int msgId);
  static void LogGameDeserializeError(int msgId, const engine::Status& status);
  static void LogConsoleDeserializeError(const std::string& key);
  static void LogDeserializeError(std::string_view idText, std::string_view error);

  static NetManager* m_Inst;
  static inline std::function<std::int64_t()> s_UtcClock;
  static inline const Velotra::Common::Config::PBMsgEmpty m_empty_pb{};

  std::uint16_t m_MsgCount = 0;
  bool m_VerifyPassed = false;
  float m_LastPingTime = 0;
  std::int64_t m_timeDiff = 0;
  std::int64_t m_LastTimeSync = 0;
  int m_pushIdx = 0;
  int m_serverZone = 0;
  std::unordered_map<int, MsgStreamCallbackDelegate> MsgCallbacks;
  std::unordered_map<int, MsgStreamCallbackDelegate> LuaMsgCallbacks;
  std::unordered_map<std::string, MsgCallbackDelegate> CsToLuaMsgCallbacks;
  std::unordered_map<std::string, MsgLuaCallbackDelegate> LuaToCsMsgCallbacks;
  std::string m_DataBox;
  mutable engine::Mutex m_msgReqLock;
  std::list<UnRspMsgItem> m_unResponseList HOST_GUARDED_BY(m_msgReqLock);
  // Whether the list holds anything, stored under the lock at each change, so that the per-frame
  // check can pass over an empty list without taking the lock. A change it misses by a hair is
  // seen at the next frame.
  std::atomic<bool> m_unResponsePending{false};
  // In the order the ids were first added.
  std::vector<std::pair<int, std::vector<bridge::LuaFunction>>> WaitRspFuncDic;
};

// A base for host message handlers; nothing derives from it.
class MsgHandlerBase {
 public:
  template <class T>
  static bool SendToServer(int id, const T& pb) {
    NetManager::GetInstance()->Send(id, pb);
    return true;
  }
};

}  // namespace net
