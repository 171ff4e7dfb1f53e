// CsToLuaHelper: the host's calls into the scripts' named global functions, in one place. Each
// operation looks its function up by its dotted name through the Lua host (the miss is logged
// there) and calls it with its arguments; a missing function is skipped.
//
// Main thread only. A process-wide plain singleton. It reaches the Lua host and the registry's
// set-up flag through the hooks of Host (the start-up fills the seam `host`); until then the Lua
// manager is looked up among the scene objects and the set-up flag reads false.
// SendPBToLua hands host-built messages to the game-server connection through the seam
// `messageHandOver` (the start-up fills it with the connection's); while it is empty it logs a
// warning.
#pragma once

#include <google/protobuf/message_lite.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/seam.h"
#include "foundation/singleton_base.h"

namespace app {

class LuaManager;

class CsToLuaHelper : public foundation::SingletonBase<CsToLuaHelper> {
 public:
  struct Host {
    std::function<LuaManager*()> luaManager;       // the registry's Lua manager, or null
    std::function<bool()> hasSetupManager;         // the registry finished its start-up
    std::function<void()> cancelAllNotifications;  // the SDK push facade's CancelAllNotifications
  };
  // The hooks (an empty hook falls back to its default).
  static inline engine::Seam<Host> host{"CsToLuaHelper.host"};

  void SetLoadingparameter(int p_timer, std::string_view p_name, int p_type,
                           std::string_view p_closepanel);
  void BackToLogin();
  void RequestAuthorizationSuccess();
  void AutoLogin();
  void SetStartLuaUI(std::string_view p_panel_name);
  void CloseLuaUI(std::string_view p_panel_name);
  void ShowLuaTip(std::string_view p_msg);
  void ErrorCodeHandle(int p_errcode);
  void ServiceCountDown(std::int64_t p_startTime, std::int64_t p_endTime);
  void InitLocalPushMessage(std::string_view key);
  std::string GetGroupId();
  void NotifyPause(bool pause);
  void CMSCallBack(std::string_view msg);
  void CMSNotice(bool bo);
  void AccountDeleteNotice(std::string_view message);
  void PushEventToLua(int msgId);

  // Hands (class name, encoded message) to the script callback registered under that class name,
  // as if the message had come from the game server: the game-server connection's.
  using MessageHandOver =
      std::function<void(const std::string& p_classname, std::vector<std::uint8_t> bytes)>;
  static inline engine::Seam<MessageHandOver> messageHandOver{"CsToLuaHelper.messageHandOver"};

  // Encodes `p_value` (a Protocol Buffers message; fields as set, required ones not enforced,
  // like the network layer's stream writer) and hands it over under `p_classname`.
  template <class T>
  void SendPBToLua(const T& p_value, std::string_view p_classname) {
    static_assert(std::is_base_of_v<google::protobuf::MessageLite, T>,
                  "SendPBToLua takes a Protocol Buffers message");
    SendEncodedToLua(p_value, p_classname);
  }

 private:
  friend class foundation::SingletonBase<CsToLuaHelper>;
  CsToLuaHelper() = default;
  void SendEncodedToLua(const google::protobuf::MessageLite& message, std::string_view p_classname);
};

}  // namespace app
