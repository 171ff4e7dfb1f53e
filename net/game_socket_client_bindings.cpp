#include "net/game_socket_client_bindings.h"

#include <optional>
#include <string>

#include "bridge/binder.h"
#include "net/game_socket_client.h"

namespace net {

void RegisterGameSocketClient(bridge::Binder& binder) {
  using C = GameSocketClient;
  binder.BeginClass<C>("GameSocketClient")
      .Method("ConnectServer",
              [](C& c, const std::string& host, int port) { return c.ConnectServer(host, port); })
      .Method("SetServerAddress",
              [](C& c, const std::string& host, int port) { c.SetServerAddress(host, port); })
      .Method("ProcessNewMessages", [](C& c) { return c.ProcessNewMessages(); })
      .Method("PushNotice", [](C& c, int messageId) { c.PushNotice(messageId); })
      .Method(
          "DisconnectServer", [](C& c) { c.DisconnectServer(); },
          [](C& c, int threadJoinTime) { c.DisconnectServer(threadJoinTime); })
      .Method("DestroyThread", [](C& c) { c.DestroyThread(); })
      .Method("ResetData", [](C& c) { c.ResetData(); })
      .Method("ResetCacheQueue", [](C& c) { c.ResetCacheQueue(); })
      .Method("IsConnected", [](C& c) { return c.IsConnected(); })
      .Method("GetTotalSendLength", [](C& c) { return c.GetTotalSendLength(); })
      .Method("GetTotalRecvLength", [](C& c) { return c.GetTotalRecvLength(); })
      .Property("isAlive", [](C& c) { return c.isAlive(); })
      .Property(
          "BiSendBuffer", [](C& c) { return c.BiSendBuffer(); },
          [](C& c, int v) { c.SetBiSendBuffer(v); })
      .Property(
          "BiRecvBuffer", [](C& c) { return c.BiRecvBuffer(); },
          [](C& c, int v) { c.SetBiRecvBuffer(v); })
      .Property(
          "pollSeconds", [](C& c) { return c.pollSeconds.load(); },
          [](C& c, int v) { c.pollSeconds.store(v); })
      .Property(
          "isApplicationPause", [](C& c) { return c.isApplicationPause.load(); },
          [](C& c, bool v) { c.isApplicationPause.store(v); })
      .Property("isDestroy", [](C& c) { return c.isDestroy.load(); })
      .Property(
          "NetConnectedMsgID", [](C& c) { return c.NetConnectedMsgID; },
          [](C& c, std::optional<int> v) { c.NetConnectedMsgID = v; })
      .EndClass();
}

}  // namespace net
