#include "app/startup/host_seams.h"

#include "app/app_const.h"
#include "app/bi_base.h"
#include "app/cs_to_lua_helper.h"
#include "app/localization_assistant.h"
#include "app/lua_binder.h"
#include "app/lua_bundle_source.h"
#include "app/lua_hotfix_settings.h"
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
#include "foundation/log_manager.h"
#include "net/net_manager.h"
#include "platform/yl_game.h"
#include "schema/game_config_manager.h"
#include "schema/proto/envelope.pb.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/panel_manager_bindings.h"
#include "ui/ui_config_manager.h"
#include "widgets/ui_particle.h"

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

}  // namespace

void InstallSeams() {
  CsToLuaHelper::SetHost({
      [] { return AppFacade::HasInstance() ? AppFacade::Instance().LuaManager() : nullptr; },
      [] { return AppFacade::HasInstance() && AppFacade::Instance().hasSetupManager; },
      {},  // the account SDK's notifications do nothing
  });
  ProvideStartupLuaBindings();
  ui::ProvideUILuaBindings();
  LocalizationAssistant::SetConfigStore(std::make_shared<LocalizationConfigStore>());
}

void ResetHostForTesting() {
  // The registry and the start-up's own statics.
  AppFacade::ResetForTesting();
  AppFacade::getAssetsInstance = nullptr;
  for (const GameManager::ReleaseStep& step : GameManager::ReleaseOrder())
    if (step.resetForTesting) step.resetForTesting();
  GameManager::initialize = false;
  net::NetManager::GetInstance()->ResetForTesting();
  platform::YLGame::Instance() = platform::YLGame();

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
  ui::ProvideUILuaBindings(false);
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

  // The configuration indexes and the panel rules read from them.
  schema::XmlDatabase::Instance().Reset();
  schema::SheetDatabase::Instance().Reset();
  ui::UIConfigManager::GetInstance()->ResetForTesting();
}

}  // namespace app
