#include "platform/plugin_tool.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "phone/plugin_registry.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

using phone::PluginRegistry;
constexpr std::string_view kStudio = PluginRegistry::kStudioClass;

class PluginToolTest : public ::testing::Test {
 protected:
  PluginToolTest() {
    engine::ApplicationFacts facts;
    facts.dataPath = (m_dir / "app").string();
    engine::Application::Configure(facts);
    std::filesystem::create_directories(m_dir / "app/StreamingAssets/conf");
    std::ofstream(m_dir / "app/StreamingAssets/DataPC.7z") << "archive";
    Plugins().Reset();
    PluginTool::ResetForTesting();
  }
  ~PluginToolTest() override { Plugins().Reset(); }
  static PluginRegistry& Plugins() { return PluginRegistry::Instance(); }

  testing_support::TempDir m_dir{"plugin_tool"};
  testing_support::LogCapture m_log;
};

TEST_F(PluginToolTest, TheObjectIsMadeAndInitialisedOnceOnFirstUse) {
  PluginTool& first = PluginTool::instance();
  EXPECT_EQ(&PluginTool::instance(), &first);
  EXPECT_EQ(Plugins().CallsOf(kStudio, "<init>").size(), 1u);
  EXPECT_EQ(Plugins().CallsOf(kStudio, "Init").size(), 1u);
}

TEST_F(PluginToolTest, PackagedFilesAreFoundAndCopied) {
  PluginTool& tool = PluginTool::instance();
  EXPECT_TRUE(tool.AssetFileExist("DataPC.7z"));
  EXPECT_FALSE(tool.AssetFileExist("conf/missing.xml"));

  const std::string target = (m_dir / "data/DataPC.7z").string();
  struct Case {
    std::string source, target;
    bool copied;
  } cases[] = {
      {"", target, false},          // nothing to copy: no call
      {"DataPC.7z", "", false},     // nowhere to copy to: no call
      {"DataPC.7z", target, true},  // the folder is made and the file copied
  };
  size_t calls = 0;
  for (const Case& c : cases) {
    tool.CopyAFile(c.source, c.target);
    if (c.copied) ++calls;
    EXPECT_EQ(Plugins().CallsOf(kStudio, "CopyAFile").size(), calls) << c.source << " " << c.target;
  }
  std::ifstream copied(target);
  std::string text;
  copied >> text;
  EXPECT_EQ(text, "archive");
}

TEST_F(PluginToolTest, AFailingPluginIsLoggedAndAnswersFalse) {
  Plugins().FailCalls(kStudio, "FileExist");
  EXPECT_FALSE(PluginTool::instance().AssetFileExist("DataPC.7z"));
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "PluginTool.AssetFileExist"), 1);
}

}  // namespace
}  // namespace platform
