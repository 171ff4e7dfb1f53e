// The game-server connection's seams: the envelope of its local notices, the server-address
// reload of the start-up services, and the login manager's services (the account SDK's facade,
// the panel manager, the analytics log, the scene loader and the screen utilities).
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/lua_binder.h"
#include "net/game_socket_client.h"
#include "net/game_socket_client_bindings.h"
#include "net/http_accessor_manager_bindings.h"
#include "net/net_manager.h"
#include "net/net_manager_bindings.h"
#include "net/net_managerto_lua.h"
#include "net/net_managerto_lua_bindings.h"
#include "phone/device_region.h"
#include "platform/age_gate_manager.h"
#include "platform/bi_log.h"
#include "platform/cms_manager.h"
#include "platform/device_info.h"
#include "platform/firebase_manager.h"
#include "platform/native_plugin_tools.h"
#include "platform/ylsdk.h"
#include "startup/app_facade.h"
#include "startup/composers.h"
#include "startup/game_manager.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "update/service_manager.h"
#include "update/update_proxy.h"
#include "widgets/media/load_scence.h"
#include "widgets/screen/game_view_utils.h"

namespace app {
namespace {

// The login manager's login types (net::YLLoginType) are the passport's of the same names and
// values, which knows more of them; this is the one place that joins the two. A type the scripts
// pass by number goes on as it is, and the passport answers one it does not know.
static_assert(
    static_cast<int>(net::YLLoginType::Auto) == static_cast<int>(platform::YLLoginType::Auto) &&
    static_cast<int>(net::YLLoginType::Guest) == static_cast<int>(platform::YLLoginType::Guest) &&
    static_cast<int>(net::YLLoginType::FB) == static_cast<int>(platform::YLLoginType::FB) &&
    static_cast<int>(net::YLLoginType::SIWA) == static_cast<int>(platform::YLLoginType::SIWA));
platform::YLLoginType PassportLoginType(int loginManagerType) {
  return static_cast<platform::YLLoginType>(loginManagerType);
}

// The login manager's scene services: the scene loader and the screen utilities.
void AddSceneServices(net::NetManagertoLua::Services& s) {
  s.loadGame = [](const std::string& sceneName) {
    if (widgets::LoadScence* loader =
            widgets::LoadScence::IsReleased() ? nullptr : widgets::LoadScence::Instance())
      loader->LoadGame(sceneName);
  };
  s.setPortrait = [](bool portrait) { widgets::GameViewUtils::set_Portrait(portrait); };
  s.getPortrait = [] { return widgets::GameViewUtils::Portrait(); };
  s.gameSceneName = [] { return std::string(widgets::GameViewUtils::GameSceneName()); };
}

// The login's reading of the facade's passport answer.
net::LoginPassportResult ToLoginResult(const platform::YLPassportResult& result) {
  net::LoginPassportResult out;
  out.Code = result.Code;
  out.Message = result.Message.value_or("");
  if (!result.User) return out;
  auto social = [](const std::shared_ptr<platform::YLSocialUser>& user)
      -> std::optional<net::LoginSocialUser> {
    if (!user) return std::nullopt;
    return net::LoginSocialUser{user->OpenId.value_or(""), user->Nickname.value_or(""),
                                user->AvatarUrl.value_or(""), static_cast<int>(user->Type)};
  };
  out.User = net::LoginPassportUser{social(result.User->Facebook), social(result.User->Siwa)};
  return out;
}

// The login manager's services: the facade's passport (its one handler is the manager's), the
// device id of the SDK's tools plugin, the phone's region setting, the panel manager's open panels
// and the age gate's mode.
net::NetManagertoLua::Services LoginServices() {
  using platform::YLSDK;
  using platform::YLSDK_Passport;
  using platform::YLSDK_Utils;
  net::NetManagertoLua::Services login;
  login.addPassportHandler = [](net::NetManagertoLua::Services::PassportHandler handler) {
    YLSDK_Passport::AddPassportHandler(
        YLSDK::Instance(), [handler = std::move(handler)](platform::YLPassportHandlerType type,
                                                          const platform::YLPassportResult& r) {
          handler(static_cast<int>(type), ToLoginResult(r));
        });
  };
  login.login = [](int type) { YLSDK_Passport::Login(YLSDK::Instance(), PassportLoginType(type)); };
  // The facade's account reset does nothing and answers nothing, which would leave the player
  // waiting for good: the reset is followed by a guest login, whose answer carries on.
  login.resetAccount = [] {
    YLSDK_Passport::ResetAccount(YLSDK::Instance());
    YLSDK_Passport::Login(YLSDK::Instance(),
                          PassportLoginType(static_cast<int>(net::YLLoginType::Guest)));
  };
  login.bindAccount = [](int type, bool silent) {
    YLSDK_Passport::BindAccount(YLSDK::Instance(), static_cast<platform::YLSocialType>(type),
                                silent);
  };
  login.offlineUserQvid = []() -> std::optional<std::string> {
    std::shared_ptr<platform::YLUser> user = YLSDK_Passport::OfflineUser(YLSDK::Instance());
    if (!user) return std::nullopt;
    return user->QvId.value_or("");
  };
  login.deviceId = [] { return platform::NativePluginTools::getDeviceId(); };
  login.closeCmsH5 = [] { platform::CMSManager::GetInstance()->CloseCMSH5(); };
  login.region = [] { return phone::DeviceRegion::CurrentRegionName(); };
  login.ip = [] { return platform::DeviceInfo::instance().GetIP(); };
  login.osVersion = [] { return platform::DeviceInfo::instance().getOSVersion(); };
  login.activePanelNames = ActivePanelNames;
  login.destroyPanel = [](const std::string& name) {
    if (ui::PanelManager::HasInstance()) ui::PanelManager::Instance()->DestroyPanel(name);
  };
  login.ageMode = []() -> std::optional<int> {
    const platform::AgeGateManager* gate = platform::AgeGateManager::InstanceOrNull();
    if (gate == nullptr) return std::nullopt;
    return static_cast<int>(gate->CurrentMode());
  };
  login.toggleDebug = [] {
    if (!AppFacade::HasInstance()) return;
    if (GameManager* game = AppFacade::Instance().GameManager()) game->isDebug = !game->isDebug;
  };
  login.restartApp = [] { platform::NativePluginTools::Restart(); };
  login.registerWidgetActiveNotice = [](unsigned id, const std::string& path) {
    return ui::PanelManager::RegisterWidgetActiveNotice(id, path);
  };
  login.unregisterWidgetActiveNotice = [](unsigned id, const std::string& path) {
    ui::PanelManager::UnregisterWidgetActiveNotice(id, path);
  };
  login.registerImageGrayNotice = [](const std::string& path) {
    ui::PanelManager::RegisterImageGrayNotice(path);
  };
  login.unregisterImageGrayNotice = [](const std::string& path) {
    ui::PanelManager::UnregisterImageGrayNotice(path);
  };
  login.analyticsQvid = [] { return platform::BILog::qvid; };
  login.showWebView = [](const std::string& url, bool hidden, const std::string& colour) {
    YLSDK_Utils::ShowWebView(YLSDK::Instance(), url, hidden, colour, nullptr);
  };
  // The analytics log's script events and the push service's token (never logged).
  login.biLogGuid = [](std::uint32_t group, std::uint32_t task) {
    platform::BILog::BILogGuid(group, task);
  };
  login.biLogPlot = [](int plotId, bool isSkip) { platform::BILog::BILogPlot(plotId, isSkip); };
  login.biLogMapTaskClick = [](std::uint32_t chapter, const std::string& task,
                               std::uint32_t isReward) {
    platform::BILog::BILogMapTaskClick(chapter, task, isReward, {});
  };
  login.biLogNaming = [](const std::string& name, int gender, const std::string& result) {
    platform::BILog::BILogNaming(name, gender, result);
  };
  login.biPushMessage = [](const std::string& type, const std::string& title,
                           const std::string& subTitle, const std::string& content) {
    platform::BILog::BIPushMessage(type, title, subTitle, content);
  };
  login.setLoginProcessBI = [](const std::string& action, const std::string& detail) {
    platform::BILog::SetLoginProcessBI(action, detail);
  };
  login.firebaseToken = [] { return platform::FirebaseManager::MsgToken; };
  // Face pictures: the panel's object cache entry.
  login.panelObject = [](int pid, int sub_pid) -> engine::Object* {
    ui::LuaBehaviour* panel = ui::PanelManager::GetLuaBehaviourByID(pid);
    return panel ? panel->GetObjById(sub_pid) : nullptr;
  };
  AddSceneServices(login);
  return login;
}

}  // namespace

void ComposeNet() {
  // Local notices (connected, connect failed, disconnected) are envelopes that carry only their
  // id.
  net::GameSocketClient::funcMessageToBytes.Fill(&update::UpdateProxy::MessageToBytes);
  net::NetManager::loadServerAddr.Fill([](std::function<void()> completion) {
    update::ServiceManager::GetInstance().LoadServerAddr(std::move(completion));
  });
  net::NetManagertoLua::services.Fill(LoginServices());
  // The networking's script classes and the login manager's.
  LuaBinder::Provide("QNNetwork.NetManager", net::RegisterNetManager);
  LuaBinder::Provide("QNNetwork.NetManager.MsgStreamCallbackDelegate",
                     net::RegisterMsgStreamCallbackDelegate);
  LuaBinder::Provide("QNNetwork.NetManager.MsgLuaCallbackDelegate",
                     net::RegisterMsgLuaCallbackDelegate);
  LuaBinder::Provide("QNNetwork.NetManager.MsgCallbackDelegate", net::RegisterMsgCallbackDelegate);
  LuaBinder::Provide("Velotra.Engine.QNNetwork.GameSocketClient", net::RegisterGameSocketClient);
  LuaBinder::Provide("Velotra.Engine.Http.HttpAccessorManager", net::RegisterHttpAccessorManager);
  LuaBinder::Provide("Velotra.Engine.Http.HttpAccessor.ResponseDelegate",
                     net::RegisterResponseDelegate);
  LuaBinder::Provide("NetManagertoLua", net::RegisterNetManagertoLua);
}

}  // namespace app
