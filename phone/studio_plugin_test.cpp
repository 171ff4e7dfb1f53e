#include "phone/studio_plugin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/gui_utility.h"
#include "phone/plugin_registry.h"
#include "testing/temp_dir.h"

namespace phone {
namespace {

constexpr std::string_view kStudio = PluginRegistry::kStudioClass;

class StudioPluginTest : public ::testing::Test {
 protected:
  StudioPluginTest() {
    engine::ApplicationFacts facts;
    facts.dataPath = (m_dir / "app").string();
    facts.persistentDataPath = (m_dir / "data").string();
    facts.settings = {{"Device", {{"installedApps", {"com.chat.app", "com.maps.app"}}}}};
    engine::Application::Configure(facts);
    for (const char* f : {"Data/b.ab", "Data/a.ab", "Data/lua/c.ab", "Other/x.ab"}) {
      std::filesystem::path p = m_dir / "app/StreamingAssets" / f;
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << f;
    }
    std::filesystem::create_directories(m_dir / "data/Data");
    Plugins().Reset();
  }
  static PluginRegistry& Plugins() { return PluginRegistry::Instance(); }
  static PluginValue Call(std::string_view method, PluginArgs args = {}) {
    engine::Result<PluginValue> answer = Plugins().Call(kStudio, method, std::move(args));
    EXPECT_TRUE(answer.ok()) << method;
    return answer.ok() ? *answer : PluginValue();
  }

  testing_support::TempDir m_dir{"studio_plugin"};
};

// The phone's network is 1 on a local area network, 2 on a carrier network and 0 without one
// (the engine numbers them the other way round).
TEST_F(StudioPluginTest, TheNetworkStateIsThePluginsNumbering) {
  using engine::NetworkReachability;
  const struct Case {
    NetworkReachability reach;
    int state;
  } cases[] = {
      {NetworkReachability::ReachableViaLocalAreaNetwork, 1},
      {NetworkReachability::ReachableViaCarrierDataNetwork, 2},
      {NetworkReachability::NotReachable, 0},
  };
  for (const Case& c : cases) {
    engine::Application::set_internetReachability(c.reach);
    EXPECT_EQ(Call("GetNetState"), c.state) << static_cast<int>(c.reach);
  }
}

// Installed applications are the profile's list; the battery is worded as the phone does.
TEST_F(StudioPluginTest, InstalledAppsAndBatteryComeFromTheProfile) {
  EXPECT_EQ(Call("AppIsInstall", {"com.maps.app"}), true);
  EXPECT_EQ(Call("AppIsInstall", {"com.other"}), false);
  EXPECT_FALSE(Plugins().Call(kStudio, "AppIsInstall").ok());

  const struct Case {
    float level;
    const char* text;
  } cases[] = {{0.85f, "85%"}, {1.0f, "100%"}, {0.0f, "0%"}, {-1.0f, ""}};
  for (const Case& c : cases) {
    engine::SystemInfoFacts device;
    device.batteryLevel = c.level;
    engine::SystemInfo::Configure(device);
    EXPECT_EQ(Call("GetBatLevel"), c.text) << c.level;
  }
}

// The packaged files below a folder are counted and then named one by one in sorted order; the
// copy of a packaged folder copies its tree; paths that leave their folder find nothing.
TEST_F(StudioPluginTest, PackagedFilesAreListedAndCopied) {
  EXPECT_EQ(Call("BeginCopyDataFiles", {"Data"}), 3);
  const char* names[] = {"Data/a.ab", "Data/b.ab", "Data/lua/c.ab", ""};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Call("GetNeedCopyFileName", {i}), names[i]) << i;
  EXPECT_EQ(Call("GetNeedCopyFileName", {-1}), "");
  EXPECT_EQ(Call("BeginCopyDataFiles", {"../app"}), 0);
  EXPECT_EQ(Call("GetNeedCopyFileName", {0}), "");

  const std::filesystem::path target = m_dir / "data/copied";
  EXPECT_EQ(Call("CopyAssets", {"Data", target.string()}), true);
  EXPECT_TRUE(std::filesystem::is_regular_file(target / "lua/c.ab"));
  EXPECT_EQ(Call("CopyAssets", {"../..", target.string()}), false);

  EXPECT_EQ(Call("DataExist", {"Data"}), true);
  EXPECT_EQ(Call("DataExist", {"Nothing"}), false);
  EXPECT_EQ(Call("DataExist", {"../data"}), false);
  EXPECT_EQ(Call("GetInstallAssetsSDCardSize"), 9 + 9 + 13 + 10);
}

// The clipboard is the system copy buffer, the one the account SDK's tools reach too; the
// brightness set is the brightness read.
TEST_F(StudioPluginTest, ClipboardAndBrightnessKeepWhatIsSet) {
  Call("CopyTextToClipboard", {"code-7"});
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "code-7");
  EXPECT_EQ(Plugins().Call(PluginRegistry::kToolsClass, "pasteFromClipboard").value(), "code-7");
  engine::GUIUtility::set_systemCopyBuffer("typed");
  EXPECT_EQ(Call("GetTextFromClipboard"), "typed");

  EXPECT_EQ(Call("getScreenBrightness"), StudioPlugin::kStartBrightness);
  Call("setBrightness", {30});
  EXPECT_EQ(Call("getScreenBrightness"), 30);
  Plugins().Reset();
  EXPECT_EQ(Call("getScreenBrightness"), StudioPlugin::kStartBrightness);
}

}  // namespace
}  // namespace phone
