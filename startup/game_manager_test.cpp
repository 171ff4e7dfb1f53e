#include "startup/game_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_event_manager.h"
#include "app/localization_assistant.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "foundation/log_manager.h"
#include "net/net_manager.h"
#include "phone/permission_plugins.h"
#include "phone/plugin_registry.h"
#include "platform/permission_manager.h"
#include "schema/proto/system_messages.pb.h"
#include "startup/game_manager_bindings.h"
#include "startup/startup_fixture_test.h"
#include "testing/lua_fixture.h"
#include "ui/panel_manager.h"
#include "widgets/media/audio_mgr.h"
#include "widgets/screen/notch_fit.h"

namespace app {
namespace {

using engine::LogType;
using net::NetManager;
using platform::PermissionManager;
using ui::PanelManager;
using widgets::AudioMgr;

class GameManagerTest : public StartupTest {
 protected:
  GameManager* Make() {
    if (!m_game) m_game = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
    return m_game.get();
  }
  engine::Handle<GameManager> m_game;
};

TEST_F(GameManagerTest, FrameRateWindow) {
  struct Case {
    const char* what;
    double dt;
    int frames;
    float fps;         // last measured
    float timePassed;  // carried into the current window
    int frameCount;
  };
  const Case cases[] = {
      {"exactly 1.0 s: not yet", 0.25, 4, 0, 1.0f, 4},
      {"past 1.0 s: measured, excess carried", 0.25, 5, 4.0f, 0.25f, 0},
      {"second window: the count restarts, the excess time stays", 0.25, 9, 3.2f, 0.25f, 0},
      {"longer frames", 0.3125, 4, 3.2f, 0.25f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngine();
    m_game.reset();
    GameManager* g = Make();
    StepFrames(c.frames, c.dt);
    EXPECT_FLOAT_EQ(g->FPS(), c.fps);
    EXPECT_FLOAT_EQ(g->timePassed, c.timePassed);
    EXPECT_EQ(g->m_FrameCount, c.frameCount);
  }
}

TEST_F(GameManagerTest, EachFramePumpsTheNetworkTheEventBusAndTheContactPoll) {
  // A phone with five contacts the user lets the client read: one contact a frame.
  phone::RuntimePermissions::SetGranted(phone::RuntimePermissions::kReadContacts, true);
  phone::PermissionPlugins::SetContacts({"a", "b", "c", "d", "e"});
  GameManager* g = Make();
  // Each frame drains the connection's received frames: a queued local notice reaches its
  // handler in the next frame.
  int notices = 0;
  NetManager::GetInstance()->Register(
      -3, net::MsgStreamCallbackDelegate([&](int, int, net::BitMemStream&) { ++notices; }));
  net::GameSocketClient::funcMessageToBytes.Fill([](int id) {
    const std::string text = std::to_string(id);
    std::vector<std::uint8_t> bytes = {0xa2, 0x01, static_cast<std::uint8_t>(text.size() + 2), 0x0a,
                                       static_cast<std::uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
  });
  NetManager::GetInstance()->PushNotice(-3);
  int fired = 0;
  struct Counter {
    int* n;
    void On(ClientEvent&) { ++*n; }
  } counter{&fired};
  ClientEventManager::Instance()->RegisterEvent(
      7001, ClientEventManager::EventDelegate::Bind<&Counter::On>(&counter));
  ClientEventManager::Instance()->PushEvent(7001, false, 0.1f);
  Step(0.05);
  EXPECT_EQ(fired, 0);
  Step(0.1);
  EXPECT_EQ(fired, 1) << "timed events run from the game manager's frame";
  EXPECT_EQ(notices, 1);
  net::GameSocketClient::funcMessageToBytes.Reset();
  EXPECT_EQ(PermissionManager::Instance()->currentIndex(), 2);
  EXPECT_EQ(phone::PluginRegistry::Instance()
                .CallsOf(phone::PermissionPlugins::kContactClass, "getContactByIndex")
                .size(),
            2u);
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_EQ(g->m_FrameCount, 2);
}

TEST_F(GameManagerTest, QuitDisconnectsReleasesInOrderAndStopsTheFrameWork) {
  GameManager* g = Make();
  Step();
  // The disconnect empties the list of requests waiting for an answer.
  NetManager::GetInstance()->AddToUnRspMsgList(0xA00101, true);
  // Some singletons were used, some never: all are released, in the fixed order.
  LocalizationAssistant::Instance();
  PanelManager::Instance();
  AudioMgr::Instance()->Release();  // already released: skipped without an error
  log().Clear();
  g->OnApplicationQuit();
  EXPECT_TRUE(g->isQuit);
  EXPECT_TRUE(NetManager::GetInstance()->UnRspMsgNames().empty());

  std::vector<std::string> expected, released;
  for (const GameManager::ReleaseStep& s : GameManager::ReleaseOrder())
    if (s.release && s.name != "AudioMgr") expected.push_back(std::string(s.name));
  for (const std::string& line : log().Messages(LogType::Log))
    if (line.rfind("ReleaseAllManagers: ", 0) == 0) released.push_back(line.substr(20));
  EXPECT_EQ(released, expected);
  EXPECT_EQ(GameManager::ReleaseOrder().size(), 27u);
  EXPECT_EQ(GameManager::ReleaseOrder().front().name, "PanelManager");
  EXPECT_EQ(GameManager::ReleaseOrder().back().name, "LoadWebVideoMgr");
  EXPECT_EQ(log().Count(LogType::Error, "singleton is released"), 0);
  EXPECT_TRUE(PanelManager::IsReleased());
  EXPECT_TRUE(ClientEventManager::IsReleased());
  EXPECT_TRUE(foundation::LogManager::IsReleased());
  EXPECT_EQ(log().Count(LogType::Log, "GameManager: OnApplicationQuit"), 1);

  // After quit a frame does nothing, not even the frame-rate measure or the network's drain.
  int drained = 0;
  NetManager::GetInstance()->Register(
      -3, net::MsgStreamCallbackDelegate([&](int, int, net::BitMemStream&) { ++drained; }));
  net::GameSocketClient::funcMessageToBytes.Fill([](int) { return std::vector<std::uint8_t>(); });
  NetManager::GetInstance()->PushNotice(-3);
  StepFrames(3);
  net::GameSocketClient::funcMessageToBytes.Reset();
  EXPECT_EQ(drained, 0);
  EXPECT_EQ(g->m_FrameCount, 1);
  EXPECT_EQ(log().Count(LogType::Error, "singleton is released"), 0);

  // A second quit (scripts may call it before the engine's own) releases nothing again.
  NetManager::GetInstance()->AddToUnRspMsgList(0xA00101, true);
  g->OnApplicationQuit();
  EXPECT_EQ(NetManager::GetInstance()->UnRspMsgNames().size(), 1u);
  EXPECT_EQ(log().Count(LogType::Log, "GameManager: OnApplicationQuit"), 1);
}

TEST_F(GameManagerTest, InitStartWithoutTheLuaHostWarnsAndStillInitializes) {
  GameManager* g = Make();
  EXPECT_FALSE(GameManager::initialize);
  g->InitStart();
  EXPECT_TRUE(GameManager::initialize);
  EXPECT_EQ(log().Count(LogType::Warning, "no LuaManager"), 1);
  EXPECT_TRUE(foundation::LogManager::Instance()->IsLogEnabled(8))
      << "steps after the error skipped";
  engine::Object::DestroyImmediate(g);
  EXPECT_FALSE(GameManager::initialize) << "false again once destroyed";
}

TEST_F(GameManagerTest, TheServerLogSettingSwitchesTheLevelsBackOn) {
  GameManager* g = Make();
  foundation::LogManager* logs = foundation::LogManager::Instance();
  for (int level : {1, 2, 4, 8, 16}) logs->EnableLog(level, false);

  Velotra::Common::Config::PBLogSettingResponse answer;
  g->OnLogSettingRespose(0, 5, answer);  // a failed answer changes nothing
  g->OnLogSettingRespose(0, 0, answer);  // no setting: nothing either
  EXPECT_FALSE(logs->IsLogEnabled(8));

  answer.mutable_setting()->set_log_level_site(1 | 8);
  answer.mutable_setting()->set_log_output_site(1);
  g->OnLogSettingRespose(0, 0, answer);
  EXPECT_TRUE(logs->IsLogEnabled(8));
  EXPECT_TRUE(logs->IsLogEnabled(1));
  EXPECT_FALSE(logs->IsLogEnabled(4));
}

TEST_F(GameManagerTest, ScriptsReadAndReplaceTheNotchAdapter) {
  GameManager* g = Make();
  const widgets::NotchFit* original = g->m_notchFit.get();
  ASSERT_NE(original, nullptr) << "made by the constructor";
  bridge::LuaState state;
  {
    bridge::Binder b(state);
    b.BeginModule("LuaFramework");
    RegisterGameManager(b);
    b.EndModule();
  }
  state.Start();
  bridge::Push(state.L(), g);
  lua_setglobal(state.L(), "gm");
  EXPECT_EQ(testing_support::LuaNumber(state.L(), "gm.m_notchFit:GetNotchPixelHeight()"), 0);
  ASSERT_TRUE(testing_support::LuaRun(state.L(), "kept = gm.m_notchFit; gm.m_notchFit = nil"));
  EXPECT_EQ(g->m_notchFit, nullptr);
  ASSERT_TRUE(testing_support::LuaRun(state.L(), "gm.m_notchFit = kept; kept = nil"));
  EXPECT_EQ(g->m_notchFit.get(), original) << "the same object back, kept alive while shared";
}

TEST_F(GameManagerTest, DebugButtonFollowsTheFlag) {
  GameManager* g = Make();
  EXPECT_FALSE(g->ShowsDebugButton());
  g->isDebug = true;
  EXPECT_TRUE(g->ShowsDebugButton());
  g->OnDebugButtonPressed();  // no scripts running: the call is skipped, no crash
}

}  // namespace
}  // namespace app
