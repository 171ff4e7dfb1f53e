#include "app/startup/game_manager.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "app/app_const.h"
#include "app/atlas_load_manager.h"
#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/game_log_manager.h"
#include "app/localization_assistant.h"
#include "app/lua_manager.h"
#include "app/startup/app_facade.h"
#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/time.h"
#include "foundation/log_manager.h"
#include "schema/proto/system_messages.pb.h"

namespace app {
namespace {

// Releases the singleton of T through its accessor (which creates one when none exists yet); a
// singleton already released is skipped.
template <class T>
bool ReleaseSingleton() {
  if (T::IsReleased()) return false;
  T* instance = T::Instance();
  if (instance == nullptr) return false;
  instance->Release();
  return true;
}

template <class T>
constexpr GameManager::ReleaseStep Step(std::string_view name) {
  return {name, &ReleaseSingleton<T>, [] { T::ResetForTesting(); }};
}

}  // namespace

const std::vector<GameManager::ReleaseStep>& GameManager::ReleaseOrder() {
  static const std::vector<ReleaseStep> order = {
      Step<PanelManager>("PanelManager"),
      Step<LoadScence>("LoadScence"),
      Step<ParticleManager>("ParticleManager"),
      Step<AudioMgr>("AudioMgr"),
      Step<FaceUnityManager>("FaceUnityManager"),
      Step<ObjectManager>("ObjectManager"),
      Step<PermissionManager>("PermissionManager"),
      Step<LocalizationAssistant>("LocalizationAssistant"),
      Step<CinemaResMgr>("CinemaResMgr"),
      Step<AtlasManager>("AtlasManager"),
      Step<ParticleResMgr>("ParticleResMgr"),
      Step<ObjectResMgr>("ObjectResMgr"),
      Step<AudioResMgr>("AudioResMgr"),
      Step<UIResMgr>("UIResMgr"),
      Step<assets::AssetVelotra>("AssetVelotra"),
      Step<GameConfigManager>("GameConfigManager"),
      Step<assets::AssetManager>("AssetManager"),
      Step<FirebaseManager>("FirebaseManager"),
      Step<CdnDownLoadManager>("CdnDownLoadManager"),
      Step<AtlasLoadManager>("AtlasLoadManager"),
      Step<IAPManager>("IAPManager"),
      Step<IronSourceManager>("IronSourceManager"),
      Step<foundation::LogManager>("LogManager"),
      Step<AgoraManager>("AgoraManager"),
      Step<LoadWebImageMgr>("LoadWebImageMgr"),
      Step<ClientEventManager>("ClientEventManager"),
      Step<LoadWebVideoMgr>("LoadWebVideoMgr"),
  };
  return order;
}

GameManager::GameManager() : m_notchFit(std::make_unique<NotchFit>()) {}

engine::Routine GameManager::StartUp() {
  InitStart();
  co_return;
}

void GameManager::Init() {
  engine::Application::set_targetFrameRate(60);
  engine::Object::DontDestroyOnLoad(gameObject());
  // The stand-in engine has no screen sleep or touch input to switch.
}

void GameManager::InitStart() {
  try {
    app::LuaManager* lua = AppFacade::HasInstance() ? AppFacade::Instance().LuaManager() : nullptr;
    if (lua == nullptr) throw std::runtime_error("GameManager.InitStart: no LuaManager");
    lua->RequireFile("Logic/Game");
    lua->CallLuaFunc("Game.OnInitOK");

    if (foundation::LogManager* logs = foundation::LogManager::Instance()) {
      for (int level : {foundation::PLOG_LEVEL_ASSERT, foundation::PLOG_LEVEL_ERROR,
                        foundation::PLOG_LEVEL_WARNING, foundation::PLOG_LEVEL_LOG,
                        foundation::PLOG_LEVEL_EXCEPTION})
        logs->EnableLog(level, false);
    }

    YLGame& game = YLGame::Instance();
    game.GameVersion = engine::Application::version();
    game.ResVersion = AppConst::ResVersion();
    LocalizationAssistant* localization = LocalizationAssistant::Instance();
    game.Language = localization ? localization->CurrentLanguageName().value_or("") : "";
    YLSDK::Instance().SetGameInfo(game);
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(e.what());
  }
  initialize = true;
}

void GameManager::ChechFPS() {
  ++m_FrameCount;
  timePassed += static_cast<float>(engine::Time::deltaTime());
  if (timePassed > fpsMeasuringDelta) {
    m_FPS = static_cast<float>(m_FrameCount) / timePassed;
    timePassed -= fpsMeasuringDelta;
    m_FrameCount = 0;
  }
}

void GameManager::ReleaseAllManagers() {
  for (const ReleaseStep& step : ReleaseOrder()) {
    if (step.release == nullptr || !step.release()) continue;
    engine::Debug::Log("ReleaseAllManagers: " + std::string(step.name));
  }
}

void GameManager::OnLogSettingRespose(int msgId, int ret_code,
                                      const Velotra::Common::Config::PBLogSettingResponse& pb) {
  if (ret_code != 0) {
    CsToLuaHelper::GetInstance()->ErrorCodeHandle(ret_code);
    return;
  }
  if (!pb.has_setting()) {
    GameLogManager::LogWarning(0, "pb.setting == null");
    return;
  }
  const auto& s = pb.setting();
  std::vector<int> modules(s.enable_mode_list().begin(), s.enable_mode_list().end());
  if (foundation::LogManager* logs = foundation::LogManager::Instance())
    logs->OnSetting(modules, static_cast<int>(s.log_level_site()),
                    static_cast<int>(s.log_output_site()), s.engine_log_open());
}

void GameManager::OnQualitySettingRespose(
    int msgId, int ret_code, const Velotra::Common::Config::PBGetQualitySettingResponse& pb) {
  if (ret_code != 0) {
    CsToLuaHelper::GetInstance()->ErrorCodeHandle(ret_code);
    return;
  }
  if (pb.has_setting())
    GameQuality::SetCurrentQualityByServer(pb);
  else
    GameLogManager::LogWarning(0, "OnQualitySettingRespose pb.setting == null");
}

void GameManager::OnDebugButtonPressed() {
  CsToLuaHelper::GetInstance()->SetStartLuaUI("p_DebugPanel");
}

void GameManager::Start() { Init(); }

void GameManager::Update() {
  if (isQuit) return;
  ChechFPS();
  const float dt = static_cast<float>(engine::Time::deltaTime());
  NetManager::GetInstance()->UpdateNetwork(dt);
  if (ClientEventManager* events = ClientEventManager::Instance()) events->UpdateManager(dt);
  if (PermissionManager* permission = PermissionManager::Instance()) permission->UpdateContact();
}

void GameManager::OnApplicationPause(bool paused) {
  CsToLuaHelper::GetInstance()->NotifyPause(paused);
}

void GameManager::OnApplicationQuit() {
  if (isQuit) return;
  isQuit = true;
  NetManager::GetInstance()->DisconnectServer();
  ReleaseAllManagers();
  engine::Debug::Log("GameManager: OnApplicationQuit");
}

void GameManager::OnDestroy() {
  initialize = false;
  try {
    if (!AppFacade::HasInstance()) return;
    if (app::LuaManager* lua = AppFacade::Instance().LuaManager()) lua->Close();
  } catch (...) {
  }
}

void GameManager::ResetStartupForTesting() {
  AppFacade::ResetForTesting();
  for (const ReleaseStep& step : ReleaseOrder())
    if (step.resetForTesting) step.resetForTesting();
  initialize = false;
  NetManager::GetInstance()->ResetForTesting();
  PanelManager::callLuaFuncAdapter = nullptr;
  PanelManager::getCameraScale = nullptr;
  PanelManager::getGetHeadPosition = nullptr;
  PanelManager::GameEventID_Task_GuideImageGrayChange.reset();
  PanelManager::GameEventID_Task_GuideObjActiveChange.reset();
  LuaBehaviour::GameEventID_Game_UIFadePlay.reset();
  LuaBehaviour::GameEventID_Game_UIShowClose.reset();
  UIParticle::getParticleManagerFakeNum = nullptr;
  YLGame::Instance() = YLGame();
}

}  // namespace app
