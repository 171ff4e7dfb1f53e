#include "startup/host_seams.h"

#include <memory>

#include "app/app_const.h"
#include "app/bi_base.h"
#include "app/cs_to_lua_helper.h"
#include "app/http_request_manager.h"
#include "app/local_database_manager.h"
#include "app/localization_assistant.h"
#include "app/lua_binder.h"
#include "app/lua_bundle_source.h"
#include "app/lua_helper.h"
#include "app/lua_helper_bindings.h"
#include "app/lua_hotfix_settings.h"
#include "app/lua_manager.h"
#include "app/poker_table_focus_state_mgr.h"
#include "app/reflection_helper.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "app/util.h"
#include "assets/asset_manager.h"
#include "assets/asset_request_host.h"
#include "assets/asset_velotra.h"
#include "assets/object_manager_bindings.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/seam.h"
#include "engine/sprite_atlas.h"
#include "engine/ui/ui_components.h"
#include "foundation/async_file_log_sink.h"
#include "foundation/log_client.h"
#include "foundation/log_manager.h"
#include "foundation/log_utils.h"
#include "gamedata/template_rows.h"
#include "net/game_socket_client.h"
#include "net/game_socket_client_bindings.h"
#include "net/http_accessor_manager.h"
#include "net/http_accessor_manager_bindings.h"
#include "net/net_manager.h"
#include "net/net_manager_bindings.h"
#include "net/net_managerto_lua.h"
#include "net/net_managerto_lua_bindings.h"
#include "phone/attribution_sdk.h"
#include "phone/consent_service.h"
#include "phone/device_region.h"
#include "phone/firebase_sdk.h"
#include "phone/plugin_registry.h"
#include "phone/url_opener.h"
#include "platform/adjust_manager.h"
#include "platform/age_gate_manager.h"
#include "platform/bi_log.h"
#include "platform/event_manager.h"
#include "platform/firebase_manager.h"
#include "platform/google_cmp_manager.h"
#include "platform/google_cmp_manager_bindings.h"
#include "platform/iap_manager.h"
#include "platform/iap_manager_bindings.h"
#include "platform/native_plugin_tools.h"
#include "platform/plugin_tool.h"
#include "platform/yl_network.h"
#include "platform/yl_records.h"
#include "platform/ylsdk.h"
#include "platform/ylsdk_bindings.h"
#include "schema/envelope.h"
#include "schema/game_config_manager.h"
#include "schema/group_file.h"
#include "schema/proto/envelope.pb.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
#include "schema/xml_row.h"
#include "startup/app_facade.h"
#include "startup/composers.h"
#include "startup/game_manager.h"
#include "startup/game_manager_bindings.h"
#include "ui/cdn_down_load_manager.h"
#include "ui/cdn_down_load_manager_bindings.h"
#include "ui/load_web_image_mgr_bindings.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/panel_manager_bindings.h"
#include "ui/ui_camera.h"
#include "ui/ui_config_manager.h"
#include "update/launcher.h"
#include "update/service_manager.h"
#include "update/service_manager_bindings.h"
#include "update/update_controller.h"
#include "update/update_platform.h"
#include "update/update_proxy.h"
#include "widgets/game_view_utils.h"
#include "widgets/load_scence.h"
#include "widgets/notch_fit.h"

namespace app {
namespace {

// The localization's side of the configuration store: the manager while it lives.
class LocalizationConfigStore : public ILocalizationConfigStore {
 public:
  void RestSheetDataByBlockName(const std::string& block_name) override {
    if (schema::GameConfigManager* config = Manager()) config->RestSheetDataByBlockName(block_name);
  }
  std::optional<LocalTextList> GetLocalTextList(const std::string& xmlName) override {
    schema::GameConfigManager* config = Manager();
    if (!config) return std::nullopt;
    auto source = config->GetXmlByName<Velotra::Common::Config::PBLocalTextList>(xmlName);
    if (!source) return std::nullopt;
    LocalTextList list;
    list.language_type = source->language_type();
    for (const auto& text : source->texts()) {
      list.texts.push_back(LocalText{text.text_id(), text.text(), text.path()});
    }
    return list;
  }

 private:
  static schema::GameConfigManager* Manager() {
    return schema::GameConfigManager::HasInstance() ? schema::GameConfigManager::Instance()
                                                    : nullptr;
  }
};

schema::GameConfigManager* ConfigManager() {
  return schema::GameConfigManager::HasInstance() ? schema::GameConfigManager::Instance() : nullptr;
}

// The scripts' raw configuration reads, from the configuration manager while it lives.
LuaHelperConfigSource LuaHelperConfig() {
  LuaHelperConfigSource s;
  s.getXml = [](std::string_view name, std::string* type) -> std::optional<std::string> {
    auto* c = ConfigManager();
    return c ? c->GetXMLBytes(name, type) : std::nullopt;
  };
  s.getISheet = [](std::uint32_t id, std::string* type) -> std::optional<std::string> {
    auto* c = ConfigManager();
    return c ? c->GetISheetBytes(id, type) : std::nullopt;
  };
  s.getSSheet = [](std::string_view language, std::string_view key,
                   std::string* type) -> std::optional<std::string> {
    auto* c = ConfigManager();
    return c ? c->GetSheetBytesLanguage(language, key, type) : std::nullopt;
  };
  s.getMessageCode = [](std::int32_t code, std::string* type) -> std::optional<std::string> {
    auto* c = ConfigManager();
    return c ? c->GetSheetBytes(schema::GameConfigManager::MsgCodeSheetNameString, code, type)
             : std::nullopt;
  };
  s.restSheetDataByBlockName = [](std::string_view name) {
    if (auto* c = ConfigManager()) c->RestSheetDataByBlockName(name);
  };
  return s;
}

// ---- scene loading and screen adaptation ----

// LuaHelper.FitNotch.
void FitNotch(engine::Component* target) {
  if (target == nullptr || !AppFacade::HasInstance()) return;
  GameManager* game = AppFacade::Instance().GameManager();
  if (game == nullptr || !game->m_notchFit) return;
  auto* rect = dynamic_cast<engine::RectTransform*>(target);
  if (rect == nullptr) rect = target->GetComponent<engine::RectTransform>();
  if (rect == nullptr) return;
  const int height = game->m_notchFit->GetNotchPixelHeight();
  if (height > 0) widgets::NotchFit::Fit(rect, ui::UICamera::uiCamera.get(), height);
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

void ResetSceneState() {
  widgets::GameViewUtils::ResetForTesting();
  ui::UICamera::uiCamera = nullptr;
}

// LuaHelper with the manager getters, which ask the application facade.
void RegisterLuaHelperWithGetters(bridge::Binder& binder) {
  RegisterLuaHelper(binder, [](bridge::ClassBuilder<void>& lib) {
    lib.Function("GetIapManger", [] { return AppFacade::Instance().IapManager(); })
        .Function("GetCdnManger", [] { return AppFacade::Instance().CdnManager(); })
        .Function("GetPanelManager", [] { return AppFacade::Instance().PanelResManager(); })
        .Function("GetNetManager", [] { return AppFacade::Instance().NetManager(); })
        .Function("GetHttpAccessorManager",
                  [] { return AppFacade::Instance().HttpRequestManager(); })
        // The store's product ids, through the web accessor: a GET with one retry.
        .Function("RequestProductIdsCfg", [] {
          net::HttpAccessorManager* http = net::HttpAccessorManager::instance();
          if (http == nullptr) return;
          http->StartRequestJson(
              LuaHelper::ProductIdsCfgUrl(),
              [](const std::string& answer) { LuaHelper::OnProductIdsCfgReponse(answer); }, 4000,
              true, "");
        });
    // Notices, through the account SDK's facade.
    lib.Function("SetNoticeGranted",
                 [] {
                   platform::YLSDK& sdk = platform::YLSDK::Instance();
                   platform::YLSDK_Utils::HasGranted(sdk, platform::YLGrantType::Notification,
                                                     [](bool granted) {
                                                       if (!granted)
                                                         platform::YLSDK_Push::RegistNotifications(
                                                             platform::YLSDK::Instance(), nullptr);
                                                     });
                 })
        .Function(
            "InitLocalPushMessage",
            [](const std::string& title, const std::string& sub_title, const std::string& message,
               int delayTime) {
              platform::YLNotification notification;
              notification.Title = title;
              notification.Subtitle = sub_title;
              notification.Message = message;
              notification.Data = "{\"data\" : \"push data\"}";
              notification.AudioName = "push_sound_1.mp3";
              notification.Delay = delayTime;
              notification.Style = platform::YLNotificationStyle::System;
              platform::YLSDK_Push::SendLocalNotification(platform::YLSDK::Instance(),
                                                          notification);
              engine::Debug::LogWarning("*************  SendLocalNotification  ****************");
            })
        .Function("CancelAllNotifications", [] {
          platform::YLSDK_Push::CancelAllNotifications(platform::YLSDK::Instance());
        });
    // Analytics: the script's event through the analytics event manager, and the level-up
    // through the attribution hook (its level-achieved event, then its level event).
    lib.Function("TraceEvent",
                 [](const std::string& eventName, const bridge::LuaTable& luaTable) {
                   platform::EventManager::TraceEvent(eventName,
                                                      LuaHelper::TraceEventPayload(luaTable));
                 })
        .Function("TraceLevelUpEvent", [](int lev) {
          platform::AdjustManager::SendEvt(platform::AdjustManager::Token_level_achieved,
                                           {{"level", std::to_string(lev)}});
          platform::AdjustManager::SendLevelEvt(lev);
        });
    // The game manager's notch fitter: a rectangle (or the rectangle of the component's object)
    // moved down by the notch height through the UI camera; nothing without a notch.
    lib.Function("FitNotch", [](engine::Component* target) { FitNotch(target); });
    // The local database: an instance of its class, whose members are also static functions.
    lib.Function("GetLocalDatabaseMgrManager",
                 [] { return AppFacade::Instance().localDatabaseManager(); });
  });
}

// The platform services the start-up and hot update use: the account SDK's POST, the studio
// plugin's packaged files, the tools plugin's free space, the phone's URL opener and the
// analytics log.
update::UpdatePlatform UpdateFlowPlatform() {
  update::UpdatePlatform p;
  p.post = [](const std::string& url, const nlohmann::json& content,
              std::function<void(const update::PostResult&)> handler) {
    platform::YLNetwork* client = platform::YLNetwork::Instance();
    if (!client) {
      handler(update::PostResult{});
      return;
    }
    client->POST(url, platform::YLValue(content),
                 [handler = std::move(handler)](const platform::YLDataResult& answer) {
                   update::PostResult result;
                   result.Code = answer.Code;
                   result.Message = answer.Message.value_or("Net error");
                   if (answer.Data && answer.Data->is_object())
                     result.Data = nlohmann::json(*answer.Data);
                   handler(result);
                 });
  };
  p.pluginToolInstance = [] { platform::PluginTool::instance(); };
  p.copyAFile = [](const std::string& source, const std::string& destination) {
    platform::PluginTool::instance().CopyAFile(source, destination);
  };
  p.assetFileExist = [](const std::string& path) {
    return platform::PluginTool::instance().AssetFileExist(path);
  };
  p.freeDiskSize = [] { return platform::NativePluginTools::FreeDiskSize(); };
  p.openURL = [](const std::string& url) { phone::UrlOpener::OpenURL(url); };
  p.setLoginProcessBI = [](const std::string& action, const std::string& detail) {
    platform::BILog::SetLoginProcessBI(action, detail);
  };
  return p;
}

// ---- the login manager and the account SDK's facade ----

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
void InstallLoginSeams() {
  using platform::YLSDK;
  using platform::YLSDK_Passport;
  using platform::YLSDK_Utils;
  LuaBinder::Provide("NetManagertoLua", net::RegisterNetManagertoLua);
  net::NetManagertoLua::Services login;
  login.addPassportHandler = [](net::NetManagertoLua::Services::PassportHandler handler) {
    YLSDK_Passport::AddPassportHandler(
        YLSDK::Instance(), [handler = std::move(handler)](platform::YLPassportHandlerType type,
                                                          const platform::YLPassportResult& r) {
          handler(static_cast<int>(type), ToLoginResult(r));
        });
  };
  login.login = [](int type) {
    YLSDK_Passport::Login(YLSDK::Instance(), static_cast<platform::YLLoginType>(type));
  };
  // The facade's account reset does nothing and answers nothing, which would leave the player
  // waiting for good: the reset is followed by a guest login, whose answer carries on.
  login.resetAccount = [] {
    YLSDK_Passport::ResetAccount(YLSDK::Instance());
    YLSDK_Passport::Login(YLSDK::Instance(), platform::YLLoginType::Guest);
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
  login.region = [] { return phone::DeviceRegion::CurrentRegionName(); };
  login.activePanelNames = []() -> std::vector<std::string> {
    if (!ui::PanelManager::HasInstance()) return {};
    return ui::PanelManager::Instance()->GetActivePanelNames().value_or(std::vector<std::string>{});
  };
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
  net::NetManagertoLua::SetServices(std::move(login));
  // Util's text-keyed configuration rows, in the localization's current language.
  Util::SetSSheetSource([](std::string_view id, const google::protobuf::Descriptor* type)
                            -> std::shared_ptr<const google::protobuf::Message> {
    schema::GameConfigManager* config = ConfigManager();
    if (config == nullptr || !LocalizationAssistant::HasInstance()) return nullptr;
    std::optional<std::string> language = LocalizationAssistant::Instance()->CurrentLanguageName();
    if (!language) return nullptr;
    return config->SSheetMessage(id, *language, type);
  });
}

}  // namespace

void InstallSeams() {
  CsToLuaHelper::SetHost({
      [] { return AppFacade::HasInstance() ? AppFacade::Instance().LuaManager() : nullptr; },
      [] { return AppFacade::HasInstance() && AppFacade::Instance().hasSetupManager; },
      {},  // the account SDK's notifications do nothing
  });
  ProvideStartupLuaBindings();
  ComposeUi();
  // The log manager's outputs; only its full set-up (ManualInit, not run by the start-up) makes
  // them.
  foundation::LogManager::SetOutputFactories(
      {[](bool isNoThread,
          const foundation::LogClientOptions& o) -> std::unique_ptr<foundation::ILogClient> {
         if (isNoThread) return std::make_unique<foundation::LogClient_NoThread>();
         return std::make_unique<foundation::LogClient>(o.concurrency, o.timeout, o.interval,
                                                        o.cacheInterval, o.cacheLimit,
                                                        o.eventQueueLimit);
       },
       []() -> std::unique_ptr<foundation::ILogFileSink> {
         return std::make_unique<foundation::AsyncFileLogSink>();
       }});
  platform::ProvideAccountSdkLuaBindings();
  platform::ProvideConsentLuaBindings();
  // The purchase service's script classes; its services and the analytics log's tick sources
  // come from the platform's composer.
  platform::ProvideIapLuaBindings();
  ComposePlatform();
  LuaBinder::Provide("Velotra.Common.ObjectInstance", assets::RegisterObjectInstance);
  LuaBinder::Provide("Velotra.Common.ObjectManager", assets::RegisterObjectManager);
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_ObjectManager",
                     assets::RegisterObjectManagerSingleton);
  LuaBinder::Provide("Velotra.Common.ObjectInstance.ObjectLoadedComplete",
                     assets::RegisterObjectInstanceDelegates);
  ui::ProvideUILuaBindings();
  LuaBinder::Provide("CdnDownLoadManager", ui::RegisterCdnDownLoadManager);
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_CdnDownLoadManager",
                     ui::RegisterCdnDownLoadManagerSingleton);
  LuaBinder::Provide("Velotra.Common.Resource.LoadWebImageMgr", ui::RegisterLoadWebImageMgr);
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_LoadWebImageMgr",
                     ui::RegisterLoadWebImageMgrSingleton);
  LocalizationAssistant::SetConfigStore(std::make_shared<LocalizationConfigStore>());
  LuaHelper::SetConfigSource(LuaHelperConfig());
  LuaHelper::SetScriptCaller([](std::string_view funcName, const std::string& arg) {
    if (!AppFacade::HasInstance()) return;
    if (LuaManager* lua = AppFacade::Instance().LuaManager()) lua->CallLuaFunc(funcName, arg);
  });
  LuaBinder::Provide("LuaFramework.LuaHelper", RegisterLuaHelperWithGetters);
  // The game-server connection: host-built messages reach the scripts through it, and its local
  // notices (connected, connect failed, disconnected) are envelopes that carry only their id.
  CsToLuaHelper::SetMessageHandOver([](const std::string& key, std::vector<std::uint8_t> bytes) {
    net::NetManager::GetInstance()->HandOverToLua(key, bytes);
  });
  net::GameSocketClient::funcMessageToBytes = &update::UpdateProxy::MessageToBytes;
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
  // The configuration store resolves stored rows by type name in the generated pool: keep the
  // template rows' files linked in.
  static_cast<void>(gamedata::TemplateRowFiles());
  schema::SetXmlFormCheck(&gamedata::HasTemplateXmlForm);
  schema::SetXmlCarriedEnum(&gamedata::CarriedTemplateEnum);
  schema::SetGroupRecordCheck(&gamedata::CheckTemplateRecord);
  InstallLoginSeams();
  ComposeWidgets();
  // The start-up and hot update: its platform services, the installed resource version for the
  // frame, the connection's server-node change, the Lua manager for the stop-service notice and
  // the application frame's start-up for the launcher.
  update::SetPlatform(UpdateFlowPlatform());
  AppConst::SetLocalResVersionSource([] { return update::ServiceManager::LocalResVersion(); });
  // The login request's user tag: the attribution SDK's current record.
  AppConst::SetAttributionSource([] { return phone::AttributionSdk::ConversionData(); });
  net::NetManager::loadServerAddr = [](std::function<void()> completion) {
    update::ServiceManager::GetInstance().LoadServerAddr(std::move(completion));
  };
  update::ServiceManager::getLuaManager = []() -> LuaManager* {
    return AppFacade::HasInstance() ? AppFacade::Instance().LuaManager() : nullptr;
  };
  update::LauncherGame::startUp = [] { return AppFacade::Instance().StartUp(); };
  // The scripts' utilities: the packaged version record, the service manager and the connection's
  // last ping (the other services stay at their defaults until their subsystems are composed).
  UtilServices util;
  util.appVersion = [] { return update::ServiceManager::PackResVersion().AppVersionTxt(); };
  util.appVersionInt = [] { return update::ServiceManager::AppVersion(); };
  util.resourceVersion = [] { return update::ServiceManager::PackResVersion().ResVersionInt(); };
  util.serviceVersion = [] { return update::ServiceManager::GetInstance().ResVersionString(); };
  util.startLoadServiceConf = [](std::function<void(int)> done) {
    update::ServiceManager::GetInstance().StartLoadServiceConf(std::move(done));
  };
  util.pingValue = [] { return net::NetManager::GetInstance()->PingValue; };
  util.serverListInfoBytes = []() -> std::optional<std::vector<std::uint8_t>> {
    std::optional<std::string> bytes =
        update::ServiceManager::GetInstance().GetServerListInfoBytes();
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
  };
  // The analytics log: Util's text events and role.
  util.biLog = [](const std::string& msgType, const std::string& msg) {
    platform::BILog::Log(msgType, msg);
  };
  util.initRoleInfo = [](const std::string& qvid, const std::string& roleId,
                         const std::string& roleName, int serverId, int roleLevel) {
    platform::BILog::InitRoleInfo(qvid, roleId, roleName, serverId, roleLevel);
  };
  util.setRoleName = [](const std::string& name) { platform::BILog::SetRoleName(name); };
  util.setRoleLevel = [](int level) { platform::BILog::SetRoleLevel(level); };
  Util::SetServices(std::move(util));
  LuaBinder::Provide("ServiceManager", update::RegisterServiceManager);
  LuaBinder::Provide("ServiceManager.ServiceDelegate",
                     update::RegisterServiceManagerServiceDelegate);
}

void ResetHostForTesting() {
  // The registry and the start-up's own statics.
  AppFacade::ResetForTesting();
  AppFacade::getAssetsInstance = nullptr;
  for (const GameManager::ReleaseStep& step : GameManager::ReleaseOrder())
    if (step.resetForTesting) step.resetForTesting();
  GameManager::initialize = false;
  net::NetManager::ResetForTesting();
  platform::BILog::ResetForTesting();
  platform::FirebaseManager::MsgToken.clear();
  phone::FirebaseSdk::Reset();
  engine::Debug::SetEnabled(true);
  platform::YLGame::Instance() = platform::YLGame();
  platform::YLPlayer::Instance() = platform::YLPlayer();
  platform::YLSDK::ResetForTesting();
  platform::NativePluginTools::ResetForTesting();
  platform::PluginTool::ResetForTesting();
  phone::PluginRegistry::Instance().Reset();
  phone::UrlOpener::Reset();

  // The panel set-up's event ids and statics.
  ui::PanelManager::GameEventID_Task_GuideImageGrayChange.reset();
  ui::PanelManager::GameEventID_Task_GuideObjActiveChange.reset();
  ui::LuaBehaviour::GameEventID_Game_UIFadePlay.reset();
  ui::LuaBehaviour::GameEventID_Game_UIShowClose.reset();
  ui::PanelManager::ResetStaticsForTesting();

  // The seams, whoever filled them.
  CsToLuaHelper::SetHost({});
  CsToLuaHelper::SetMessageHandOver({});
  LuaBinder::Provide("LuaFramework.GameManager", {});
  LuaBinder::Provide("LuaFramework.LuaHelper", {});
  LuaHelper::SetConfigSource({});
  LuaHelper::SetScriptCaller({});
  net::GameSocketClient::funcMessageToBytes = nullptr;
  net::NetManager::loadServerAddr = nullptr;
  update::ResetPlatformForTesting();
  update::ServiceManager::ResetForTesting();
  update::LauncherGame::startUp = nullptr;
  update::UpdateProxy::ResetForTesting();
  update::SetScreenTap(nullptr);
  LuaBinder::Provide("ServiceManager", {});
  LuaBinder::Provide("ServiceManager.ServiceDelegate", {});
  net::NetManagertoLua::SetServices({});
  net::NetManagertoLua::SetClockForTesting(nullptr);
  ResetSceneState();
  for (const char* slot :
       {"NetManagertoLua", "QNNetwork.NetManager", "QNNetwork.NetManager.MsgStreamCallbackDelegate",
        "QNNetwork.NetManager.MsgLuaCallbackDelegate", "QNNetwork.NetManager.MsgCallbackDelegate",
        "Velotra.Engine.QNNetwork.GameSocketClient", "Velotra.Engine.Http.HttpAccessorManager",
        "Velotra.Engine.Http.HttpAccessor.ResponseDelegate"})
    LuaBinder::Provide(slot, {});
  platform::WithdrawAccountSdkLuaBindings();
  platform::ProvideConsentLuaBindings(false);
  platform::ProvideIapLuaBindings(false);
  platform::GoogleCmpManager::ResetForTesting();
  platform::AgeGateManager::SetClockForTesting(nullptr);
  phone::ConsentService::Reset();
  LuaBinder::Provide("Velotra.Common.ObjectInstance", {});
  LuaBinder::Provide("Velotra.Common.ObjectManager", {});
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_ObjectManager", {});
  LuaBinder::Provide("Velotra.Common.ObjectInstance.ObjectLoadedComplete", {});
  ui::ProvideUILuaBindings(false);
  LuaBinder::Provide("CdnDownLoadManager", {});
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_CdnDownLoadManager", {});
  LuaBinder::Provide("Velotra.Common.Resource.LoadWebImageMgr", {});
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_LoadWebImageMgr", {});
  LocalizationAssistant::SetConfigStore(nullptr);
  LocalizationAssistant::GameEventID_Language_Change.reset();
  LuaBundleSource::Register(nullptr);
  assets::AssetRequestHost::SetCurrent(nullptr);
  assets::AssetVelotra::SetLoaderFactoryForTesting(nullptr);
  foundation::LogManager::SetOutputFactories({});
  LuaHotfixSettings::SetKeyInput({});
  PokerTableFocusStateMgr::callLuaFunc = nullptr;
  engine::SpriteAtlasManager::ResetForTesting();

  // The application layer's process-wide values (AppConst's also empties its version and
  // attribution sources).
  AppConst::Reset();
  ResourcesPath::Reset();
  ResourcesSetting::Reset();
  Util::Reset();
  BIBase::ResetForTesting();
  ReflectionHelper::ResetForTesting();
  foundation::LogUtils::ResetForTesting();

  // The configuration indexes and the panel rules read from them.
  schema::XmlDatabase::Instance().Reset();
  schema::SheetDatabase::Instance().Reset();
  ui::UIConfigManager::GetInstance()->ResetForTesting();

  // Every seam, whoever filled it.
  engine::ResetSeams();
}

}  // namespace app
