#include "update/update_proxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_event_manager.h"
#include "app/localization_assistant.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "foundation/log_utils.h"
#include "net/game_socket_client.h"
#include "net/net_manager.h"
#include "schema/proto/envelope.pb.h"
#include "testing/engine_fixture.h"
#include "update/launcher.h"
#include "update/service_manager.h"
#include "update/ui_update_info_panel.h"
#include "update/update_controller.h"
#include "update/update_platform.h"
#include "update/update_ui_control.h"

namespace update {
namespace {

using app::ClientEventManager;
using engine::LogType;

// The first scene's proxy with the update flow's configuration chain, the SDK POST, the studio
// plugin and the application frame's start-up replaced by recorders.
class UpdateProxyTest : public testing_support::EngineTest {
 protected:
  UpdateProxyTest() {
    ResetStatics();
    UpdatePlatform platform;
    platform.post = [this](const std::string&, const nlohmann::json&,
                           std::function<void(const PostResult&)>) { ++m_posts; };
    platform.pluginToolInstance = [this] { ++m_pluginTools; };
    platformServices.Fill(std::move(platform));
    UpdateController::SetConfigChainForTesting(
        [this](std::function<void(int)>) { ++m_chainStarts; });
    s_events.clear();
    LauncherGame::startUp.Fill([] { return StandInStartUp(); });
  }
  ~UpdateProxyTest() override {
    UpdateController::SetConfigChainForTesting(nullptr);
    ResetStatics();
  }
  static void ResetStatics() {
    UpdateProxy::ResetForTesting();
    ServiceManager::ResetForTesting();
    ClientEventManager::ResetForTesting();
    app::LocalizationAssistant::ResetForTesting();
    app::LocalizationAssistant::GameEventID_Language_Change.reset();
    app::ResourcesSetting::Reset();
    net::NetManager::ResetForTesting();
    foundation::LogUtils::ResetForTesting();
    engine::Application::Reset();
  }

  // A first scene: "Canvas0", the update screen beside it and the proxy that points at it.
  UpdateProxy* MakeScene(bool withCanvas = true, bool active = true) {
    if (withCanvas) engine::GameObject::Create("Canvas0");
    m_screen = CreateUpdateScreen();
    engine::GameObject* holder = engine::GameObject::Create("UpdateProxy");
    if (!active) holder->SetActive(false);
    auto* proxy = holder->AddComponent<UpdateProxy>();
    proxy->mUpdateObj = m_screen->gameObject();
    return proxy;
  }

  static engine::Routine StandInStartUp() {
    s_events.push_back("start-up begins");
    co_await engine::NextFrame{};
    co_await engine::NextFrame{};
    s_events.push_back("start-up ends");
  }

  static inline std::vector<std::string> s_events;
  engine::Handle<UIUpdateInfoPanel> m_screen;
  int m_posts = 0;
  int m_pluginTools = 0;
  int m_chainStarts = 0;
};

TEST_F(UpdateProxyTest, TheFirstProxySetsUpOnceAndALaterOneOnlyAsksForTheAddress) {
  MakeScene();
  EXPECT_EQ(m_posts, 1);  // at creation, with the script logger's three types
  const int logTypes = (1 << static_cast<int>(LogType::Log)) |
                       (1 << static_cast<int>(LogType::Warning)) |
                       (1 << static_cast<int>(LogType::Error));
  EXPECT_EQ(foundation::LogUtils::logFlags(), logTypes);
  Step();
  EXPECT_EQ(app::ResourcesSetting::Platform(), engine::Application::platform());
  EXPECT_EQ(app::LocalizationAssistant::GameEventID_Language_Change, 5001);
  app::LocalizationAssistant* language = app::LocalizationAssistant::Instance();
  EXPECT_EQ(language->CurrentLanguageID(), 1);
  EXPECT_EQ(language->CurrentLanguageName(), "English");
  EXPECT_TRUE(engine::Application::runInBackground());
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  EXPECT_EQ(m_pluginTools, 1);
  EXPECT_TRUE(static_cast<bool>(net::GameSocketClient::funcMessageToBytes));
  EXPECT_EQ(ClientEventManager::Instance()->HandlerCount(3013), 1);
  EXPECT_EQ(ClientEventManager::Instance()->HandlerCount(100014), 1);
  EXPECT_EQ(m_chainStarts, 1);  // the update flow began
  EXPECT_EQ(UpdateUIControl::Instance()->mUpdateInfoUI.get(), m_screen.get());

  // A second proxy (the first scene loaded again).
  net::GameSocketClient::funcMessageToBytes.Reset();
  app::ResourcesSetting::Reset();
  auto* second = engine::GameObject::Create("UpdateProxy2")->AddComponent<UpdateProxy>();
  EXPECT_EQ(m_posts, 2);
  StepFrames(3);
  EXPECT_EQ(app::ResourcesSetting::Platform(), engine::Application::platform());
  EXPECT_EQ(log().Count(LogType::Error, "ResourcesSetting.Platform not set"), 0);
  EXPECT_EQ(m_pluginTools, 1);
  EXPECT_EQ(m_chainStarts, 1);
  EXPECT_FALSE(static_cast<bool>(net::GameSocketClient::funcMessageToBytes));
  EXPECT_EQ(ClientEventManager::Instance()->HandlerCount(3013), 1);
  // Destroying it removes handlers it never registered: the first one's stay.
  engine::Object::DestroyImmediate(second->gameObject());
  EXPECT_EQ(ClientEventManager::Instance()->HandlerCount(3013), 1);
}

TEST_F(UpdateProxyTest, AnInactiveProxyBeginsWhenItsObjectIsActivated) {
  UpdateProxy* proxy = MakeScene(true, false);
  StepFrames(3);
  EXPECT_EQ(m_posts, 0);
  EXPECT_EQ(m_chainStarts, 0);
  proxy->gameObject()->SetActive(true);
  Step();
  EXPECT_EQ(m_posts, 1);
  EXPECT_EQ(m_chainStarts, 1);
}

TEST_F(UpdateProxyTest, TheScreenFillsCanvas0OrStaysWhereItIsWithoutOne) {
  for (bool canvas : {true, false}) {
    SCOPED_TRACE(canvas);
    UpdateProxy::ResetForTesting();
    m_chainStarts = 0;
    UpdateUIControl::Instance()->mUpdateInfoUI = nullptr;
    MakeScene(canvas);
    auto* rect = m_screen->GetComponent<engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    rect->set_offsetMin({5, 6});
    m_screen->transform()->set_localScale({2, 2, 2});
    Step();
    engine::Transform* parent = m_screen->transform()->parent();
    if (canvas) {
      ASSERT_NE(parent, nullptr);
      EXPECT_EQ(parent->gameObject()->name(), "Canvas0");
      EXPECT_EQ(rect->offsetMin().x, 0);
      EXPECT_EQ(rect->offsetMax().y, 0);
      EXPECT_EQ(m_screen->transform()->localScale().x, 1);
      EXPECT_EQ(UpdateUIControl::Instance()->mUpdateInfoUI.get(), m_screen.get());
    } else {
      EXPECT_EQ(parent, nullptr);
      EXPECT_EQ(rect->offsetMin().x, 5);
      EXPECT_EQ(UpdateUIControl::Instance()->mUpdateInfoUI.get(), nullptr);
    }
    EXPECT_EQ(m_chainStarts, 1);  // the update runs either way
    engine::Object::DestroyImmediate(engine::GameObject::Find("UpdateProxy"));
    if (canvas) engine::Object::DestroyImmediate(engine::GameObject::Find("Canvas0"));
    UpdateController::Free();
    Step();
  }
}

TEST_F(UpdateProxyTest, OnlyTheEndStateHandsOverToTheLauncherThenTheFlowIsFreed) {
  MakeScene();
  Step();
  UpdateController* controller = UpdateController::instance();
  for (int state : {5, 1, 11, 17}) {
    controller->UpdateCtrlState(state, -22524, {});
    StepFrames(2);
    EXPECT_EQ(engine::GameObject::Find("LauncherGame"), nullptr) << state;
  }
  controller->UpdateCtrlState(9, -22528, {});
  EXPECT_NE(engine::GameObject::Find("LauncherGame"), nullptr);
  ASSERT_TRUE(StepFramesUntil([] { return engine::GameObject::Find("UpdateCon") == nullptr; }, 20));
  // The frame's whole start-up, then the scripts' auto-login once, then the flow freed.
  EXPECT_EQ(s_events, (std::vector<std::string>{"start-up begins", "start-up ends"}));
  EXPECT_EQ(log().Count(LogType::Log, "AutoLogin is null"), 1);
}

TEST_F(UpdateProxyTest, TheScreenGoesHalfASecondAfterTheFirstGameStart) {
  MakeScene();
  Step();
  engine::GameObject* screen = m_screen->gameObject();
  engine::Handle<engine::GameObject> watched(screen);
  ClientEventManager::Instance()->PushImmediateEvent(3013);
  StepFrames(10, 0.02);  // 0.2 s
  ClientEventManager::Instance()->PushImmediateEvent(3013);
  StepFrames(10, 0.02);  // 0.4 s: still there
  EXPECT_TRUE(watched.get());
  StepFrames(10, 0.02);  // past 0.5 s after the first
  EXPECT_FALSE(watched.get());
  StepFrames(20, 0.02);  // the second wait finds no screen
  ClientEventManager::Instance()->PushImmediateEvent(3013);
  StepFrames(40, 0.02);
  EXPECT_EQ(log().Count(LogType::Error, ""), 0);
}

// Time spent paused does not count as a lost connection: a pause and a resume each empty the
// list of unanswered requests.
TEST_F(UpdateProxyTest, PauseAndResumeEmptyTheUnansweredRequests) {
  UpdateProxy* proxy = MakeScene();
  Step();
  net::NetManager* connection = net::NetManager::GetInstance();
  for (bool paused : {true, false}) {
    connection->AddToUnRspMsgList(0xA00101, true);
    ASSERT_FALSE(connection->UnRspMsgNames().empty());
    proxy->OnApplicationPause(paused);
    EXPECT_TRUE(connection->UnRspMsgNames().empty()) << paused;
  }
}

TEST(UpdateProxyMessageTest, ALocalNoticeIsAnEnvelopeWithOnlyItsIdAsText) {
  for (int id : {0, -2, 100, 2147483647, -2147483647 - 1}) {
    const std::vector<std::uint8_t> bytes = UpdateProxy::MessageToBytes(id);
    Velotra::Common::Config::RawPacket packet;
    ASSERT_TRUE(packet.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) << id;
    EXPECT_FALSE(packet.has_reserved1());
    EXPECT_FALSE(packet.has_reserved2());
    EXPECT_FALSE(packet.has_ver());
    ASSERT_TRUE(packet.has_rawany());
    EXPECT_EQ(packet.rawany().uri(), std::to_string(id));
    EXPECT_FALSE(packet.rawany().has_raw());
    EXPECT_FALSE(packet.rawany().has_passthrough());
  }
}

}  // namespace
}  // namespace update
