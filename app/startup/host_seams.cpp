#include "app/startup/host_seams.h"

#include <memory>

#include "app/app_const.h"
#include "app/bi_base.h"
#include "app/cs_to_lua_helper.h"
#include "app/http_request_manager.h"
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
#include "app/startup/app_facade.h"
#include "app/startup/game_manager.h"
#include "app/startup/game_manager_bindings.h"
#include "app/util.h"
#include "assets/asset_request_host.h"
#include "assets/asset_velotra.h"
#include "assets/object_manager_bindings.h"
#include "engine/application.h"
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
#include "phone/consent_service.h"
#include "phone/plugin_registry.h"
#include "platform/age_gate_manager.h"
#include "platform/google_cmp_manager.h"
#include "platform/google_cmp_manager_bindings.h"
#include "platform/iap_manager.h"
#include "platform/native_plugin_tools.h"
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
#include "ui/cdn_down_load_manager.h"
#include "ui/cdn_down_load_manager_bindings.h"
#include "ui/load_web_image_mgr_bindings.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/panel_manager_bindings.h"
#include "ui/ui_config_manager.h"
#include "ui/ui_res_mgr.h"
#include "widgets/ui_particle.h"
#include "widgets/ui_texture.h"
#include "widgets/ui_widget_components.h"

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
    // GetLocalDatabaseMgrManager waits for LocalDatabaseManager to reach the scripts as a class
    // (it is a static library there, so an instance cannot be handed over).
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
  // The UI components the widget operations drive, by class name for the panel templates.
  widgets::RegisterUIWidgetComponents();
  ui::PanelManager::installViewLoaders = [] {
    widgets::UITexture::loadTextureRes = [](const std::string& name,
                                            std::function<void(engine::Texture2D*)> cb,
                                            engine::RawImage* raw) {
      if (ui::UIResMgr* res = ui::UIResMgr::IsReleased() ? nullptr : ui::UIResMgr::Instance())
        res->LoadTexture(name, std::move(cb), raw);
    };
  };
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
  LuaBinder::Provide("Velotra.Common.ObjectInstance", assets::RegisterObjectInstance);
  LuaBinder::Provide("Velotra.Common.ObjectManager", assets::RegisterObjectManager);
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
  net::GameSocketClient::funcMessageToBytes = [](int messageId) {
    std::string packet;
    if (!schema::WrapPacket(messageId, std::nullopt, schema::PassThrough::kNone, &packet))
      return std::vector<std::uint8_t>();
    return std::vector<std::uint8_t>(packet.begin(), packet.end());
  };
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
  // The login manager: the scripts' class, and the services of the layers above it. Until the
  // account SDK's facade and tools plugin are composed here, a guest login is answered at once
  // with a guest passport and the device id is the engine's device identifier.
  LuaBinder::Provide("NetManagertoLua", net::RegisterNetManagertoLua);
  net::NetManagertoLua::Services login;
  login.deviceId = [] { return engine::SystemInfo::deviceUniqueIdentifier(); };
  login.login = [](int type) {
    if (type != static_cast<int>(net::YLLoginType::Guest)) return;
    if (!AppFacade::HasInstance()) return;
    net::NetManagertoLua* manager = AppFacade::Instance().NetManager();
    if (!manager) return;
    net::LoginPassportResult guest;
    guest.User = net::LoginPassportUser{};
    manager->OnSDKLoginFinished(static_cast<int>(net::YLPassportHandlerType::Login), guest);
  };
  login.resetAccount = [login] { login.login(static_cast<int>(net::YLLoginType::Guest)); };
  login.ageMode = []() -> std::optional<int> {
    const platform::AgeGateManager* gate = platform::AgeGateManager::InstanceOrNull();
    if (gate == nullptr) return std::nullopt;
    return static_cast<int>(gate->CurrentMode());
  };
  net::NetManagertoLua::SetServices(std::move(login));
}

void ResetHostForTesting() {
  // The registry and the start-up's own statics.
  AppFacade::ResetForTesting();
  AppFacade::getAssetsInstance = nullptr;
  for (const GameManager::ReleaseStep& step : GameManager::ReleaseOrder())
    if (step.resetForTesting) step.resetForTesting();
  GameManager::initialize = false;
  net::NetManager::ResetForTesting();
  platform::YLGame::Instance() = platform::YLGame();
  platform::YLPlayer::Instance() = platform::YLPlayer();
  platform::YLSDK::ResetForTesting();
  platform::NativePluginTools::ResetForTesting();
  phone::PluginRegistry::Instance().Reset();

  // The hooks of the panel set-up (its release clears them too).
  ui::PanelManager::callLuaFuncAdapter = nullptr;
  ui::PanelManager::getCameraScale = nullptr;
  ui::PanelManager::getGetHeadPosition = nullptr;
  ui::PanelManager::GameEventID_Task_GuideImageGrayChange.reset();
  ui::PanelManager::GameEventID_Task_GuideObjActiveChange.reset();
  ui::LuaBehaviour::GameEventID_Game_UIFadePlay.reset();
  ui::LuaBehaviour::GameEventID_Game_UIShowClose.reset();
  ui::PanelManager::ResetStaticsForTesting();
  widgets::UIParticle::getParticleManagerFakeNum = nullptr;

  // The seams, whoever filled them.
  CsToLuaHelper::SetHost({});
  CsToLuaHelper::SetMessageHandOver({});
  LuaBinder::Provide("LuaFramework.GameManager", {});
  LuaBinder::Provide("LuaFramework.LuaHelper", {});
  LuaHelper::SetConfigSource({});
  LuaHelper::SetScriptCaller({});
  net::GameSocketClient::funcMessageToBytes = nullptr;
  net::NetManagertoLua::SetServices({});
  net::NetManagertoLua::SetClockForTesting(nullptr);
  for (const char* slot :
       {"NetManagertoLua", "QNNetwork.NetManager", "QNNetwork.NetManager.MsgStreamCallbackDelegate",
        "QNNetwork.NetManager.MsgLuaCallbackDelegate", "QNNetwork.NetManager.MsgCallbackDelegate",
        "Velotra.Engine.QNNetwork.GameSocketClient", "Velotra.Engine.Http.HttpAccessorManager",
        "Velotra.Engine.Http.HttpAccessor.ResponseDelegate"})
    LuaBinder::Provide(slot, {});
  platform::WithdrawAccountSdkLuaBindings();
  platform::ProvideConsentLuaBindings(false);
  platform::GoogleCmpManager::ResetForTesting();
  platform::AgeGateManager::SetClockForTesting(nullptr);
  phone::ConsentService::Reset();
  LuaBinder::Provide("Velotra.Common.ObjectInstance", {});
  LuaBinder::Provide("Velotra.Common.ObjectManager", {});
  LuaBinder::Provide("Velotra.Common.ObjectInstance.ObjectLoadedComplete", {});
  ui::ProvideUILuaBindings(false);
  LuaBinder::Provide("CdnDownLoadManager", {});
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_CdnDownLoadManager", {});
  LuaBinder::Provide("Velotra.Common.Resource.LoadWebImageMgr", {});
  ui::PanelManager::installViewLoaders = nullptr;
  widgets::UITexture::loadTextureRes = nullptr;
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_LoadWebImageMgr", {});
  LocalizationAssistant::SetConfigStore(nullptr);
  LocalizationAssistant::GameEventID_Language_Change.reset();
  LuaBundleSource::Register(nullptr);
  assets::AssetRequestHost::SetCurrent(nullptr);
  assets::AssetVelotra::SetLoaderFactoryForTesting(nullptr);
  foundation::LogManager::SetOutputFactories({});
  LuaHotfixSettings::SetKeyInput({});
  PokerTableFocusStateMgr::callLuaFunc = nullptr;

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
}

}  // namespace app
