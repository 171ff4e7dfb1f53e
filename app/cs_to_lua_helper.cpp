#include "app/cs_to_lua_helper.h"

#include <climits>
#include <utility>

#include "app/lua_manager.h"
#include "engine/log.h"
#include "engine/object.h"

namespace app {
namespace {

LuaManager* Manager() {
  if (CsToLuaHelper::host->luaManager) return CsToLuaHelper::host->luaManager();
  return engine::Object::FindObjectOfType<LuaManager>(true);
}

// Calls the function of `name` with the arguments when it exists; false when it does not.
template <class... A>
bool Call(std::string_view name, const A&... args) {
  LuaManager* manager = Manager();
  if (!manager) return false;
  bridge::LuaFunction fn = manager->GetFunction(name);
  if (!fn) return false;
  fn.Call(args...);
  return true;
}

}  // namespace

void CsToLuaHelper::SendEncodedToLua(const google::protobuf::MessageLite& message,
                                     std::string_view p_classname) {
  std::string name(p_classname);
  if (!messageHandOver || !*messageHandOver) {
    engine::Debug::LogWarning("CsToLuaHelper.SendPBToLua( " + name +
                              " ): no game-server connection to hand the message to");
    return;
  }
  size_t size = message.ByteSizeLong();
  std::vector<std::uint8_t> bytes(size);
  if (size > static_cast<size_t>(INT_MAX) ||
      !message.SerializePartialToArray(bytes.data(), static_cast<int>(size))) {
    engine::Debug::LogError("CsToLuaHelper.SendPBToLua( " + name + " ): the " +
                            message.GetTypeName() + " could not be encoded");
    return;
  }
  // A copy: the hand-over may replace itself while it runs.
  MessageHandOver handOver = *messageHandOver;
  handOver(name, std::move(bytes));
}

void CsToLuaHelper::SetLoadingparameter(int p_timer, std::string_view p_name, int p_type,
                                        std::string_view p_closepanel) {
  Call("SetLoadUIPanelName", p_timer, p_name, p_type, p_closepanel);
}

void CsToLuaHelper::BackToLogin() { Call("ShowPanel", std::string_view("p_loginPanel")); }

void CsToLuaHelper::RequestAuthorizationSuccess() {
  Call("p_LobbyCtrl.RequestAuthorizationSuccess");
}

void CsToLuaHelper::AutoLogin() {
  if (!Call("LoginManager.AutoLogin")) engine::Debug::Log("AutoLogin is null");
}

void CsToLuaHelper::SetStartLuaUI(std::string_view p_panel_name) {
  Call("ShowPanel", p_panel_name);
}

void CsToLuaHelper::CloseLuaUI(std::string_view p_panel_name) { Call("ClosePanel", p_panel_name); }

void CsToLuaHelper::ShowLuaTip(std::string_view p_msg) { Call("p_TipsCtrl.MsgText", p_msg); }

void CsToLuaHelper::ErrorCodeHandle(int p_errcode) {
  Call("ErrorCodeHandle.ErrorHandle", p_errcode);
}

void CsToLuaHelper::ServiceCountDown(std::int64_t p_startTime, std::int64_t p_endTime) {
  if (p_startTime != 0)
    Call("CountDownManager.StartCountDown", static_cast<float>(p_startTime),
         static_cast<float>(p_endTime));
  else
    Call("CountDownManager.StopTimer");
}

void CsToLuaHelper::InitLocalPushMessage(std::string_view key) {
  if (host->cancelAllNotifications) host->cancelAllNotifications();
  Call("PushMessageDataManager.InitLocalPushMessage", key);
}

std::string CsToLuaHelper::GetGroupId() {
  LuaManager* manager = Manager();
  if (!manager) return {};
  bridge::LuaFunction fn = manager->GetFunction("PlayerDataManager.GetGroupId");
  lua_State* L = fn.GetLuaState();
  if (!L) return {};
  int h = fn.BeginPCall(L);
  if (!fn.PCall(L, h, 0, 1)) return {};
  std::string out;
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    out.assign(s, len);
  }
  bridge::LuaFunction::EndPCall(L, h);
  return out;
}

void CsToLuaHelper::NotifyPause(bool pause) {
  if (!host->hasSetupManager || !host->hasSetupManager()) return;
  Call("Game.OnApplicationPause", pause);
}

void CsToLuaHelper::CMSCallBack(std::string_view msg) {
  Call("PlayerDataManager.CMSCallBack", msg);
}

void CsToLuaHelper::CMSNotice(bool bo) { Call("PlayerDataManager.CMSNotice", bo); }

void CsToLuaHelper::AccountDeleteNotice(std::string_view message) {
  Call("AccountManager.AccountDeleteNotice", message);
}

void CsToLuaHelper::PushEventToLua(int msgId) { Call("CsToLuaManager.PushEvent", msgId); }

}  // namespace app
