#include "startup/game_manager.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/app_const.h"
#include "app/atlas_load_manager.h"
#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/game_log_manager.h"
#include "app/localization_assistant.h"
#include "app/lua_manager.h"
#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "assets/audio_res_mgr.h"
#include "assets/cinema_res_mgr.h"
#include "assets/object_manager.h"
#include "assets/object_res_mgr.h"
#include "assets/particle_manager.h"
#include "assets/particle_res_mgr.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/time.h"
#include "foundation/log_manager.h"
#include "net/net_manager.h"
#include "platform/agora_manager.h"
#include "platform/face_unity_manager.h"
#include "platform/firebase_manager.h"
#include "platform/game_quality.h"
#include "platform/iap_manager.h"
#include "platform/iron_source_manager.h"
#include "platform/permission_manager.h"
#include "platform/yl_records.h"
#include "platform/ylsdk.h"
#include "platform/ylsdk_apple_auth.h"
#include "schema/game_config_manager.h"
#include "schema/proto/system_messages.pb.h"
#include "startup/app_facade.h"
#include "ui/atlas_manager.h"
#include "ui/cdn_down_load_manager.h"
#include "ui/load_web_image_mgr.h"
#include "ui/panel_manager.h"
#include "ui/ui_res_mgr.h"
#include "widgets/media/audio_mgr.h"
#include "widgets/media/load_scence.h"
#include "widgets/media/load_web_video_mgr.h"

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
bool SingletonStarted() {
  return !T::IsReleased() && T::HasInstance();
}

template <class T>
constexpr GameManager::ReleaseStep Step(std::string_view name) {
  return {name, &ReleaseSingleton<T>, [] { T::ResetForTesting(); }, &SingletonStarted<T>};
}

}  // namespace

const std::vector<GameManager::ReleaseStep>& GameManager::ReleaseOrder() {
  static const std::vector<ReleaseStep> order = {
      Step<ui::PanelManager>("PanelManager"),
      Step<widgets::LoadScence>("LoadScence"),
      Step<assets::ParticleManager>("ParticleManager"),
      Step<widgets::AudioMgr>("AudioMgr"),
      Step<platform::FaceUnityManager>("FaceUnityManager"),
      Step<assets::ObjectManager>("ObjectManager"),
      Step<platform::PermissionManager>("PermissionManager"),
      Step<LocalizationAssistant>("LocalizationAssistant"),
      Step<assets::CinemaResMgr>("CinemaResMgr"),
      Step<ui::AtlasManager>("AtlasManager"),
      Step<assets::ParticleResMgr>("ParticleResMgr"),
      Step<assets::ObjectResMgr>("ObjectResMgr"),
      Step<assets::AudioResMgr>("AudioResMgr"),
      Step<ui::UIResMgr>("UIResMgr"),
      Step<assets::AssetVelotra>("AssetVelotra"),
      Step<schema::GameConfigManager>("GameConfigManager"),
      Step<assets::AssetManager>("AssetManager"),
      Step<platform::FirebaseManager>("FirebaseManager"),
      Step<ui::CdnDownLoadManager>("CdnDownLoadManager"),
      Step<AtlasLoadManager>("AtlasLoadManager"),
      Step<platform::IAPManager>("IAPManager"),
      Step<platform::IronSourceManager>("IronSourceManager"),
      Step<foundation::LogManager>("LogManager"),
      Step<platform::AgoraManager>("AgoraManager"),
      Step<ui::LoadWebImageMgr>("LoadWebImageMgr"),
      Step<ClientEventManager>("ClientEventManager"),
      Step<widgets::LoadWebVideoMgr>("LoadWebVideoMgr"),
  };
  return order;
}

GameManager::GameManager() : m_notchFit(std::make_shared<widgets::NotchFit>()) {}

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
    if (std::optional<std::string> error = lua->TryCallLuaFunc("Game.OnInitOK"))
      throw std::runtime_error(*error);

    if (foundation::LogManager* logs = foundation::LogManager::Instance()) {
      for (int level : {foundation::PLOG_LEVEL_ASSERT, foundation::PLOG_LEVEL_ERROR,
                        foundation::PLOG_LEVEL_WARNING, foundation::PLOG_LEVEL_LOG,
                        foundation::PLOG_LEVEL_EXCEPTION})
        logs->EnableLog(level, false);
    }

    platform::YLGame& game = platform::YLGame::Instance();
    game.GameVersion = engine::Application::version();
    game.ResVersion = AppConst::ResVersion();
    LocalizationAssistant* localization = LocalizationAssistant::Instance();
    game.Language = localization ? localization->CurrentLanguageName().value_or("") : "";
    platform::YLSDK::Instance().SetGameInfo(game);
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
  // The Sign in with Apple provider exists only once a login used it; it goes with the others.
  if (SingletonStarted<platform::YLSDK_AppleAuth>() &&
      ReleaseSingleton<platform::YLSDK_AppleAuth>())
    engine::Debug::Log("ReleaseAllManagers: YLSDK_AppleAuth");
}

void GameManager::ReleaseStartedManagers() {
  for (const ReleaseStep& step : ReleaseOrder()) {
    if (step.started == nullptr || !step.started() || !step.release()) continue;
    engine::Debug::Log("ReleaseStartedManagers: " + std::string(step.name));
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
    platform::GameQuality::SetCurrentQualityByServer(pb);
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
  net::NetManager::GetInstance()->UpdateNetwork(dt);
  if (ClientEventManager* events = ClientEventManager::Instance()) events->UpdateManager(dt);
  if (platform::PermissionManager* permission = platform::PermissionManager::Instance())
    permission->UpdateContact();
}

void GameManager::OnApplicationPause(bool paused) {
  CsToLuaHelper::GetInstance()->NotifyPause(paused);
}

void GameManager::OnApplicationQuit() {
  if (isQuit) return;
  isQuit = true;
  net::NetManager::GetInstance()->DisconnectServer();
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

}  // namespace app
