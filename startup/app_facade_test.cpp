#include "startup/app_facade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/cs_to_lua_helper.h"
#include "app/local_database_manager.h"
#include "app/localization_assistant.h"
#include "app/lua_manager.h"
#include "app/object_pool_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "assets/scene_res_mgr.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "foundation/log_manager.h"
#include "net/net_manager.h"
#include "net/net_managerto_lua.h"
#include "platform/agora_manager.h"
#include "platform/face_unity_manager.h"
#include "platform/firebase_manager.h"
#include "platform/iron_source_manager.h"
#include "platform/permission_manager.h"
#include "schema/game_config_manager.h"
#include "schema/group_file_writer.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/proto/envelope.pb.h"
#include "startup/game_manager.h"
#include "startup/host_seams.h"
#include "startup/startup_fixture_test.h"
#include "testing/lua_fixture.h"
#include "ui/atlas_manager.h"
#include "ui/cdn_down_load_manager.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/ui_config_manager.h"
#include "widgets/media/audio_mgr.h"
#include "widgets/screen/game_view_utils.h"
#include "widgets/views/ui_particle.h"

namespace app {
namespace {

using engine::LogType;
using net::NetManagertoLua;
using platform::AgoraManager;
using platform::FaceUnityManager;
using platform::FirebaseManager;
using platform::IronSourceManager;
using platform::PermissionManager;
using schema::GameConfigManager;
using ui::CdnDownLoadManager;
using ui::LuaBehaviour;
using ui::PanelManager;
using widgets::AudioMgr;
using widgets::GameViewUtils;
using widgets::UIParticle;

class AppFacadeTest : public StartupTest {
 protected:
  AppFacadeTest() { InstallSeams(); }  // as the program does, before the registry
  bool StartUp() { return RunRoutine(AppFacade::Instance().StartUp()); }
  std::vector<std::string> RootComponentTypes() {
    std::vector<std::string> names;
    engine::GameObject* root = engine::GameObject::Find("GameManager");
    if (root == nullptr) return names;
    for (engine::Component* c : root->components()) {
      if (dynamic_cast<FirebaseManager*>(c)) names.push_back("FirebaseManager");
      if (dynamic_cast<CdnDownLoadManager*>(c)) names.push_back("CdnDownLoadManager");
      if (dynamic_cast<LuaManager*>(c)) names.push_back("LuaManager");
      if (dynamic_cast<ObjectPoolManager*>(c)) names.push_back("ObjectPoolManager");
      if (dynamic_cast<GameConfigManager*>(c)) names.push_back("GameConfigManager");
      if (dynamic_cast<LocalDatabaseManager*>(c)) names.push_back("LocalDatabaseManager");
      if (dynamic_cast<NetManagertoLua*>(c)) names.push_back("NetManagertoLua");
      if (dynamic_cast<PanelManager*>(c)) names.push_back("PanelManager");
      if (dynamic_cast<GameManager*>(c)) names.push_back("GameManager");
      if (dynamic_cast<FaceUnityManager*>(c)) names.push_back("FaceUnityManager");
      if (dynamic_cast<PermissionManager*>(c)) names.push_back("PermissionManager");
      if (dynamic_cast<IronSourceManager*>(c)) names.push_back("IronSourceManager");
      if (dynamic_cast<AgoraManager*>(c)) names.push_back("AgoraManager");
      if (dynamic_cast<AudioMgr*>(c)) names.push_back("AudioMgr");
    }
    return names;
  }
};

const std::vector<std::string> kCreationOrder = {"FirebaseManager",   "CdnDownLoadManager",
                                                 "LuaManager",        "ObjectPoolManager",
                                                 "GameConfigManager", "LocalDatabaseManager",
                                                 "NetManagertoLua",   "PanelManager",
                                                 "GameManager",       "FaceUnityManager",
                                                 "PermissionManager", "IronSourceManager",
                                                 "AgoraManager",      "AudioMgr"};

TEST_F(AppFacadeTest, StartUpAddsTheFourteenManagersInOrderWithTheScriptsRunningEarly) {
  WriteSampleScripts();
  ASSERT_TRUE(StartUp());
  AppFacade& facade = AppFacade::Instance();
  EXPECT_TRUE(facade.hasSetupManager);
  EXPECT_EQ(facade.ManagerCount(), 14u);
  EXPECT_EQ(RootComponentTypes(), kCreationOrder);
  for (const std::string& name : kCreationOrder) {
    SCOPED_TRACE(name);
    EXPECT_NE(facade.GetManager<engine::Component>(name), nullptr) << "registered by class name";
  }

  // "Main.lua" runs inside step 0, before the configuration (step 1) and the panel manager
  // (step 4); the game module is handed control in step 4.
  int mainRan = LineOf("main ran");
  ASSERT_GE(mainRan, 0);
  EXPECT_LT(LineOf("start-up step 0"), mainRan);
  EXPECT_LT(mainRan, LineOf("start-up step 1"));
  EXPECT_LT(LineOf("start-up step 4"), LineOf("game init ok"));
  EXPECT_LT(LineOf("game init ok"), LineOf("start-up step 5"));
  EXPECT_TRUE(GameManager::initialize);

  // The game manager switched every log level off once the scripts had started.
  for (int level : {1, 2, 4, 8, 16}) {
    SCOPED_TRACE(level);
    EXPECT_FALSE(foundation::LogManager::Instance()->IsLogEnabled(level));
  }

  // The configuration store was started with the group files.
  GameConfigManager* config = facade.gameConfigManager();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->xmlList(), std::vector<std::string>{"xml_group.dat"});
  ASSERT_EQ(config->xmlSheetList().size(), 2u);
  EXPECT_EQ(config->xmlSheetList()[0], "xmlsheet_group.dat");

  // The scripts see the game manager's class.
  LuaManager* lua = facade.LuaManager();
  ASSERT_NE(lua, nullptr);
  lua->lua()->DoString(
      "Debugger.Log('initialize=' .. tostring(LuaFramework.GameManager.initialize))");
  EXPECT_EQ(log().Count("initialize=true"), 1);

  // And LuaHelper: the managers from the facade, the configuration store's raw reads.
  lua->lua()->DoString(R"(
    local H = LuaFramework.LuaHelper
    local t, b = H.GetXMLData('no_such_document')
    Debugger.Log('helper http=' .. tostring(H.GetHttpAccessorManager() ~= nil) ..
                 ' miss=[' .. t .. '|' .. b .. '] platform=' .. H.GetPlatform()))");
  EXPECT_EQ(log().Count("helper http=true miss=[|] platform=2"), 1);
}

TEST_F(AppFacadeTest, AFailingLuaStartUpDoesNotStopTheSequence) {
  // No scripts at all: the Lua host logs its failure, the game module cannot be required.
  ASSERT_TRUE(StartUp());
  EXPECT_TRUE(AppFacade::Instance().hasSetupManager);
  EXPECT_EQ(AppFacade::Instance().ManagerCount(), 14u);
  EXPECT_TRUE(GameManager::initialize) << "set also when the start-up work failed";
  EXPECT_GE(log().Count(LogType::Warning, ""), 1);
}

TEST_F(AppFacadeTest, AFailingGameModuleIsAWarningAndSkipsTheRestOfItsStartUpWork) {
  WriteSampleScripts();
  WriteScript("Logic/Game.lua",
              "Game = {}\nfunction Game.OnInitOK() error('no lobby today') end\nreturn Game");
  ASSERT_TRUE(StartUp());
  EXPECT_EQ(log().Count(LogType::Warning, "no lobby today"), 1);
  EXPECT_EQ(log().Count(LogType::Error, "no lobby today"), 0) << "logged once, as the warning";
  EXPECT_TRUE(foundation::LogManager::Instance()->IsLogEnabled(8))
      << "the log levels are not switched off after the error";
  EXPECT_TRUE(GameManager::initialize);
  EXPECT_GE(LineOf("start-up step 5"), 0) << "the start-up sequence goes on";
}

TEST_F(AppFacadeTest, ConfigurationFilesFetchedOneByOneSkippingTheFailedOnes) {
  const std::filesystem::path conf =
      m_root / "DataPC" / std::string(ResourcesSetting::BundleConfFolder);
  std::filesystem::create_directories(conf);
  const std::string bytes("a\0b\xff", 4);
  std::ofstream(conf / "a.dat", std::ios::binary) << bytes;
  std::ofstream(conf / "c.dat", std::ios::binary) << "third";

  std::map<std::string, std::istringstream> got;
  ASSERT_TRUE(RunRoutineFor(AppFacade::DownLoadFromWeb({"a.dat", "missing.dat", "c.dat"}, got)));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got["a.dat"].str(), bytes) << "the bytes as they are";
  EXPECT_EQ(got["c.dat"].str(), "third") << "the names after a failed one are still fetched";
  EXPECT_EQ(got.count("missing.dat"), 0u);
  EXPECT_EQ(log().Count(LogType::Error, ""), 1) << "the failed request's error text";
}

TEST_F(AppFacadeTest, TheAssetFacadeMissingIsAWarningAndTheStepsGoOn) {
  struct Case {
    std::function<bool()> hook;
    int warnings;
  };
  // No replacement: the real asset facade is obtained (its loader finds no package root here).
  const Case cases[] = {{nullptr, 0}, {[] { return false; }, 1}, {[] { return true; }, 0}};
  for (const Case& c : cases) {
    ResetHostForTesting();
    ResetEngine();
    log().Clear();
    AppConst::ApplyProfile();  // the fixture's profile: the scripts from the search path
    ResourcesSetting::SetPlatform(engine::Application::platform());
    AppFacade::getAssetsInstance = c.hook;
    WriteSampleScripts();
    ASSERT_TRUE(StartUp());
    EXPECT_EQ(log().Count(LogType::Warning, "Assets.GetInstance() faild"), c.warnings);
    EXPECT_TRUE(AppFacade::Instance().hasSetupManager);
  }
}

TEST_F(AppFacadeTest, PanelSetUpInstallsTheHooksAndItsReleaseClearsThem) {
  WriteSampleScripts();
  ASSERT_TRUE(StartUp());
  AppFacade& facade = AppFacade::Instance();
  PanelManager* panels = facade.PanelResManager();
  ASSERT_NE(panels, nullptr);
  EXPECT_NE(panels->checkTimer(), nullptr);
  EXPECT_EQ(*PanelManager::callLuaFuncAdapter,
            static_cast<ICallLuaFuncAdapter*>(facade.LuaManager()));
  EXPECT_TRUE(static_cast<bool>(panels->onSetPanelActive));
  EXPECT_EQ(LuaBehaviour::GameEventID_Game_UIFadePlay, 3020);
  EXPECT_EQ(LuaBehaviour::GameEventID_Game_UIShowClose, 3017);
  EXPECT_EQ(PanelManager::GameEventID_Task_GuideImageGrayChange, 9407);
  EXPECT_EQ(PanelManager::GameEventID_Task_GuideObjActiveChange, 9408);
  ASSERT_TRUE(static_cast<bool>(UIParticle::getParticleManagerFakeNum));
  EXPECT_EQ(UIParticle::getParticleManagerFakeNum(), 50);
  ASSERT_TRUE(static_cast<bool>(PanelManager::getCameraScale));
  EXPECT_FLOAT_EQ(PanelManager::getCameraScale(), GameViewUtils::CameraScale());
  EXPECT_FALSE(static_cast<bool>(PanelManager::getGetHeadPosition));

  facade.Release();  // runs the release callback of the panel manager's wrapper
  EXPECT_EQ(facade.ManagerCount(), 0u);
  EXPECT_EQ(*PanelManager::callLuaFuncAdapter, nullptr);
  EXPECT_FALSE(static_cast<bool>(panels->onSetPanelActive));
  EXPECT_FALSE(LuaBehaviour::GameEventID_Game_UIFadePlay.has_value());
  EXPECT_FALSE(LuaBehaviour::GameEventID_Game_UIShowClose.has_value());
  EXPECT_FALSE(PanelManager::GameEventID_Task_GuideImageGrayChange.has_value());
  EXPECT_FALSE(PanelManager::GameEventID_Task_GuideObjActiveChange.has_value());
  EXPECT_FALSE(static_cast<bool>(UIParticle::getParticleManagerFakeNum));
  EXPECT_FALSE(static_cast<bool>(PanelManager::getCameraScale));
}

// After the start-up the scripts reach the managers through LuaHelper's getters, as objects of
// their registered classes; the purchase manager is its component singleton's instance.
TEST_F(AppFacadeTest, TheScriptsReachTheManagersThroughTheHelpersGetters) {
  InstallSeams();
  WriteSampleScripts();
  ASSERT_TRUE(StartUp());
  bridge::LuaState* lua = AppFacade::Instance().LuaManager()->lua();
  ASSERT_NE(lua, nullptr);
  for (const char* getter :
       {"GetPanelManager", "GetCdnManger", "GetNetManager", "GetHttpAccessorManager"}) {
    SCOPED_TRACE(getter);
    EXPECT_EQ(testing_support::LuaEval(
                  lua->L(), std::string("LuaFramework.LuaHelper.") + getter + "() ~= nil"),
              "true");
  }
  EXPECT_EQ(
      testing_support::LuaEval(lua->L(),
                               "LuaFramework.LuaHelper.GetIapManger() == "
                               "Velotra.Engine.Utility.ComponentSingleton_IAPManager.Instance()"),
      "true");
  EXPECT_EQ(testing_support::LuaEval(
                lua->L(), "tostring(LuaFramework.LuaHelper.GetIapManger():IsInitialized())"),
            "true");
  // The local database manager answers its operations on the instance as on the class.
  ASSERT_TRUE(testing_support::LuaRun(lua->L(), R"(
    local db = LuaFramework.LuaHelper.GetLocalDatabaseMgrManager()
    db:SetIntDatabase('MusicVolume', 4)
    db:SetStringDatabase('login_lastplatform_new', 'facebook')
  )"));
  EXPECT_EQ(
      testing_support::LuaEval(lua->L(), "LocalDatabaseManager.GetIntDatabase('MusicVolume')"),
      "4");
  EXPECT_EQ(testing_support::LuaEval(
                lua->L(),
                "LuaFramework.LuaHelper.GetLocalDatabaseMgrManager():GetStringDatabase("
                "'login_lastplatform_new', nil)"),
            "facebook");
  bridge::Push(lua->L(), AppFacade::Instance().localDatabaseManager());
  lua_setglobal(lua->L(), "facadeDatabase");
  EXPECT_EQ(testing_support::LuaEval(
                lua->L(), "LuaFramework.LuaHelper.GetLocalDatabaseMgrManager() == facadeDatabase"),
            "true");
}

// The panel set-up converts the configured atlas groups and panel rules, and the localization
// reads its phrases through the configuration store.
TEST_F(AppFacadeTest, PanelSetUpAndLocalizationReadTheConfiguredDocuments) {
  namespace cfg = Velotra::Common::Config;
  cfg::PBAtlasGroupConfig atlas;
  atlas.set_name("icons");
  cfg::PBAtlasLevel* level = atlas.add_atlas_groups()->add_level();
  atlas.mutable_atlas_groups(0)->set_key("head");
  level->set_value(2);
  level->set_atlaswidth(1024);
  level->set_iconheight(96);
  cfg::ConfUIInfo panels;
  panels.set_canvas_count(6);
  panels.mutable_default_data()->set_name("Default");
  cfg::ConfUIPanelInfo* login = panels.mutable_panel_list()->add_panel_info();
  login->set_name("LoginPanel");
  login->set_func_type(3);
  cfg::ConfUIFuncInfo* func = panels.mutable_func_list()->add_func_info();
  func->set_func_type(3);
  func->add_exclusion(4);
  func->add_accompanying("TopBarPanel");
  cfg::PBLocalTextList phrases;
  cfg::PBLocalText* phrase = phrases.add_texts();
  phrase->set_text_id(0);
  phrase->set_text("ni hao");

  WriteSampleScripts();
  {
    const std::vector<schema::GroupRow> items = {
        {0, "atlas_group_config", 0, atlas.SerializeAsString()},
        {0, "panel_config", 1, panels.SerializeAsString()},
        {0, "Chinese_Language", 2, phrases.SerializeAsString()}};
    const std::filesystem::path folder = ResourcesPath::localBundlePath() + "conf";
    std::filesystem::create_directories(folder);
    const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
      std::ofstream(folder / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    };
    write("xml_group.dat", schema::WriteDocumentGroup("documents", items,
                                                      {"Velotra.Common.Config.PBAtlasGroupConfig",
                                                       "Velotra.Common.Config.ConfUIInfo",
                                                       "Velotra.Common.Config.PBLocalTextList"}));
    write("xmlsheet_group.dat", schema::WriteTableGroup("tables", {}, {}));
    write("xmlsheet_English.dat", schema::WriteTableGroup("English", {}, {}));
    LocalizationAssistant::Instance()->AddLanguage("English", 1);
    LocalizationAssistant::Instance()->AddLanguage("Chinese", 2);
    LocalizationAssistant::Instance()->set_CurrentLanguage(1);

    ASSERT_TRUE(StartUp());
    for (const std::string& e : log().Messages(LogType::Error)) ADD_FAILURE() << e;
    auto rules = ui::UIConfigManager::GetInstance()->uiInfo();
    auto groups = ui::AtlasManager::Instance()->atlasGroupConfig();
    LocalizationAssistant::Instance()->LearnLanguage(2);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->canvas_count, 6);
    EXPECT_FLOAT_EQ(rules->inspection_frequency, 10.0f);
    ASSERT_NE(rules->default_data, nullptr);
    EXPECT_EQ(rules->default_data->name, "Default");
    EXPECT_EQ(rules->default_data->loadingPriority, 900);
    ASSERT_NE(rules->panel_list, nullptr);
    ASSERT_EQ(rules->panel_list->panel_info.size(), 1u);
    EXPECT_EQ(rules->panel_list->panel_info[0]->name, "LoginPanel");
    EXPECT_EQ(rules->panel_list->panel_info[0]->func_type, 3);
    ASSERT_NE(rules->func_list, nullptr);
    ASSERT_EQ(rules->func_list->func_info.size(), 1u);
    EXPECT_EQ(*rules->func_list->func_info[0]->exclusion, std::vector<int>{4});
    EXPECT_EQ(*rules->func_list->func_info[0]->accompanying,
              std::vector<std::string>{"TopBarPanel"});
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->name, "icons");
    ASSERT_EQ(groups->atlas_groups.size(), 1u);
    EXPECT_EQ(groups->atlas_groups[0]->key, "head");
    ASSERT_EQ(groups->atlas_groups[0]->level.size(), 1u);
    EXPECT_EQ(groups->atlas_groups[0]->level[0]->value, 2);
    EXPECT_EQ(groups->atlas_groups[0]->level[0]->atlasWidth, 1024);
    EXPECT_EQ(groups->atlas_groups[0]->level[0]->iconHeight, 96);
    EXPECT_EQ(LocalizationAssistant::Instance()->GetStrById(0), "ni hao");
  }
}

TEST_F(AppFacadeTest, ASecondStartUpReleasesEverythingAndAddsItAllAgain) {
  WriteSampleScripts();
  ASSERT_TRUE(StartUp());
  Step();  // the released components of a second start-up go at the end of a frame
  ASSERT_TRUE(StartUp());
  Step();
  EXPECT_EQ(AppFacade::Instance().ManagerCount(), 14u);
  EXPECT_EQ(RootComponentTypes(), kCreationOrder) << "the first set was destroyed";
  EXPECT_EQ(log().Count("main ran"), 2);
  EXPECT_EQ(log().Count("game init ok"), 2);
  EXPECT_EQ(log().Count(LogType::Error, "Aready has manager"), 0);
}

TEST_F(AppFacadeTest, AccessorsOfUnregisteredManagersLogTheMissAndTryAgain) {
  AppFacade& facade = AppFacade::Instance();
  EXPECT_EQ(facade.LoaderManager(), nullptr);
  EXPECT_EQ(facade.LuaManager(), nullptr);
  EXPECT_EQ(log().Count(LogType::Error,
                        "GetManager Failed,Manager not Add or StartUp yet : "
                        "LoaderManager"),
            1);
  EXPECT_EQ(facade.LoaderManager(), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "not Add or StartUp yet : LoaderManager"), 2);
  // The singletons' accessors are not cached and need no registration.
  EXPECT_NE(facade.IapManager(), nullptr);
  EXPECT_NE(facade.HttpRequestManager(), nullptr);
  EXPECT_NE(facade.gameConfigManager(), nullptr);
}

TEST_F(AppFacadeTest, ThePauseNoticeReachesTheScriptsOnlyOnceTheStartUpHasFinished) {
  WriteSampleScripts();
  ASSERT_TRUE(StartUp());
  GameManager* game = AppFacade::Instance().GameManager();
  ASSERT_NE(game, nullptr);
  AppFacade::Instance().hasSetupManager = false;  // as before the last step
  game->OnApplicationPause(true);
  EXPECT_EQ(log().Count("paused true"), 0);
  AppFacade::Instance().hasSetupManager = true;
  game->OnApplicationPause(true);
  game->OnApplicationPause(false);
  EXPECT_EQ(log().Count("paused true"), 1);
  EXPECT_EQ(log().Count("paused false"), 1);
}

// The start-up held at the start of a step (until the engine quits), or passing through it.
engine::Routine HoldForever() {
  co_await engine::WaitWhile{[] { return true; }};
}
engine::Routine PassThrough() { co_return; }
class StartUpHost : public engine::MonoBehaviour {};

TEST_F(AppFacadeTest, AQuitAtAnyStepOfTheStartUpReleasesWhatWasStartedInOrder) {
  // Step 0 (its Lua start-up waits for the script packages in bundle mode) is where a quit
  // usually lands: from step 1 on the analytics, CDN and asset singletons of step 0 are started.
  const std::vector<std::string> stepZeroSingletons = {"AssetVelotra", "AssetManager",
                                                       "FirebaseManager", "CdnDownLoadManager"};
  std::vector<std::string> all27;
  for (const GameManager::ReleaseStep& step : GameManager::ReleaseOrder())
    all27.push_back(std::string(step.name));
  struct Case {
    int heldAt;  // -1: not held, the start-up is done when the quit comes
    bool gameManagerQuits;
    bool gameManagerDisabled = false;  // the engine sends it no quit of its own
  };
  const Case cases[] = {
      {0, false}, {1, false}, {2, false},      {3, false},       {4, false},
      {5, true},  {-1, true}, {5, true, true}, {-1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("quit held at step " + std::to_string(c.heldAt) +
                 (c.gameManagerDisabled ? ", game manager disabled" : ""));
    ResetHostForTesting();
    ResetEngine();
    log().Clear();
    AppConst::ApplyProfile();
    ResourcesSetting::SetPlatform(engine::Application::platform());
    WriteSampleScripts();
    const int held = c.heldAt;
    AppFacade::holdStepForTesting = [held](int step) {
      return step == held ? HoldForever() : PassThrough();
    };
    auto* host = engine::GameObject::Create("StartUp")->AddComponent<StartUpHost>();
    host->StartCoroutine(AppFacade::Instance().StartUp());
    Step();
    Step();
    if (held >= 0) {
      ASSERT_EQ(AppFacade::Instance().startUpStep(), held);
      ASSERT_EQ(log().Count("AppFacade: start-up step " + std::to_string(held + 1)), 0);
    } else {
      ASSERT_TRUE(AppFacade::Instance().hasSetupManager);
      // A scene load from content packages (the lobby's) creates the scene resources, which the
      // quit must release as well.
      bool loadEnded = false;
      assets::SceneResMgr::Instance()->LoadScene(
          "",
          [&loadEnded](const std::string&, bool, const std::vector<std::any>&) {
            loadEnded = true;
          },
          {});
      Step();
      Step();
      ASSERT_TRUE(loadEnded);
    }

    // What the quit must release: before the game manager, exactly the singletons started so
    // far; from the game manager on, all 27 (its quit creates the missing ones to release them).
    // The quit disconnects the game server, which empties the unanswered list with a line
    // through the log manager.
    net::NetManager::GetInstance()->AddToUnRspMsgList(0xA00101, true);
    foundation::LogManager::Instance();
    std::vector<std::string> expected = all27;
    if (!c.gameManagerQuits) {
      expected.clear();
      for (const GameManager::ReleaseStep& step : GameManager::ReleaseOrder())
        if (step.started()) expected.push_back(std::string(step.name));
    }
    if (held >= 1 && held <= 4) {
      std::vector<std::string> fromStepZero;
      for (const std::string& name : expected)
        if (std::find(stepZeroSingletons.begin(), stepZeroSingletons.end(), name) !=
            stepZeroSingletons.end())
          fromStepZero.push_back(name);
      EXPECT_EQ(fromStepZero, stepZeroSingletons);
    }
    if (c.gameManagerDisabled) {
      GameManager* game = AppFacade::Instance().GameManager();
      ASSERT_NE(game, nullptr);
      game->set_enabled(false);
    }

    engine().RequestQuit();
    Step();
    ASSERT_TRUE(engine().hasQuit());
    EXPECT_EQ(log().Count("is Destory but not call Release()"), 0)
        << ::testing::PrintToString(log().Messages(LogType::Error));
    EXPECT_EQ(log().Count(LogType::Error, "singleton is released"), 0);
    const std::string prefix =
        c.gameManagerQuits ? "ReleaseAllManagers: " : "ReleaseStartedManagers: ";
    std::vector<std::string> released;
    for (const std::string& line : log().Messages(LogType::Log))
      if (line.rfind(prefix, 0) == 0) released.push_back(line.substr(prefix.size()));
    EXPECT_EQ(released, expected) << "in the release order, each once";
    EXPECT_EQ(log().Count("GameManager: OnApplicationQuit"), c.gameManagerQuits ? 1 : 0);
    EXPECT_EQ(log().Count("AppFacade: quit in start-up step " + std::to_string(held) +
                          "; releasing what was started"),
              c.gameManagerQuits ? 0 : 1);
    EXPECT_TRUE(net::NetManager::GetInstance()->UnRspMsgNames().empty());
  }
}

TEST_F(AppFacadeTest, ConfigurationPathsByTheConfigurationLoaderType) {
  const ELoaderType saved = ResourcesSetting::TempLoaderType;
  // The assets' loader type does not choose where configuration files are read.
  ResourcesSetting::LoaderType = ELoaderType::LoaderType_www;
  struct Case {
    ELoaderType type;
    std::string expected;
  };
  const Case cases[] = {
      {ELoaderType::LoaderType_AssetBundle,
       ResourcesPath::localBundlePath() + ResourcesSetting::BundleConfFolder + "/a.dat"},
      {ELoaderType::LoaderType_Local,
       engine::Application::dataPath() + "/../" + ResourcesSetting::ConfFolder + "/a.dat"},
      {ELoaderType::LoaderType_www, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    ResourcesSetting::TempLoaderType = c.type;
    EXPECT_EQ(AppFacade::GetConfPath("a.dat"), c.expected);
  }
  ResourcesSetting::TempLoaderType = saved;
  // The package form has no slash between the package path and the configuration folder.
  EXPECT_EQ(AppFacade::GetConfPath("a.dat"),
            m_root.string() + "/DataPC/" + ResourcesSetting::BundleConfFolder + "/a.dat");
}

}  // namespace
}  // namespace app
