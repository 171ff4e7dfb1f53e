#include "startup/app_facade.h"

#include "assets/asset_velotra.h"

#include <string>

#include "app/atlas_load_manager.h"
#include "app/http_request_manager.h"
#include "app/local_database_manager.h"
#include "app/localization_assistant.h"
#include "app/lua_manager.h"
#include "app/object_pool_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "assets/particle_manager.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "net/net_manager.h"
#include "net/net_managerto_lua.h"
#include "platform/agora_manager.h"
#include "platform/bi_log.h"
#include "platform/face_unity_manager.h"
#include "platform/firebase_manager.h"
#include "platform/iap_manager.h"
#include "platform/iron_source_manager.h"
#include "platform/permission_manager.h"
#include "schema/game_config_manager.h"
#include "schema/proto/config_rows.pb.h"
#include "startup/game_manager.h"
#include "startup/game_manager_bindings.h"
#include "ui/atlas_manager.h"
#include "ui/cdn_down_load_manager.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/ui_config_manager.h"
#include "widgets/audio_mgr.h"
#include "widgets/game_view_utils.h"
#include "widgets/views/ui_particle.h"

namespace app {
namespace {

using net::NetManagertoLua;
using platform::AgoraManager;
using platform::BILog;
using platform::FaceUnityManager;
using platform::FirebaseManager;
using platform::IAPManager;
using platform::IronSourceManager;
using platform::PermissionManager;
using schema::GameConfigManager;
using ui::CdnDownLoadManager;
using ui::LuaBehaviour;
using ui::PanelManager;
using widgets::AudioMgr;

std::shared_ptr<ui::AtlasManager::AtlasGroupConfig> ToAtlasGroupConfig(
    const Velotra::Common::Config::PBAtlasGroupConfig& source) {
  auto out = std::make_shared<ui::AtlasManager::AtlasGroupConfig>();
  out->name = source.name();
  for (const auto& group : source.atlas_groups()) {
    auto target = std::make_shared<ui::AtlasManager::AtlasGroup>();
    target->key = group.key();
    for (const auto& level : group.level()) {
      target->level.push_back(std::make_shared<ui::AtlasManager::AtlasLevel>(
          ui::AtlasManager::AtlasLevel{level.value(), level.atlaswidth(), level.atlasheight(),
                                       level.iconwidth(), level.iconheight()}));
    }
    out->atlas_groups.push_back(std::move(target));
  }
  return out;
}

std::shared_ptr<ui::UIPanelInfo> ToPanelInfo(const Velotra::Common::Config::ConfUIPanelInfo& p) {
  return std::make_shared<ui::UIPanelInfo>(
      ui::UIPanelInfo{p.name(), p.func_type(), p.canvas_type(), p.auto_remove(), p.use_loading(),
                      p.delete_time(), p.is_mask(), p.loadingpriority()});
}

std::shared_ptr<ui::UIConfigManager::UIInfo> ToUIInfo(
    const Velotra::Common::Config::ConfUIInfo& source) {
  auto out = std::make_shared<ui::UIConfigManager::UIInfo>();
  out->inspection_frequency = source.inspection_frequency();
  out->canvas_count = source.canvas_count();
  out->canvas_depth = source.canvas_depth();
  if (source.has_default_data()) out->default_data = ToPanelInfo(source.default_data());
  if (source.has_panel_list()) {
    out->panel_list = std::make_shared<ui::UIPanelInfoList>();
    for (const auto& panel : source.panel_list().panel_info()) {
      out->panel_list->panel_info.push_back(ToPanelInfo(panel));
    }
  }
  if (source.has_func_list()) {
    out->func_list = std::make_shared<ui::UIFuncList>();
    for (const auto& func : source.func_list().func_info()) {
      auto target = std::make_shared<ui::UIFuncInfo>();
      target->func_type = func.func_type();
      target->accompanying = std::make_shared<const std::vector<std::string>>(
          func.accompanying().begin(), func.accompanying().end());
      target->unexclusion = func.unexclusion();
      target->exclusion = std::make_shared<const std::vector<int>>(func.exclusion().begin(),
                                                                   func.exclusion().end());
      target->close_accompanying = std::make_shared<const std::vector<std::string>>(
          func.close_accompanying().begin(), func.close_accompanying().end());
      out->func_list->func_info.push_back(std::move(target));
    }
  }
  return out;
}

template <class T>
void AddSync(AppFacade& facade, const char* name) {
  facade.AddManagerSync<T>(name, std::make_shared<SyncManagerWrapper>());
}

// On the registry's root object, added before any manager, so that the engine's quit pass
// reaches it ahead of the managers.
class QuitWatcher : public engine::MonoBehaviour {
 public:
  void OnApplicationQuit() override {
    if (AppFacade::HasInstance()) AppFacade::Instance().OnApplicationQuit();
  }
};

engine::Routine Nothing() { co_return; }

}  // namespace

AppFacade& AppFacade::Instance() {
  if (!s_instance) s_instance.reset(new AppFacade());
  return *s_instance;
}

AppFacade::AppFacade() {
  engine::GameObject* root = RootObject();
  if (root != nullptr && root->GetComponent<QuitWatcher>() == nullptr)
    root->AddComponent<QuitWatcher>();
}

void AppFacade::ResetForTesting() {
  s_instance.reset();
  holdStepForTesting = nullptr;
}

void AppFacade::OnApplicationQuit() {
  if (m_quit) return;
  m_quit = true;
  engine::GameObject* root = RootObject();
  app::GameManager* game = root ? root->GetComponent<app::GameManager>() : nullptr;
  if (game != nullptr && game->IsAlive()) {
    game->OnApplicationQuit();
    return;
  }
  const std::string when =
      m_step < 0 ? "before the start-up" : "in start-up step " + std::to_string(m_step);
  engine::Debug::Log("AppFacade: quit " + when + "; releasing what was started");
  net::NetManager::GetInstance()->DisconnectServer();
  GameManager::ReleaseStartedManagers();
}

engine::Routine AppFacade::BeginStep(int step) {
  m_step = step;
  engine::Debug::Log("AppFacade: start-up step " + std::to_string(step));
  co_await (holdStepForTesting ? holdStepForTesting(step) : Nothing());
}

template <class T>
T* AppFacade::Cached(engine::Handle<T>& field, const char* name) {
  if (T* live = field.get()) return live;
  field = GetManager<T>(name);
  return field.get();
}

app::LuaManager* AppFacade::LuaManager() { return Cached(m_LuaMgr, "LuaManager"); }
net::NetManagertoLua* AppFacade::NetManager() { return Cached(m_netmanager, "NetManagertoLua"); }
ui::PanelManager* AppFacade::PanelResManager() { return Cached(m_PanelMgr, "PanelManager"); }
app::GameManager* AppFacade::GameManager() { return Cached(m_Gamemanger, "GameManager"); }
engine::Component* AppFacade::LoaderManager() { return Cached(m_loaderMgr, "LoaderManager"); }
ui::CdnDownLoadManager* AppFacade::CdnManager() { return Cached(cdnManager, "CdnDownLoadManager"); }
app::LocalDatabaseManager* AppFacade::localDatabaseManager() {
  return Cached(m_LocalDatabaseMgr, "LocalDatabaseManager");
}
app::ObjectPoolManager* AppFacade::ObjPoolManager() {
  return Cached(m_ObjectPoolMgr, "ObjectPoolManager");
}
platform::IAPManager* AppFacade::IapManager() { return IAPManager::Instance(); }
app::HttpRequestManager* AppFacade::HttpRequestManager() {
  return app::HttpRequestManager::GetInstance();
}
schema::GameConfigManager* AppFacade::gameConfigManager() { return GameConfigManager::Instance(); }

engine::Routine AppFacade::SetUpManager() {
  // Step 0: the asset facade (and with it the package loader), analytics, CDN, the Lua host.
  co_await BeginStep(0);
  const bool assetsReady =
      getAssetsInstance ? getAssetsInstance() : assets::AssetVelotra::GetInstance() != nullptr;
  if (!assetsReady) engine::Debug::LogWarning("Assets.GetInstance() faild");
  AddSync<FirebaseManager>(*this, "FirebaseManager");
  AddSync<CdnDownLoadManager>(*this, "CdnDownLoadManager");
  auto lua = std::make_shared<ManagerWrapper>([this] { return StartUpLua(); }, nullptr);
  co_await AddManager<app::LuaManager>("LuaManager", std::move(lua));

  // Step 1: object pools, configuration groups for the current language.
  co_await BeginStep(1);
  AddSync<ObjectPoolManager>(*this, "ObjectPoolManager");
  auto config = std::make_shared<ManagerWrapper>([this] { return StartUpGameCfg(); }, nullptr);
  co_await AddManager<GameConfigManager>("GameConfigManager", std::move(config));

  // Step 2: the local key-value database.
  co_await BeginStep(2);
  auto database = std::make_shared<ManagerWrapper>();
  co_await AddManager<LocalDatabaseManager>("LocalDatabaseManager", std::move(database));

  // Step 3: the login and connection manager.
  co_await BeginStep(3);
  auto login = std::make_shared<ManagerWrapper>();
  co_await AddManager<NetManagertoLua>("NetManagertoLua", std::move(login));

  // Step 4: the panel manager, then the game manager (it hands over to the scripts' game module).
  co_await BeginStep(4);
  AddManagerSync<PanelManager>(
      "PanelManager", std::make_shared<SyncManagerWrapper>([this] { SetUpPanelResManager(); },
                                                           [this] { ReleasePanelResManager(); }));
  co_await AddManager<app::GameManager>("GameManager");

  // Step 5: platform services and audio, then the atlas loader.
  co_await BeginStep(5);
  AddSync<FaceUnityManager>(*this, "FaceUnityManager");
  AddSync<PermissionManager>(*this, "PermissionManager");
  AddSync<IronSourceManager>(*this, "IronSourceManager");
  AddSync<AgoraManager>(*this, "AgoraManager");
  AddSync<AudioMgr>(*this, "AudioMgr");
  if (AtlasLoadManager* atlas = AtlasLoadManager::Instance()) atlas->Init();
  hasSetupManager = true;
  engine::Debug::Log("AppFacade: start-up done");
}

engine::Routine AppFacade::StartUpLua() {
  if (app::LuaManager* lua = LuaManager()) co_await lua->InitStart(true);
}

engine::Routine AppFacade::StartUpGameCfg() {
  GameConfigManager* config = GameConfigManager::Instance();
  LocalizationAssistant* localization = LocalizationAssistant::Instance();
  std::string language;
  if (localization) language = localization->CurrentLanguageName().value_or("");
  if (config) {
    const engine::Status status =
        config->InitFromFile({"xml_group.dat"}, {"xmlsheet_group.dat"}, language);
    if (!status.ok()) engine::Debug::LogError("GameConfigManager: " + status.message());
  }
  co_return;
}

void AppFacade::SetUpPanelResManager() {
  // The atlas groups and the panel rules from the configuration store; a missing record leaves
  // its target's previous configuration.
  GameConfigManager* config =
      GameConfigManager::HasInstance() ? GameConfigManager::Instance() : nullptr;
  if (config) {
    if (auto atlas = config->GetXmlByName<Velotra::Common::Config::PBAtlasGroupConfig>(
            "atlas_group_config")) {
      if (ui::AtlasManager* atlases = ui::AtlasManager::Instance()) {
        atlases->SetConfig(ToAtlasGroupConfig(*atlas));
      }
    }
    if (auto panelConfig =
            config->GetXmlByName<Velotra::Common::Config::ConfUIInfo>("panel_config")) {
      ui::UIConfigManager::GetInstance()->Init(ToUIInfo(*panelConfig));
    }
  }
  PanelManager* panels = PanelResManager();
  if (panels) panels->Initialize();
  PanelManager::callLuaFuncAdapter.Fill(LuaManager());
  if (panels) panels->onSetPanelActive = &BILog::BILogInterface;
  LuaBehaviour::GameEventID_Game_UIFadePlay = 3020;
  LuaBehaviour::GameEventID_Game_UIShowClose = 3017;
  PanelManager::GameEventID_Task_GuideImageGrayChange = 9407;
  PanelManager::GameEventID_Task_GuideObjActiveChange = 9408;
  widgets::UIParticle::getParticleManagerFakeNum.Fill([] {
    assets::ParticleManager* particles = assets::ParticleManager::Instance();
    return particles ? assets::ParticleManager::FakeNum : 0;
  });
  PanelManager::getCameraScale.Fill([] { return widgets::GameViewUtils::CameraScale(); });
  PanelManager::getGetHeadPosition.Reset();
}

void AppFacade::ReleasePanelResManager() {
  PanelManager::callLuaFuncAdapter.Reset();
  if (PanelManager* panels = m_PanelMgr.get()) panels->onSetPanelActive = nullptr;
  LuaBehaviour::GameEventID_Game_UIFadePlay.reset();
  LuaBehaviour::GameEventID_Game_UIShowClose.reset();
  PanelManager::GameEventID_Task_GuideImageGrayChange.reset();
  PanelManager::GameEventID_Task_GuideObjActiveChange.reset();
  widgets::UIParticle::getParticleManagerFakeNum.Reset();
  PanelManager::getCameraScale.Reset();
  PanelManager::getGetHeadPosition.Reset();
}

std::string AppFacade::GetConfPath(const std::string& name) {
  return GameConfigManager::GetConfPath(name);
}

engine::Routine AppFacade::DownLoadFromWeb(std::vector<std::string> xmlList,
                                           std::map<std::string, std::istringstream>& ret) {
  for (const std::string& name : xmlList) {
    std::unique_ptr<engine::WebRequest> request =
        engine::WebRequest::Get(engine::WebRequest::UrlOf(GetConfPath(name)));
    co_await *request->SendWebRequest();
    if (request->result() == engine::WebRequest::Result::Success) {
      ret.insert_or_assign(name, std::istringstream(request->data()));
    } else {
      engine::Debug::LogError(request->error());
    }
  }
}

}  // namespace app
