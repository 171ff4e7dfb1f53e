#include "platform/native_plugin_tools.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/log.h"
#include "phone/plugin_registry.h"
#include "testing/log_capture.h"

namespace platform {
namespace {

using phone::PluginRegistry;
constexpr std::string_view kTools = PluginRegistry::kToolsClass;

class NativePluginToolsTest : public ::testing::Test {
 protected:
  NativePluginToolsTest() {
    engine::SystemInfoFacts facts;
    facts.deviceUniqueIdentifier = "dev-42";
    facts.processorType = "ARMv8";
    facts.batteryLevel = 0.5f;
    engine::SystemInfo::Configure(facts);
    Plugins().Reset();
    NativePluginTools::ResetForTesting();
  }
  ~NativePluginToolsTest() override { Plugins().Reset(); }
  static PluginRegistry& Plugins() { return PluginRegistry::Instance(); }

  testing_support::LogCapture m_log;
};

TEST_F(NativePluginToolsTest, AnswersFromTheDeviceAndShapesThem) {
  // From the device facts: the id, and the plugin's "50%" read as 50.
  EXPECT_EQ(NativePluginTools::getDeviceId(), "dev-42");
  EXPECT_FLOAT_EQ(NativePluginTools::GetBatteryLevel(), 50);
  // The plugin objects are made once, before the first call.
  EXPECT_EQ(Plugins().CallsOf(kTools, "<init>").size(), 1u);
  EXPECT_EQ(Plugins().CallsOf(PluginRegistry::kDeviceIdClass, "<init>").size(), 1u);
  auto ids = Plugins().CallsOf(PluginRegistry::kDeviceIdClass, "getDeviceId");
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0].args, phone::PluginArgs{PluginRegistry::kActivity});

  struct Case {
    const char* method;
    nlohmann::json answer;
    std::function<void()> check;
  } cases[] = {
      {"getBatteryLevel", "85%", [] { EXPECT_FLOAT_EQ(NativePluginTools::GetBatteryLevel(), 85); }},
      {"getBatteryLevel", "", [] { EXPECT_FLOAT_EQ(NativePluginTools::GetBatteryLevel(), 100); }},
      {"getCpuInfo", " Kryo  ", [] { EXPECT_EQ(NativePluginTools::GetCPUInfo(), "Kryo  "); }},
      {"getMaxCpuFreq", "  2400", [] { EXPECT_EQ(NativePluginTools::getMaxCpuFreq(), " 2400"); }},
      {"getFreeDiskSpace", 123456789012,
       [] { EXPECT_EQ(NativePluginTools::FreeDiskSize(), 123456789012); }},
      {"hasNotchInScreen", true, [] { EXPECT_TRUE(NativePluginTools::StatusBarHidden(true)); }},
      // An answer of the wrong type is an error line and the empty value.
      {"getNetState", "wifi", [] { EXPECT_EQ(NativePluginTools::GetNetState(), 0); }},
  };
  for (const Case& c : cases) {
    Plugins().SetAnswer(kTools, c.method, c.answer);
    c.check();
  }
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "GetNetState: unexpected answer \"wifi\""), 1);
}

TEST_F(NativePluginToolsTest, AFailingPluginIsLoggedAndAnswersEmpty) {
  Plugins().FailCalls(PluginRegistry::kDeviceIdClass, "getDeviceId");
  EXPECT_EQ(NativePluginTools::getDeviceId(), "");
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "NativePluginTools.getDeviceId:"), 1);
  Plugins().FailCalls(PluginRegistry::kDeviceIdClass, "getDeviceId", false);
  EXPECT_EQ(NativePluginTools::getDeviceId(), "dev-42");
}

TEST_F(NativePluginToolsTest, CopiesOnlyWithBothNamesAndSharesWellFormedContent) {
  NativePluginTools::CopyAssetsFile("", "/tmp/x");
  NativePluginTools::CopyAssetsFile("a.txt", "");
  EXPECT_TRUE(Plugins().CallsOf(kTools, "copyAssetsFile").empty());
  NativePluginTools::CopyAssetsFile("a.txt", "/tmp/x");
  EXPECT_EQ(Plugins().CallsOf(kTools, "copyAssetsFile").size(), 1u);

  // Quotes and backslashes stay inside their members.
  NativePluginTools::SystemShare(R"(say "hi" \o/)", "http://x/?a=\"1\"", {1, 2, 3});
  auto shares = Plugins().CallsOf(kTools, "shareBySystem");
  ASSERT_EQ(shares.size(), 1u);
  ASSERT_EQ(shares[0].args.size(), 4u);
  nlohmann::json content = nlohmann::json::parse(shares[0].args[1].get<std::string>());
  EXPECT_EQ(content.dump(), R"({"text":"say \"hi\" \\o/","url":"http://x/?a=\"1\""})");
  EXPECT_EQ(shares[0].args[3], 3);
}

TEST_F(NativePluginToolsTest, LocalHelpers) {
  EXPECT_EQ(NativePluginTools::MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(NativePluginTools::MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(NativePluginTools::GetPhoneIdentifier(true), "dev-42");
  EXPECT_FALSE(NativePluginTools::CopyFile("/nonexistent/source", "/tmp/never/x"));
  EXPECT_EQ(m_log.Count(engine::LogType::Warning, "NativePluginTools.CopyFile"), 1);
}

}  // namespace
}  // namespace platform
