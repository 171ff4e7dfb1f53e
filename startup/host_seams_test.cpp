#include "startup/host_seams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/atlas_load_manager.h"
#include "app/bi_base.h"
#include "app/cs_to_lua_helper.h"
#include "app/lua_binder.h"
#include "app/lua_bundle_source.h"
#include "app/lua_helper.h"
#include "app/lua_hotfix_settings.h"
#include "app/lua_manager.h"
#include "app/poker_table_focus_state_mgr.h"
#include "app/util.h"
#include "assets/ab_loader.h"
#include "assets/ab_test_root.h"
#include "assets/asset_manager.h"
#include "assets/asset_request_host.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/game_object.h"
#include "engine/package_format.h"
#include "engine/player_prefs.h"
#include "engine/scene_manager.h"
#include "engine/seam.h"
#include "engine/sprite_atlas.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "foundation/async_file_log_sink.h"
#include "foundation/log_client.h"
#include "foundation/log_manager.h"
#include "foundation/log_utils.h"
#include "net/game_socket_client.h"
#include "net/http_accessor_manager.h"
#include "net/net_manager.h"
#include "net/net_managerto_lua.h"
#include "phone/plugin_registry.h"
#include "phone/url_opener.h"
#include "platform/age_gate_manager.h"
#include "schema/group_file.h"
#include "schema/proto/system_messages.pb.h"
#include "schema/xml_row.h"
#include "startup/app_facade.h"
#include "startup/game_manager.h"
#include "startup/startup_fixture_test.h"
#include "testing/closed_port.h"
#include "testing/lua_fixture.h"
#include "ui/panel_manager.h"
#include "ui/ui_camera.h"
#include "ui/ui_res_mgr.h"
#include "ui/widget_components.h"
#include "update/launcher.h"
#include "update/service_manager.h"
#include "update/update_controller.h"
#include "update/update_platform.h"
#include "update/update_proxy.h"
#include "widgets/game_view_utils.h"
#include "widgets/load_scence.h"
#include "widgets/notch_fit.h"
#include "widgets/screen_adapters.h"
#include "widgets/views/ui_particle.h"
#include "widgets/views/ui_spine.h"
#include "widgets/views/ui_texture.h"

namespace app {
namespace {

class NoBundles : public ILuaBundleSource {
 public:
  std::shared_ptr<ILuaBundleBatch> StartBatch(std::vector<LuaBundleRequest> requests) override {
    return LuaBundleSource::FailedBatch(std::move(requests));
  }
};

class NoRequests : public assets::AssetRequestHost {
 public:
  void StartLoad(assets::AssetLoadRequest*) override {}
  void QueueFree(assets::AssetLoadRequest*) override {}
  void RecordAsset(const assets::AssetHandle&) override {}
  void AddAssetRefToObject(engine::GameObject*, const assets::AssetRefPtr&) override {}
  void WeakCache(const assets::AssetHandle&) override {}
};

using HostSeamsTest = StartupTest;

// The start-up joins the game-server connection to the host: host-built messages reach its
// host-to-Lua handlers, and its local notices come back as frames.
TEST_F(HostSeamsTest, TheStartUpJoinsTheGameServerConnection) {
  InstallSeams();
  net::NetManager* n = net::NetManager::GetInstance();
  std::string handed;
  n->CsToLuaRegister("PBLogSettingResponse", [&](const std::string& key, net::BitMemStream& s) {
    auto blob = s.ReadByte();
    handed = key + " " + (blob ? std::to_string(blob->size()) : "<none>");
  });
  Velotra::Common::Config::PBLogSettingResponse message;
  message.mutable_setting()->set_engine_log_open(true);
  CsToLuaHelper::GetInstance()->SendPBToLua(message, "PBLogSettingResponse");
  EXPECT_EQ(handed, "PBLogSettingResponse " + std::to_string(message.ByteSizeLong()));

  int connected = 0;
  n->Register(-3, net::MsgStreamCallbackDelegate([&](int id, int retcode, net::BitMemStream&) {
    connected += id == -3 && retcode == 0;
  }));
  n->PushNotice(-3);
  EXPECT_EQ(n->ProcessNewMessages(), 1);
  EXPECT_EQ(connected, 1);
}

// The login manager offers the scripts the age gate's mode: Adult (1) but not "adult mode" while
// there is no gate, then whatever the gate decided.
TEST_F(HostSeamsTest, TheLoginManagerReadsTheAgeGatesMode) {
  InstallSeams();
  auto* login = engine::GameObject::Create("NetManagertoLua")->AddComponent<net::NetManagertoLua>();
  EXPECT_EQ(login->GetAgeMode(), 1);
  EXPECT_FALSE(login->IsAdultMode());
  // No frame runs, so the gate never starts asking.
  auto* gate =
      engine::GameObject::Create("AgeGateManager")->AddComponent<platform::AgeGateManager>();
  gate->enableDebugLogs = false;
  struct Case {
    platform::AppMode mode;
    int number;
    bool adult;
  };
  for (const Case& c :
       {Case{platform::AppMode::Minor, 2, false}, Case{platform::AppMode::Blocked, 3, false},
        Case{platform::AppMode::Adult, 1, true}}) {
    gate->SetMode(c.mode);
    EXPECT_EQ(login->GetAgeMode(), c.number);
    EXPECT_EQ(login->IsAdultMode(), c.adult);
  }
}

// The scripts' product-id request goes through the web accessor (a GET with one retry) and its
// answer, here the failure text of a refused connection, reaches the helper's answer handler.
TEST_F(HostSeamsTest, TheProductIdRequestGoesThroughTheWebAccessor) {
  InstallSeams();
  bridge::ScriptLoader loader{false};
  bridge::LuaState state{&loader};
  LuaBinder::Bind(state);
  AppConst::SetHttpAddr("127.0.0.1");
  AppConst::SetHttpPort(testing_support::ClosedPort());
  ASSERT_TRUE(testing_support::LuaRun(state.L(), "LuaFramework.LuaHelper.RequestProductIdsCfg()"));
  EXPECT_TRUE(net::HttpAccessorManager::instance()->IsUrlLoading(LuaHelper::ProductIdsCfgUrl()));
  ASSERT_TRUE(StepUntil([&] {
    return log().Count(engine::LogType::Warning,
                       "OnProductIdsCfgReponse: the answer is not JSON") == 1;
  }));
  // Two attempts, each with its console line.
  EXPECT_EQ(log().Count(engine::LogType::Warning, " -- " + LuaHelper::ProductIdsCfgUrl()), 2);
}

// The frame and the scripts' utilities read their versions from the update flow.
TEST_F(HostSeamsTest, TheStartUpJoinsTheUpdateFlow) {
  InstallSeams();
  EXPECT_EQ(AppConst::ResVersion(), "10000000");  // the packaged default before any update
  engine::PlayerPrefs::SetInt("ResVersionKey", 10020003);
  EXPECT_EQ(AppConst::ResVersion(), "10020003");
  engine::PlayerPrefs::DeleteKey("ResVersionKey");
  // The scripts' utilities answer from the packaged record and the service manager.
  EXPECT_EQ(Util::GetCurAPPVersionInt(), 1000);
  EXPECT_EQ(Util::GetCurAPPVersion(), "1.0");
  EXPECT_EQ(Util::GetVersion(), "V0.0.0.0");
  // The upgrade dialogs' button opens the store page through the phone's URL opener (no update
  // document: the application constants' store link).
  update::UpdateController::instance()->UpdateApp();
  EXPECT_EQ(phone::UrlOpener::Opened(), std::vector<std::string>{AppConst::Google_Store_Url});
  update::UpdateController::Free();
  // And the scripts read the connection's last ping.
  net::NetManager::GetInstance()->PingValue = 42;
  int netState = -1;
  int ping = 0;
  Util::GetNetState(netState, ping);
  EXPECT_EQ(ping, 42);
}

// The login request's user tag is the phone's attribution record, as JSON text; no record or a
// failing SDK gives the empty text.
TEST_F(HostSeamsTest, TheUserTagIsThePhonesAttributionRecord) {
  InstallSeams();
  const engine::ApplicationFacts saved = engine::Application::facts();
  struct Case {
    const char* what;
    nlohmann::json settings;
    std::string tag;
  } cases[] = {
      {"no record", nlohmann::json::object(), ""},
      {"a record",
       {{"Attribution", {{"conversionData", {{"af_status", "Organic"}}}}}},
       R"({"af_status":"Organic"})"},
      {"a failing SDK",
       {{"Attribution", {{"conversionData", {{"af_status", "Organic"}}}, {"fail", true}}}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ApplicationFacts facts = saved;
    facts.settings = c.settings;
    engine::Application::Configure(facts);
    EXPECT_EQ(AppConst::AFConversionData(), c.tag);
  }
  engine::Application::Configure(saved);
}

// The scripts' notices reach the account SDK's facade: asking for the grant, sending a local
// notification (with its console line) and cancelling them all run without a script error.
TEST_F(HostSeamsTest, TheScriptsNoticesGoToTheAccountSdk) {
  InstallSeams();
  bridge::ScriptLoader loader{false};
  bridge::LuaState state{&loader};
  LuaBinder::Bind(state);
  ASSERT_TRUE(testing_support::LuaRun(state.L(),
                                      "local h = LuaFramework.LuaHelper\n"
                                      "h.SetNoticeGranted()\n"
                                      "h.InitLocalPushMessage('Chips', 'Daily', 'Come back', 60)\n"
                                      "h.CancelAllNotifications()"));
  EXPECT_EQ(log().Count(engine::LogType::Warning,
                        "*************  SendLocalNotification  ****************"),
            1);
}

// Panel templates name the UI components of the widget operations by class, and the pointer
// operations add the listener by its name.
TEST_F(HostSeamsTest, TheStartUpRegistersTheWidgetComponentsByName) {
  InstallSeams();
  for (const char* name : {"EventTriggerListener", "VoiceButtonEX", "AutoFitTextSize",
                           "SpriteGraphic", "GridLayoutGroupEx", "TweenAnimation"})
    EXPECT_NE(engine::ComponentRegistry::Find(name), nullptr) << name;
  engine::GameObject* go = engine::GameObject::Create("hot");
  ui::PanelManager::SetEvent(go, engine::PointerEvent::Click, [] {});
  EXPECT_NE(go->GetComponent<ui::IEventTriggerListener>(), nullptr);
}

// The engine's atlas requests are answered by the UI resource loader once it woke, through the
// asset manager of the start-up: a packaged atlas is found by its tag and bound, a missing one is
// logged and left unbound. The host's own atlas hook plays no part.
TEST_F(HostSeamsTest, TheUIResourceLoaderLoadsPackagedAtlasesByTag) {
  InstallSeams();
  engine::Texture2D image(4, 2);
  image.SetPixel(3, 1, {0, 0, 255, 255});
  const std::vector<std::uint8_t> png = image.EncodeToPNG();
  const std::string entry = "assets/arts/ui/atlas/common.spriteatlas";
  assets::AbTestRoot root("atlas_hook");
  root.Add(
      {"ui/atlas.bundle",
       {},
       {{entry, std::string(png.begin(), png.end()), engine::package::ObjectType::Texture2D},
        {entry, R"({"tag":"common","sprites":[{"name":"ok","x":2,"y":0,"width":2,"height":2}]})",
         engine::package::ObjectType::SpriteAtlas}}});
  root.Write();
  root.WriteText("bundle_map.txt", "Assets/Arts/ui/atlas/common.spriteatlas:ui/atlas.bundle\n");
  auto loader = std::make_unique<assets::AbLoader>();
  ASSERT_TRUE(loader->Init(root.path(), 25));
  assets::AssetManager* assetsMgr = assets::AssetManager::Instance();
  assetsMgr->isEditorMode = false;
  assetsMgr->AddBundleLoader(std::move(loader));

  ASSERT_FALSE(AtlasLoadManager::HasInstance());
  ui::UIResMgr* res = ui::UIResMgr::Instance();
  ASSERT_NE(res, nullptr);
  engine::Sprite* ok = engine::SpriteAtlasManager::GetSprite("common", "ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->rect(), (engine::Rect{2, 0, 2, 2}));
  ASSERT_NE(ok->texture(), nullptr);
  EXPECT_EQ(ok->texture()->GetPixel(3, 1), (engine::Color32{0, 0, 255, 255}));
  engine::SpriteAtlas* atlas = engine::SpriteAtlasManager::GetBoundAtlas("common");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->tag(), "common");
  assets::AssetRefPtr ref = assetsMgr->GetAssetRef(atlas);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->refCount, 1) << "held for the loader's object";
  EXPECT_EQ(engine::SpriteAtlasManager::GetSprite("buttons", "ok"), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load SpriteAtlas failed.buttons"), 1);
  EXPECT_EQ(engine::SpriteAtlasManager::GetBoundAtlas("buttons"), nullptr);
}

// The panel manager's set-up fills the texture component's loader with the UI resource loader's
// texture, skeleton and particle loads; the reset empties them.
TEST_F(HostSeamsTest, ThePanelSetUpInstallsTheTextureLoader) {
  InstallSeams();
  EXPECT_NE(engine::ComponentRegistry::Find("UITexture"), nullptr);
  EXPECT_FALSE(widgets::UITexture::loadTextureRes) << "installed by the set-up, not before";
  EXPECT_FALSE(widgets::UISpine::loadSpineRes);
  EXPECT_FALSE(widgets::UIParticle::loadParticleRes);
  ui::PanelManager::Instance()->Initialize();
  EXPECT_TRUE(widgets::UITexture::loadTextureRes);
  EXPECT_TRUE(widgets::UISpine::loadSpineRes);
  EXPECT_TRUE(widgets::UIParticle::loadParticleRes);
  EXPECT_NE(engine::ComponentRegistry::Find("UIIcon"), nullptr);
  ResetHostForTesting();
  EXPECT_FALSE(widgets::UITexture::loadTextureRes);
  EXPECT_FALSE(widgets::UISpine::loadSpineRes);
  EXPECT_FALSE(widgets::UIParticle::loadParticleRes);
  EXPECT_FALSE(ui::PanelManager::installViewLoaders);
}

// Whatever a scenario installed or changed, the one reset takes it back, so the next scenario
// starts from the same host whatever ran before it.
// LuaHelper.FitNotch: the game manager's notch fitter moves the rectangle below the notch, seen
// through the UI camera; no notch, or a failing plugin, leaves it alone.
TEST_F(HostSeamsTest, TheScriptsFitARectangleBelowTheNotch) {
  InstallSeams();
  WriteSampleScripts();
  ASSERT_TRUE(RunRoutine(AppFacade::Instance().StartUp()));
  GameManager* game = AppFacade::Instance().GameManager();
  ASSERT_NE(game, nullptr);
  engine::GameObject* uiCam = engine::GameObject::Create("UICamera");
  engine::Object::DontDestroyOnLoad(uiCam);
  uiCam->AddComponent<engine::Camera>()->orthographicSize = 9.6f;  // 100 pixels per unit
  uiCam->AddComponent<ui::UICamera>();
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->transform()->set_localScale({0.01f, 0.01f, 0.01f});
  engine::GameObject* bar = engine::GameObject::Create("bar", canvas->transform());
  auto* rect = bar->AddComponent<engine::RectTransform>();
  lua_State* L = AppFacade::Instance().LuaManager()->lua()->L();
  bridge::Push(L, static_cast<engine::Component*>(rect));
  lua_setglobal(L, "bar");

  phone::PluginRegistry& plugins = phone::PluginRegistry::Instance();
  struct Case {
    const char* what;
    int answer;  // -1: the plugin fails
    float y;
  } cases[] = {{"no notch", 0, 900}, {"failing plugin", -1, 900}, {"notch of 88", 88, 812}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plugins.Reset();
    if (c.answer < 0)
      plugins.FailCalls(phone::PluginRegistry::kNotchClass, "API_GetNotchHeight");
    else
      plugins.SetAnswer(phone::PluginRegistry::kNotchClass, "API_GetNotchHeight", c.answer);
    game->m_notchFit = std::make_shared<widgets::NotchFit>();
    bar->transform()->set_localPosition({30, 900, 0});
    ASSERT_TRUE(testing_support::LuaRun(L, "LuaFramework.LuaHelper.FitNotch(bar)"));
    EXPECT_NEAR(bar->transform()->localPosition().y, c.y, 1e-2);
    EXPECT_EQ(bar->transform()->localPosition().x, 30);
  }
  ASSERT_TRUE(testing_support::LuaRun(L, "LuaFramework.LuaHelper.FitNotch(nil)"));
}

// A script's LoadLevel through the real scene loader: the progress function hears 0.01 to 1,
// one value per step, and the scene is active once it heard 1.
TEST_F(HostSeamsTest, AScriptsLevelLoadReportsItsProgressAsFractions) {
  InstallSeams();
  WriteSampleScripts();
  ASSERT_TRUE(RunRoutine(AppFacade::Instance().StartUp()));
  engine::SceneManager::RegisterScene("Arena", [] { engine::GameObject::Create("ArenaRoot"); });
  lua_State* L = AppFacade::Instance().LuaManager()->lua()->L();
  ASSERT_TRUE(testing_support::LuaRun(L, R"(
    heard = {}
    LuaFramework.LuaHelper.GetNetManager():LoadLevel('Arena', function(p) heard[#heard + 1] = p end)
  )"));
  ASSERT_TRUE(StepFramesUntil(
      [&] { return testing_support::LuaNumber(L, "heard[#heard] or 0") >= 1; }, 400));
  EXPECT_EQ(testing_support::LuaEval(L, "#heard"), "100");
  EXPECT_NEAR(testing_support::LuaNumber(L, "heard[1]"), 0.01, 1e-6);
  EXPECT_NEAR(testing_support::LuaNumber(L, "heard[50]"), 0.5, 1e-6);
  // Activation is allowed at the end of the frame after the last step; the scene comes next.
  StepFrames(2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Arena");
  EXPECT_EQ(testing_support::LuaEval(L, "#heard"), "100");
  EXPECT_NE(AppFacade::Instance().LuaManager(), nullptr);
}

// The start-up hands the scene loader's loading time to the analytics log and the login
// manager's scene services to the scene loader and the screen utilities.
TEST_F(HostSeamsTest, TheSceneLoaderAndTheScreenUtilitiesAreJoined) {
  InstallSeams();
  EXPECT_TRUE(static_cast<bool>(widgets::LoadScence::biLogLoading));
  EXPECT_TRUE(static_cast<bool>(widgets::ScreenAdaptHooks::offsetSafeArea));
  const auto& services = net::NetManagertoLua::TheServicesForScripts();
  ASSERT_TRUE(services.setPortrait && services.getPortrait && services.gameSceneName &&
              services.loadGame);
  services.setPortrait(false);
  EXPECT_FALSE(widgets::GameViewUtils::Portrait());
  EXPECT_EQ(services.gameSceneName(), "Landscape_Game");
  engine::SceneManager::RegisterScene("Landscape_Game", [] {});
  services.loadGame("Landscape_Game");
  ASSERT_TRUE(StepFramesUntil(
      [] { return engine::SceneManager::GetActiveScene()->name() == "Landscape_Game"; }, 200));
  EXPECT_NE(engine::GameObject::Find("!_LoadScence"), nullptr);
  ResetHostForTesting();
  EXPECT_TRUE(widgets::GameViewUtils::Portrait());
  EXPECT_FALSE(static_cast<bool>(widgets::LoadScence::biLogLoading));
}

// The composers of the connection, the update flow and the configuration store fill their seams
// in the one start-up call, by their registered names, and the one reset empties them again.
TEST_F(HostSeamsTest, TheOneResetTakesBackEverySeamAndStatic) {
  const int filledSlots = LuaBinder::FilledSlots();
  bool handedOver = false;
  NoRequests requests;
  struct Case {
    const char* what;
    std::function<void()> install;
    std::function<bool()> installed;
  };
  const Case cases[] = {
      {"the start-up's script classes", [] { AppFacade::Instance(); },
       [&] { return AppFacade::HasInstance() || LuaBinder::FilledSlots() > filledSlots; }},
      {"the message hand-over",
       [&] {
         CsToLuaHelper::messageHandOver.Fill(
             [&](const std::string&, std::vector<std::uint8_t>) { handedOver = true; });
       },
       [&] {
         handedOver = false;
         CsToLuaHelper::GetInstance()->SendPBToLua(Velotra::Common::Config::PBLogSettingResponse(),
                                                   "PBLogSettingResponse");
         return handedOver;
       }},
      {"the resource version source",
       [] { AppConst::localResVersionSource.Fill([] { return 1020003; }); },
       [] { return AppConst::ResVersion() == "1020003"; }},
      {"the Lua bundle source", [] { LuaBundleSource::Register(std::make_shared<NoBundles>()); },
       [] { return LuaBundleSource::Get() != nullptr; }},
      {"the asset request host", [&] { assets::AssetRequestHost::SetCurrent(&requests); },
       [] { return assets::AssetRequestHost::Current() != nullptr; }},
      {"the hot-reload keys",
       [] {
         LuaHotfixSettings::keyInput.Fill(
             {[](KeyCode) { return true; }, [](KeyCode) { return true; }});
       },
       [] { return LuaHotfixSettings::instance().HasPressedHotfixKey(); }},
      {"the poker table's call into the scripts",
       [] { PokerTableFocusStateMgr::callLuaFunc.Fill([](std::string_view, bool) {}); },
       [] { return static_cast<bool>(PokerTableFocusStateMgr::callLuaFunc); }},
      {"the panel set-up's hooks",
       [] {
         ui::PanelManager::getCameraScale.Fill([] { return 2.0f; });
         widgets::UIParticle::getParticleManagerFakeNum.Fill([] { return 50; });
       },
       [] {
         return ui::PanelManager::getCameraScale || widgets::UIParticle::getParticleManagerFakeNum;
       }},
      {"the game-server connection's state",
       [] { net::NetManager::GetInstance()->AddToUnRspMsgList(0xA00101, true); },
       [] { return !net::NetManager::GetInstance()->UnRspMsgNames().empty(); }},
      {"the local notice encoder",
       [] {
         net::GameSocketClient::funcMessageToBytes.Fill(
             [](int) { return std::vector<std::uint8_t>(); });
       },
       [] { return static_cast<bool>(net::GameSocketClient::funcMessageToBytes); }},
      {"the log manager's levels",
       [] { foundation::LogManager::Instance()->EnableLog(foundation::PLOG_LEVEL_LOG, false); },
       [] {
         return !foundation::LogManager::Instance()->IsLogEnabled(foundation::PLOG_LEVEL_LOG);
       }},
      {"a released singleton", [] { foundation::LogManager::Instance()->Release(); },
       [] { return foundation::LogManager::IsReleased(); }},
      {"the scripts' configuration reads",
       [] {
         LuaHelperConfigSource source;
         source.getXml = [](std::string_view, std::string* type) -> std::optional<std::string> {
           *type = "T";
           return "x";
         };
         LuaHelper::configSource.Fill(source);
       },
       [] { return LuaHelper::GetXMLData("a").bytes == "x"; }},
      {"the script logger's types and sinks",
       [] {
         const engine::LogType types[] = {engine::LogType::Log};
         foundation::LogUtils::RegisterLogType(types);
       },
       [] { return foundation::LogUtils::logFlags() != 0; }},
      {"the start-up flow's seams and its once-per-process flag",
       [] {
         InstallSeams();
         update::UpdateProxy::mInitialized = true;
       },
       [] {
         return update::Platform().post || net::NetManager::loadServerAddr ||
                update::LauncherGame::startUp || update::ServiceManager::getLuaManager ||
                update::UpdateProxy::mInitialized;
       }},
      {"the game manager's flag", [] { GameManager::initialize = true; },
       [] { return GameManager::initialize; }},
      {"the application constants and the analytics envelope",
       [] {
         AppConst::GameToken = "token";
         BIBase::SetServerIp("10.0.0.1");
       },
       [] { return !AppConst::GameToken.empty() || !BIBase::server_ip().empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.installed()) << "the fixture starts from a reset host";
    c.install();
    ASSERT_TRUE(c.installed());
    ResetHostForTesting();
    EXPECT_FALSE(c.installed());
    ResetHostForTesting();  // what checking it created (the log manager, say) goes as well
  }
}

// The start-up installs the real outputs: the log manager's full set-up makes the threaded
// upload client with its file writer, or the client without threads and no file.
TEST_F(HostSeamsTest, FullLogSetUpMakesRealOutputs) {
  InstallSeams();
  const std::filesystem::path current = m_root / "logclient" / "logcache_current.log";
  for (bool isNoThread : {false, true}) {
    SCOPED_TRACE(isNoThread);
    foundation::LogManager* manager = foundation::LogManager::Instance();
    ASSERT_TRUE(manager->ManualInit("Poker", "http://127.0.0.1:1/log", "app", nullptr, nullptr,
                                    isNoThread));
    if (isNoThread) {
      EXPECT_NE(dynamic_cast<foundation::LogClient_NoThread*>(manager->LogClient()), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<foundation::LogClient*>(manager->LogClient()), nullptr);
      EXPECT_TRUE(std::filesystem::exists(current));
    }
    manager->Release();
    ResetHostForTesting();
    InstallSeams();
  }
}

}  // namespace
}  // namespace app
