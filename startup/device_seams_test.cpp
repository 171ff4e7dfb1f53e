// The scripts' device utilities as the start-up composes them: the battery, the installed-app
// check and the clipboard reach the studio plugin, the network state the network monitor, and
// the ping the game connection, the vibration the vibration plugin.
#include <gtest/gtest.h>

#include "app/util.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "net/net_manager.h"
#include "phone/plugin_registry.h"
#include "platform/net_work_monitor.h"
#include "startup/host_seams.h"
#include "startup/startup_fixture_test.h"

namespace app {
namespace {

using phone::PluginRegistry;

class DeviceSeamsTest : public StartupTest {
 protected:
  DeviceSeamsTest() {
    engine::ApplicationFacts facts = engine::Application::facts();
    facts.settings["Device"] = {{"installedApps", {"com.chat.app"}}};
    engine::Application::Configure(facts);
    engine::SystemInfoFacts device = engine::SystemInfo::facts();
    device.batteryLevel = 0.42f;
    engine::SystemInfo::Configure(device);
    InstallSeams();
  }
};

TEST_F(DeviceSeamsTest, BatteryAppsAndClipboardGoToTheStudioPlugin) {
  EXPECT_FLOAT_EQ(Util::GetBattery(), 42.0f);
  EXPECT_TRUE(Util::AppIsExist("com.chat.app"));
  EXPECT_FALSE(Util::AppIsExist("com.other.app"));

  // What the scripts copy is on the system clipboard they read back.
  Util::CopyToClipboard("invite-9");
  EXPECT_EQ(Util::ClipBoard(), "invite-9");

  PluginRegistry& plugins = PluginRegistry::Instance();
  EXPECT_EQ(plugins.CallsOf(PluginRegistry::kStudioClass, "GetBatLevel").size(), 1u);
  EXPECT_EQ(plugins.CallsOf(PluginRegistry::kStudioClass, "AppIsInstall").size(), 2u);
  EXPECT_EQ(plugins.CallsOf(PluginRegistry::kStudioClass, "CopyTextToClipboard").size(), 1u);

  // A failing plugin gives the scripts the failure values: a full battery, no app.
  plugins.FailCalls(PluginRegistry::kStudioClass, "GetBatLevel");
  plugins.FailCalls(PluginRegistry::kStudioClass, "AppIsInstall");
  EXPECT_FLOAT_EQ(Util::GetBattery(), 100.0f);
  EXPECT_FALSE(Util::AppIsExist("com.chat.app"));
}

// Util.Vibrate asks the vibration plugin for its short vibration; a failing plugin stops nothing.
TEST_F(DeviceSeamsTest, VibrateAsksTheVibrationPlugin) {
  PluginRegistry& plugins = PluginRegistry::Instance();
  Util::Vibrate();
  EXPECT_EQ(plugins.CallsOf("Vibration", "VibratePeek").size(), 1u);
  plugins.FailCalls("Vibration", "VibratePeek");
  Util::Vibrate();
  EXPECT_EQ(plugins.CallsOf("Vibration", "VibratePeek").size(), 2u);
}

// The network state is the monitor's, taken from the phone when it is made; the ping is the game
// connection's last.
TEST_F(DeviceSeamsTest, TheNetStateIsTheMonitorsAndThePingTheConnections) {
  engine::Application::set_internetReachability(
      engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  net::NetManager::GetInstance()->PingValue = 87;
  int netState = -5, ping = -5;
  Util::GetNetState(netState, ping);
  EXPECT_EQ(netState,
            static_cast<int>(platform::NetWorkMonitor::NetState::ReachableViaCarrierDataNetwork));
  EXPECT_EQ(ping, 87);
}

}  // namespace
}  // namespace app
