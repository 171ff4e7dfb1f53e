#include "phone/plugin_registry.h"

#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/application_facts.h"

namespace phone {
namespace {

constexpr std::string_view kIds = PluginRegistry::kDeviceIdClass;

class PluginRegistryTest : public ::testing::Test {
 protected:
  PluginRegistryTest() { PluginRegistry::Instance().Reset(); }
};

TEST_F(PluginRegistryTest, AnswerPrecedenceAndFailures) {
  PluginRegistry& r = PluginRegistry::Instance();
  engine::SystemInfoFacts device;
  device.deviceUniqueIdentifier = "from-facts";
  engine::SystemInfo::Configure(device);
  EXPECT_EQ(r.Call(kIds, "getDeviceId", {PluginRegistry::kActivity}).value(), "from-facts");

  engine::ApplicationFacts app;
  app.settings = {{"PhonePlugins", {{std::string(kIds), {{"getDeviceId", "from-profile"}}}}}};
  engine::Application::Configure(app);
  EXPECT_EQ(r.Call(kIds, "getDeviceId").value(), "from-profile");

  r.SetAnswer(kIds, "getDeviceId", "set");
  EXPECT_EQ(r.Call(kIds, "getDeviceId").value(), "set");

  struct Case {
    std::string_view cls, method;
    PluginCode code;
  } failures[] = {
      {"com.example.Missing", "getDeviceId", PluginCode::kNoSuchClass},
      {kIds, "getDeviceID", PluginCode::kNoSuchMethod},  // names are exact
      {kIds, "getDeviceId", PluginCode::kCallFailed},
  };
  r.FailCalls(kIds, "getDeviceId");
  for (const Case& c : failures) {
    auto answer = r.Call(c.cls, c.method);
    ASSERT_FALSE(answer.ok()) << c.method;
    EXPECT_EQ(engine::CodeOf<PluginCode>(answer.status()), c.code) << c.method;
  }
  // Every call is recorded, the failing ones too.
  EXPECT_EQ(r.Calls().size(), 6u);
  EXPECT_EQ(r.CallsOf(kIds, "getDeviceId").size(), 4u);
  EXPECT_EQ(r.CallsOf(kIds, "getDeviceId")[0].args, PluginArgs{PluginRegistry::kActivity});
}

TEST_F(PluginRegistryTest, ClipboardIsSharedAndAssetPathsStayInside) {
  PluginRegistry& r = PluginRegistry::Instance();
  constexpr std::string_view kTools = PluginRegistry::kToolsClass;
  ASSERT_TRUE(r.Call(kTools, "copyToClipboard", {PluginRegistry::kActivity, "hello"}).ok());
  EXPECT_EQ(r.Call(PluginRegistry::kStudioClass, "GetTextFromClipboard").value(), "hello");
  EXPECT_FALSE(r.Call(kTools, "copyToClipboard", {PluginRegistry::kActivity}).ok());
  EXPECT_EQ(r.Call(kTools, "checkAssetsFileExist", {PluginRegistry::kActivity, "../../etc/passwd"})
                .value(),
            false);
}

}  // namespace
}  // namespace phone
