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
#include "assets/asset_request_host.h"
#include "assets/asset_velotra.h"
#include "foundation/log_manager.h"
#include "net/game_socket_client.h"
#include "net/game_socket_client_bindings.h"
#include "net/net_manager.h"
#include "net/net_manager_bindings.h"
#include "platform/yl_game.h"
#include "schema/envelope.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "widgets/ui_particle.h"

namespace app {

void InstallSeams() {
  CsToLuaHelper::SetHost({
      [] { return AppFacade::HasInstance() ? AppFacade::Instance().LuaManager() : nullptr; },
      [] { return AppFacade::HasInstance() && AppFacade::Instance().hasSetupManager; },
      {},  // the account SDK's notifications do nothing
  });
  ProvideStartupLuaBindings();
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

  // The hooks of the panel set-up (its release clears them too).
  ui::PanelManager::callLuaFuncAdapter = nullptr;
  ui::PanelManager::getCameraScale = nullptr;
  ui::PanelManager::getGetHeadPosition = nullptr;
  ui::PanelManager::GameEventID_Task_GuideImageGrayChange.reset();
  ui::PanelManager::GameEventID_Task_GuideObjActiveChange.reset();
  ui::LuaBehaviour::GameEventID_Game_UIFadePlay.reset();
  ui::LuaBehaviour::GameEventID_Game_UIShowClose.reset();
  widgets::UIParticle::getParticleManagerFakeNum = nullptr;

  // The seams, whoever filled them.
  CsToLuaHelper::SetHost({});
  CsToLuaHelper::SetMessageHandOver({});
  LuaBinder::Provide("LuaFramework.GameManager", {});
  net::GameSocketClient::funcMessageToBytes = nullptr;
  for (const char* slot :
       {"QNNetwork.NetManager", "QNNetwork.NetManager.MsgStreamCallbackDelegate",
        "QNNetwork.NetManager.MsgLuaCallbackDelegate", "QNNetwork.NetManager.MsgCallbackDelegate",
        "Velotra.Engine.QNNetwork.GameSocketClient"})
    LuaBinder::Provide(slot, {});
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
  BIBase::ResetForTesting();
  ReflectionHelper::ResetForTesting();
}

}  // namespace app
