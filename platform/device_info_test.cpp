#include "platform/device_info.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "phone/plugin_registry.h"

namespace platform {
namespace {

using phone::PluginRegistry;

// The Android version is the lower-cased operating-system text from index 10 (just past
// "android os") up to the first '/' after it, spaces kept; a text that does not name Android gives
// none.
TEST(DeviceInfoTest, TheOsVersionIsThePartAfterAndroidOs) {
  const struct Case {
    const char* os;
    std::optional<std::string> version;
  } cases[] = {
      {"Android OS 13 / API-33", " 13 "},
      {"Android OS 14", " 14"},
      {"ANDROID OS 12 Beta/API-31", " 12 beta"},
      {"android os /API-30", " "},
      {"android os", ""},
      {"iOS/Android OS 8", "d os 8"},  // a '/' before index 10 does not end the version
      {"Linux 6.1", std::nullopt},
      {"Android 13", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceInfo::OSVersionOf(c.os), c.version) << c.os;
    engine::SystemInfoFacts facts;
    facts.operatingSystem = c.os;
    engine::SystemInfo::Configure(facts);
    EXPECT_EQ(DeviceInfo::instance().getOSVersion(), c.version) << c.os;
  }
}

// The device's texts follow the engine's facts: the network kind by reachability, the system text
// from model, network and system, the screen as width_height.
TEST(DeviceInfoTest, TheDeviceTextsFollowTheFacts) {
  using engine::NetworkReachability;
  const struct Case {
    NetworkReachability reach;
    const char* network;
  } cases[] = {
      {NetworkReachability::NotReachable, "None"},
      {NetworkReachability::ReachableViaCarrierDataNetwork, "23G"},
      {NetworkReachability::ReachableViaLocalAreaNetwork, "WIFI"},
  };
  engine::SystemInfoFacts device;
  device.deviceModel = "Pixel 7";
  device.operatingSystem = "Android OS 14 / API-34";
  engine::SystemInfo::Configure(device);
  engine::ApplicationFacts app;
  app.screenWidth = 1080;
  app.screenHeight = 2400;
  engine::Application::Configure(app);
  const DeviceInfo& info = DeviceInfo::instance();
  for (const Case& c : cases) {
    engine::Application::set_internetReachability(c.reach);
    EXPECT_EQ(info.netWork(), c.network);
    EXPECT_EQ(info.internetReachability(), static_cast<int>(c.reach));
    EXPECT_EQ(info.GetSystemInfo(),
              std::string("Pixel 7-") + c.network + "-Android OS 14 / API-34");
  }
  EXPECT_EQ(info.deviceModel(), "Pixel 7");
  EXPECT_EQ(info.generation(), "Pixel 7");
  EXPECT_EQ(info.resolution(), "1080_2400");
  EXPECT_EQ(info.GetIOSDeviceGeneration(), 0);

  std::string server;
  DeviceInfo::IPType type = DeviceInfo::IPType::IPv6;
  info.GetIPType("10.0.0.8", {"9000"}, server, type);
  EXPECT_EQ(server, "10.0.0.8");
  EXPECT_EQ(type, DeviceInfo::IPType::IPv4);
}

// The battery and the phone sign come from the studio plugin; the sign is asked without the IMEI.
TEST(DeviceInfoTest, BatteryAndPhoneSignComeFromTheStudioPlugin) {
  PluginRegistry& plugins = PluginRegistry::Instance();
  plugins.SetAnswer(PluginRegistry::kStudioClass, "GetBatLevel", "64%");
  plugins.SetAnswer(PluginRegistry::kStudioClass, "getPhoneSign", "sign-1");
  EXPECT_FLOAT_EQ(DeviceInfo::instance().GetBatLevel(), 64.0f);
  EXPECT_EQ(DeviceInfo::instance().GetPhoneSign(), "sign-1");
  auto calls = plugins.CallsOf(PluginRegistry::kStudioClass, "getPhoneSign");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, phone::PluginArgs{false});
}

// The IP is an IPv4 address in dotted form when the machine has one (the loopback counts).
TEST(DeviceInfoTest, TheIpIsADottedIpv4Address) {
  std::optional<std::string> ip = DeviceInfo::instance().GetIP();
  ASSERT_TRUE(ip.has_value());
  in_addr parsed{};
  EXPECT_EQ(inet_pton(AF_INET, ip->c_str(), &parsed), 1) << *ip;
}

}  // namespace
}  // namespace platform
