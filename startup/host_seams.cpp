#include "startup/host_seams.h"

#include <memory>

#include "app/cs_to_lua_helper.h"
#include "app/http_request_manager.h"
#include "app/local_database_manager.h"
#include "app/lua_binder.h"
#include "app/lua_helper.h"
#include "app/lua_helper_bindings.h"
#include "app/util.h"
#include "engine/log.h"
#include "engine/seam.h"
#include "engine/ui/ui_components.h"
#include "net/http_accessor_manager.h"
#include "net/net_manager.h"
#include "net/net_managerto_lua.h"
#include "platform/adjust_manager.h"
#include "platform/bi_log.h"
#include "platform/event_manager.h"
#include "platform/iap_manager.h"
#include "platform/yl_records.h"
#include "platform/ylsdk.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
#include "startup/app_facade.h"
#include "startup/composers.h"
#include "startup/game_manager.h"
#include "startup/game_manager_bindings.h"
#include "ui/cdn_down_load_manager.h"
#include "ui/panel_manager.h"
#include "ui/ui_camera.h"
#include "widgets/game_view_utils.h"
#include "widgets/notch_fit.h"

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

}  // namespace

void InstallSeams() {
  ComposeApp();
  ComposeFoundation();
  ProvideStartupLuaBindings();
  LuaBinder::Provide("LuaFramework.LuaHelper", RegisterLuaHelperWithGetters);
  ComposeAssets();
  ComposeUi();
  ComposePlatform();
  ComposeNet();
  ComposeSchema();
  ComposeWidgets();
  ComposeUpdate();
}

namespace {

// The start-up's own state, in the order a quit leaves it: the manager registry, the quit order's
// singletons, then the scene's objects. Every other layer registers its own beside its state.
const engine::ProcessReset kStartupReset{
    "startup", engine::ResetLayer::Composition, [] {
      AppFacade::ResetForTesting();
      AppFacade::getAssetsInstance = nullptr;
      for (const GameManager::ReleaseStep& step : GameManager::ReleaseOrder())
        if (step.resetForTesting) step.resetForTesting();
      GameManager::initialize = false;
      ResetSceneState();
    }};

}  // namespace

void ResetHostForTesting() { engine::ResetProcess(); }

}  // namespace app
