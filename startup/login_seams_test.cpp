// The login manager as the start-up composes it: the account SDK's passport answers it, the
// device id comes from the phone's device-id plugin, and the way back to the login screen closes
// the panel manager's open panels.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/ui/ui_components.h"
#include "net/net_manager.h"
#include "net/net_managerto_lua.h"
#include "phone/apple_auth.h"
#include "phone/facebook_sdk.h"
#include "phone/plugin_registry.h"
#include "platform/device_info.h"
#include "platform/ylsdk.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/message_id.pb.h"
#include "startup/host_seams.h"
#include "startup/startup_fixture_test.h"
#include "testing/closed_port.h"
#include "testing/game_server_fixture.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_fixture_test.h"
#include "ui/panel_manager.h"

namespace app {
namespace {

namespace cfg = Velotra::Common::Config;

using phone::PluginRegistry;

class LoginSeamsTest : public StartupTest {
 protected:
  LoginSeamsTest() {
    InstallSeams();
    // Connect attempts go nowhere; no frame runs, so none of them gets an outcome.
    AppConst::SetServerAddr("127.0.0.1");
    AppConst::SetServerPort(testing_support::ClosedPort());
  }
  ~LoginSeamsTest() override {
    if (m_login) engine::Object::DestroyImmediate(m_login->gameObject());
  }
  net::NetManagertoLua* MakeLogin() {
    m_login = engine::GameObject::Create("NetManagertoLua")->AddComponent<net::NetManagertoLua>();
    return m_login;
  }
  net::NetManagertoLua* m_login = nullptr;
};

// The scripts' guest login goes through the SDK's facade, whose answer comes back to the manager
// with the device id of the phone's device-id plugin: the login request binds it. Without a
// device id the facade answers a failure and no login request is built from it.
TEST_F(LoginSeamsTest, AGuestLoginIsAnsweredByTheAccountSdkWithThePluginsDeviceId) {
  struct Case {
    const char* what;
    bool pluginFails;
    const char* deviceId;
    bool loggedIn;
  };
  for (const Case& c :
       {Case{"device id answered", false, "device-7", true}, Case{"plugin fails", true, "", false},
        Case{"empty device id", false, "", false}}) {
    SCOPED_TRACE(c.what);
    PluginRegistry& plugins = PluginRegistry::Instance();
    plugins.Reset();
    plugins.SetAnswer(PluginRegistry::kDeviceIdClass, "getDeviceId", c.deviceId);
    plugins.FailCalls(PluginRegistry::kDeviceIdClass, "getDeviceId", c.pluginFails);
    net::NetManagertoLua* login = MakeLogin();
    login->SDKLoginByType({}, static_cast<int>(net::YLLoginType::Guest), false);
    EXPECT_EQ(login->PassportResult().has_value(), c.loggedIn);
    if (c.loggedIn) {
      EXPECT_EQ(login->DeviceID(), c.deviceId);
      auto request = login->BuildLoginRequest(false);
      EXPECT_EQ(request.bindinfo().type(), 1);
      EXPECT_EQ(request.bindinfo().key(), c.deviceId);
      EXPECT_EQ(request.properties().device_id(), c.deviceId);
    } else {
      EXPECT_EQ(log().Count(engine::LogType::Error, "guest login without a device id"), 1);
    }
    engine::Object::DestroyImmediate(login->gameObject());
    m_login = nullptr;
    net::NetManager::GetInstance()->DestroyThread();
    log().Clear();
  }
}

// The login request's country is the phone's region setting, from the device profile.
TEST_F(LoginSeamsTest, TheLoginsCountryIsThePhonesRegionSetting) {
  const engine::ApplicationFacts saved = engine::Application::facts();
  engine::ApplicationFacts facts = saved;
  facts.settings = {{"Device", {{"region", "NZ"}}}};
  engine::Application::Configure(facts);
  net::NetManagertoLua* login = MakeLogin();
  EXPECT_EQ(login->BuildLoginRequest(false).properties().country(), "NZ");
  engine::Application::Configure(saved);
}

// The login request's OS version and IP address are the device information's: the Android
// version of the operating-system text and the interfaces' first IPv4 address.
TEST_F(LoginSeamsTest, TheLoginsOsVersionAndIpAreTheDeviceInformations) {
  engine::SystemInfoFacts device = engine::SystemInfo::facts();
  device.operatingSystem = "Android OS 13 / API-33";
  engine::SystemInfo::Configure(device);
  net::NetManagertoLua* login = MakeLogin();
  const auto properties = login->BuildLoginRequest(false).properties();
  EXPECT_EQ(properties.os_version(), " 13 ");
  const std::optional<std::string> ip = platform::DeviceInfo::instance().GetIP();
  ASSERT_TRUE(ip.has_value());
  EXPECT_EQ(properties.ip(), *ip);
}

// The facade keeps one passport handler: a manager that is gone hears nothing, and the next one
// made takes the slot.
TEST_F(LoginSeamsTest, OnlyTheLivingManagerHearsThePassport) {
  PluginRegistry::Instance().SetAnswer(PluginRegistry::kDeviceIdClass, "getDeviceId", "device-8");
  net::NetManagertoLua* first = MakeLogin();
  engine::Object::DestroyImmediate(first->gameObject());
  m_login = nullptr;
  platform::YLSDK_Passport::Login(platform::YLSDK::Instance(), platform::YLLoginType::Guest);
  EXPECT_EQ(log().Count("OnSDKLoginFinished"), 0);

  net::NetManagertoLua* second = MakeLogin();
  platform::YLSDK_Passport::Login(platform::YLSDK::Instance(), platform::YLLoginType::Guest);
  EXPECT_EQ(log().Count("OnSDKLoginFinished"), 1);
  EXPECT_EQ(second->DeviceID(), "device-8");
}

// The social and Apple roads of the login manager as the start-up composes them, against a
// loopback game server: the providers answer from the phone's stand-ins, the login request binds
// the social id (10) or the Apple user id (16), and a social bind sends 20003007 and ends with the
// server's confirmation (event 100012), which starts the game login again.
class SocialLoginRoadsTest : public StartupTest {
 protected:
  SocialLoginRoadsTest() {
    InstallSeams();
    phone::FacebookSdk::SetUser("fb-e2e", "Ann Lee", "EAAtoken");
    phone::AppleAuth::SetUserId("apple-e2e");
    m_server.SetResponder([this](const testing_support::ServerFrame& f,
                                 testing_support::GameServerFixture& s) {
      const std::string raw = f.raw ? std::string(f.raw->begin(), f.raw->end()) : "";
      std::lock_guard<std::mutex> lock(m_mutex);
      if (f.id == cfg::SC_MSG_Login_Request) {
        cfg::PBLoginRequest request;
        request.ParseFromString(raw);
        m_seen.push_back("login " + std::to_string(request.bindinfo().type()) + " " +
                         request.bindinfo().key());
      } else if (f.id == cfg::SC_MSG_UpdateBind_Request) {
        cfg::PBUpdateUserBindRequest request;
        request.ParseFromString(raw);
        m_seen.push_back("bind " + request.qvid() + " " + std::to_string(request.bindtype()) + " " +
                         request.bindkey());
        cfg::PBUpdateUserBindResponse answer;
        answer.set_errcode(0);
        const std::string bytes = answer.SerializeAsString();
        s.Push(cfg::SC_MSG_UpdateBind_Response, testing_support::Bytes(bytes.begin(), bytes.end()));
      }
    });
    AppConst::SetServerAddr("127.0.0.1");
    AppConst::SetServerPort(m_server.port());
    net::NetManagertoLua::SetClockForTesting([this] { return m_clockMs += 1000; });
  }
  ~SocialLoginRoadsTest() override {
    if (m_login) engine::Object::DestroyImmediate(m_login->gameObject());
  }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
  }
  // Frames with the connection pumped until the server has seen `count` requests (real waits:
  // loopback I/O).
  bool PumpUntilSeen(std::size_t count) {
    return StepUntil([&] {
      net::NetManager::GetInstance()->UpdateNetwork(1.0f / 60);
      return Seen().size() >= count;
    });
  }

  testing_support::GameServerFixture m_server;
  std::mutex m_mutex;
  std::vector<std::string> m_seen;
  std::int64_t m_clockMs = 1'000'000;
  net::NetManagertoLua* m_login = nullptr;
};

TEST_F(SocialLoginRoadsTest, ASocialLoginBindsTheSocialId) {
  m_login = engine::GameObject::Create("NetManagertoLua")->AddComponent<net::NetManagertoLua>();
  m_login->SDKLoginFacebook(bridge::LuaFunction());
  ASSERT_TRUE(PumpUntilSeen(1));
  EXPECT_EQ(Seen()[0], "login 10 fb-e2e");
}

TEST_F(SocialLoginRoadsTest, AnAppleLoginBindsTheAppleUserId) {
  m_login = engine::GameObject::Create("NetManagertoLua")->AddComponent<net::NetManagertoLua>();
  m_login->SDKLoginApple(bridge::LuaFunction());
  ASSERT_TRUE(PumpUntilSeen(1));
  EXPECT_EQ(Seen()[0], "login 16 apple-e2e");
}

TEST_F(SocialLoginRoadsTest, ASocialBindEndsWithTheServersConfirmation) {
  m_login = engine::GameObject::Create("NetManagertoLua")->AddComponent<net::NetManagertoLua>();
  m_login->SDKLoginFacebook(bridge::LuaFunction());
  ASSERT_TRUE(PumpUntilSeen(1));
  m_login->BindAccount();
  // The bind, then (on its confirmation) the game login again.
  ASSERT_TRUE(PumpUntilSeen(3));
  const std::vector<std::string> seen = Seen();
  EXPECT_EQ(seen[1], "bind " + m_login->GetUID() + " 10 fb-e2e");
  EXPECT_EQ(seen[2], "login 10 fb-e2e");
}

// The way back to the login screen destroys every open panel but the four that stay over it.
class BackToLoginPanelsTest : public ui::testing_ui::UITest {
 protected:
  BackToLoginPanelsTest() { InstallSeams(); }
  ~BackToLoginPanelsTest() override { ResetHostForTesting(); }
};

TEST_F(BackToLoginPanelsTest, TheOpenPanelsCloseButThoseThatStay) {
  const std::vector<std::string> kept = {"p_rollingscreenPanel", "p_TipsPanel", "p_maskPanel",
                                         "p_TopInfoPanel"};
  const std::vector<std::string> closed = {"p_shopPanel", "p_bagPanel", "p_lobbyPanel"};
  for (const std::vector<std::string>* names : {&kept, &closed})
    for (const std::string& name : *names) {
      AddPanel(name);
      Configure(name, 100);
      ASSERT_GE(Open(name), 0) << name;
    }
  auto* login = engine::GameObject::Create("NetManagertoLua")->AddComponent<net::NetManagertoLua>();
  login->BackToLogin();
  for (const std::string& name : kept) EXPECT_NE(panels->GetLuaBehaviourByName(name), nullptr);
  for (const std::string& name : closed) EXPECT_EQ(panels->GetLuaBehaviourByName(name), nullptr);
  EXPECT_TRUE(login->IsLogin());
  engine::Object::DestroyImmediate(login->gameObject());
}

// The face picture finds its widget in the object list of the panel's Lua behaviour.
TEST_F(BackToLoginPanelsTest, TheFacePictureFindsThePanelsObject) {
  AddPanel("p_userInfoPanel");
  Configure("p_userInfoPanel", 100);
  const int pid = Open("p_userInfoPanel");
  ASSERT_GE(pid, 0);
  ui::LuaBehaviour* panel = ui::PanelManager::GetLuaBehaviourByID(pid);
  ASSERT_NE(panel, nullptr);
  auto* face =
      engine::GameObject::Create("face", panel->transform())->AddComponent<engine::Image>();
  const int id = panel->AddObj(face);
  const auto& lookup = net::NetManagertoLua::TheServicesForScripts().panelObject;
  ASSERT_TRUE(static_cast<bool>(lookup));
  EXPECT_EQ(lookup(pid, id), face);
  EXPECT_EQ(lookup(pid, id + 1), nullptr);
  EXPECT_EQ(lookup(pid + 50, id), nullptr);
  EXPECT_EQ(lookup(-1, id), nullptr);
}

}  // namespace
}  // namespace app
