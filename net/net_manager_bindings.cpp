#include "net/net_manager_bindings.h"

#include <cstdint>
#include <utility>

#include "bridge/binder.h"
#include "net/game_socket_client.h"
#include "net/net_manager.h"

namespace net {

void RegisterNetManager(bridge::Binder& binder) {
  using N = NetManager;
  binder.BeginClass<N, GameSocketClient>("NetManager")
      .Function("GetInstance", [] { return NetManager::GetInstance(); })
      .Property(
          "PingValue", [](N& n) { return n.PingValue; }, [](N& n, int v) { n.PingValue = v; })
      .Method("MsgCount", [](N& n) { return static_cast<int>(n.MsgCount()); })
      .Method("ConnectGameServerGateway", [](N& n) { return n.ConnectGameServerGateway(); })
      .Method(
          "DisconnectServer", [](N& n) { n.DisconnectServer(); },
          [](N& n, int threadJoinTime) { n.DisconnectServer(threadJoinTime); })
      .Method("UpdateNetwork", [](N& n, float deltaTime) { return n.UpdateNetwork(deltaTime); })
      .Method("TimeSync", [](N& n) { n.TimeSync(); })
      .Method("SetTimeDiff", [](N& n, std::int64_t serverTime,
                                int timeZone) { n.SetTimeDiff(serverTime, timeZone); })
      .Method("GetCurServerTime", [](N& n) { return n.GetCurServerTime(); })
      .Method(
          "GetRealTimeFromServerTime",
          [](N& n, std::int64_t serverTime) { return n.GetRealTimeFromServerTime(serverTime); },
          [](N& n, double serverTime) { return n.GetRealTimeFromServerTime(serverTime); })
      .Method("GetServerZone", [](N& n) { return n.GetServerZone(); })
      .Method("UpdateDefultTimeout", [](N& n, int seconds) { n.UpdateDefultTimeout(seconds); })
      .Method("SwitchServer", [](N& n) { n.SwitchServer(); })
      .Method("ErrorCode", [](N& n, int errorCode) { n.ErrorCode(errorCode); })
      .Method("SendBuffer", [](N& n, int msgId, const bridge::Bytes& buf,
                               bool isWaitRsp) { n.SendBuffer(msgId, buf, isWaitRsp); })
      .Method("Send", [](N& n, int msgId) { n.Send(msgId); })
      .Method("AddToUnRspMsgList",
              [](N& n, int msgId, bool isWait) { n.AddToUnRspMsgList(msgId, isWait); })
      .Method("RemoveFromUnRspMsgList", [](N& n, int msgId) { n.RemoveFromUnRspMsgList(msgId); })
      .Method("CheckUnRspMsg", [](N& n) { n.CheckUnRspMsg(); })
      .Method("ClearUnRspMsgList", [](N& n) { n.ClearUnRspMsgList(); })
      .Method("Register",
              [](N& n, int msgId, LuaMsgStreamCallbackDelegate callback) {
                if (!callback) return;
                // A plain function gets the connection's own wrapper (with its error lines).
                if (!callback.self().IsValid()) {
                  n.Register(msgId, callback.function());
                  return;
                }
                n.LuaRegister(msgId, [callback = std::move(callback)](int id, int retcode,
                                                                      BitMemStream& stream) {
                  if (engine::Result<MemoryStream> bytes = stream.ReadByte()) {
                    callback(id, retcode, *bytes);
                  }
                });
              })
      .Method("RegisterCsToLua",
              [](N& n, const std::string& msgId, LuaMsgCallbackDelegate callback) {
                if (!callback) return;
                if (!callback.self().IsValid()) {
                  n.RegisterCsToLua(msgId, callback.function());
                  return;
                }
                n.CsToLuaRegister(msgId, [callback = std::move(callback)](const std::string& key,
                                                                          BitMemStream& stream) {
                  if (engine::Result<MemoryStream> bytes = stream.ReadByte()) callback(key, *bytes);
                });
              })
      .Method("LuaToCsDisposeMessage",
              [](N& n, const std::string& msgId, const bridge::Bytes& luabyte) {
                n.LuaToCsDisposeMessage(msgId, luabyte);
              })
      .Method("SendLocalMsgCode", [](N& n, int code) { n.SendLocalMsgCode(code); })
      .Method("AddWaitResponseFunc", [](N& n, const bridge::LuaFunction& func,
                                        int msgId) { n.AddWaitResponseFunc(func, msgId); })
      .Method("RemoveWaitResponseFuncByMsgId",
              [](N& n, int msgId) { n.RemoveWaitResponseFuncByMsgId(msgId); })
      .Method("DoWaitResponseFuncs", [](N& n) { n.DoWaitResponseFuncs(); })
      .Method("ClearWaitResponseFuncs", [](N& n) { n.ClearWaitResponseFuncs(); })
      .EndClass();
}

void RegisterMsgStreamCallbackDelegate(bridge::Binder& binder) {
  binder.RegisterDelegate<void(int, int, bridge::Bytes)>("MsgStreamCallbackDelegate");
}

void RegisterMsgLuaCallbackDelegate(bridge::Binder& binder) {
  binder.RegisterDelegate<void(std::string, bridge::Bytes)>("MsgLuaCallbackDelegate");
}

void RegisterMsgCallbackDelegate(bridge::Binder& binder) {
  binder.RegisterDelegate<void(const std::string&, const bridge::Bytes&)>("MsgCallbackDelegate");
}

}  // namespace net
