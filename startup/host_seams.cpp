#include "startup/host_seams.h"

#include <memory>

#include "app/app_const.h"
#include "app/bi_base.h"
#include "app/cs_to_lua_helper.h"
#include "app/http_request_manager.h"
#include "app/local_database_manager.h"
#include "app/localization_assistant.h"
#include "app/lua_binder.h"
#include "app/lua_helper.h"
#include "app/lua_helper_bindings.h"
#include "app/reflection_helper.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "app/util.h"
#include "assets/asset_velotra.h"
#include "assets/object_manager_bindings.h"
#include "engine/log.h"
#include "engine/seam.h"
#include "engine/sprite_atlas.h"
#include "engine/ui/ui_components.h"
#include "foundation/log_utils.h"
#include "net/game_socket_client_bindings.h"
#include "net/http_accessor_manager.h"
#include "net/http_accessor_manager_bindings.h"
#include "net/net_manager.h"
#include "net/net_manager_bindings.h"
#include "net/net_managerto_lua.h"
#include "net/net_managerto_lua_bindings.h"
#include "phone/consent_service.h"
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
#include "platform/yl_records.h"
#include "platform/ylsdk.h"
#include "platform/ylsdk_bindings.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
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
#include "update/service_manager.h"
#include "update/service_manager_bindings.h"
#include "update/update_proxy.h"
#include "widgets/screen/game_view_utils.h"
#include "widgets/screen/notch_fit.h"

namespace app {
namespace {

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

// The login manager's script class.
void InstallLoginSeams() { LuaBinder::Provide("NetManagertoLua", net::RegisterNetManagertoLua); }

}  // namespace

void InstallSeams() {
  ComposeApp();
  ComposeFoundation();
  ProvideStartupLuaBindings();
  ComposeUi();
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
  LuaBinder::Provide("LuaFramework.LuaHelper", RegisterLuaHelperWithGetters);
  ComposeNet();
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
  ComposeSchema();
  InstallLoginSeams();
  ComposeWidgets();
  // The start-up and hot update: its platform services, the Lua manager for the stop-service
  // notice and the application frame's start-up for the launcher.
  ComposeUpdate();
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

  // The script registry as it is built (every slot the start-up provided empty again), and the
  // state the update flow, the platform services and the panels keep.
  LuaBinder::ResetForTesting();
  update::ServiceManager::ResetForTesting();
  update::UpdateProxy::ResetForTesting();
  net::NetManagertoLua::SetClockForTesting(nullptr);
  ResetSceneState();
  platform::GoogleCmpManager::ResetForTesting();
  platform::AgeGateManager::SetClockForTesting(nullptr);
  phone::ConsentService::Reset();
  LocalizationAssistant::GameEventID_Language_Change.reset();
  assets::AssetVelotra::SetLoaderFactoryForTesting(nullptr);
  engine::SpriteAtlasManager::ResetForTesting();

  // The application layer's process-wide values.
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

  // Every seam of the process, whoever filled it.
  engine::ResetSeams();
}

}  // namespace app
