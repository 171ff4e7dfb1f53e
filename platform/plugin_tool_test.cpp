#include "platform/plugin_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Each call reaches its plugin method with its arguments and reads the plugin's answer.
TEST_F(PluginToolTest, EachCallReachesItsPluginMethod) {
  using phone::PluginArgs;
  using phone::PluginValue;
  struct Case {
    std::string_view method;
    PluginValue answer;  // null: the stand-in's own answer is not used
    std::function<PluginValue(PluginTool&)> call;
    PluginValue result;
    PluginArgs args;
  } cases[] = {
      {"HasViberator", true, [](PluginTool& t) { return PluginValue(t.HasViberator()); }, true, {}},
      {"HitHard",
       {},
       [](PluginTool& t) {
         t.HitHard();
         return PluginValue();
       },
       {},
       {}},
      {"DataExist",
       true,
       [](PluginTool& t) { return PluginValue(t.HasDataFile("Data")); },
       true,
       {"Data"}},
      {"InstallApk",
       {},
       [](PluginTool& t) {
         t.Install("/sd/a.apk");
         return PluginValue();
       },
       {},
       {"/sd/a.apk"}},
      {"OpenUrl",
       {},
       [](PluginTool& t) {
         t.OpenUrl("https://x.test");
         return PluginValue();
       },
       {},
       {"https://x.test"}},
      {"BeginCopyDataFiles",
       4,
       [](PluginTool& t) { return PluginValue(t.GetAssetFilesNumber("Data")); },
       4,
       {"Data"}},
      {"GetNeedCopyFileName",
       "Data/a.ab",
       [](PluginTool& t) { return PluginValue(t.GetAssetFileName(2)); },
       "Data/a.ab",
       {2}},
      {"CopyAssets",
       {},
       [](PluginTool& t) {
         t.CopyAssets("Data", "/p/Data");
         return PluginValue();
       },
       {},
       {"Data", "/p/Data"}},
      {"GetBundleId",
       "com.x",
       [](PluginTool& t) { return PluginValue(t.GetBundleId()); },
       "com.x",
       {}},
      {"GetSysPath", "/sys", [](PluginTool& t) { return PluginValue(t.GetSysPath()); }, "/sys", {}},
      {"GetFreeSize", 77, [](PluginTool& t) { return PluginValue(t.GetFreeSize()); }, 77, {}},
      {"GetNetState", 2, [](PluginTool& t) { return PluginValue(t.GetNetState()); }, 2, {}},
      {"EnableLockScreen",
       {},
       [](PluginTool& t) {
         t.EnableLockScreen();
         return PluginValue();
       },
       {},
       {}},
      {"GetInstallAssetsSDCardSize",
       5000000000,
       [](PluginTool& t) { return PluginValue(t.GetInstallAssetsSDCardSize()); },
       5000000000,
       {}},
      {"GetAvailMemory",
       "900",
       [](PluginTool& t) { return PluginValue(t.GetAvailMemory()); },
       "900",
       {}},
      {"GetTotalMemory",
       "1800",
       [](PluginTool& t) { return PluginValue(t.GetTotalMemory()); },
       "1800",
       {}},
      {"GetMemInfo",
       "900/1800",
       [](PluginTool& t) { return PluginValue(t.GetAllMemoryInfo()); },
       "900/1800",
       {}},
      {"setBrightness",
       {},
       [](PluginTool& t) {
         t.SetBrightness(40);
         return PluginValue();
       },
       {},
       {40}},
      {"getScreenBrightness",
       40,
       [](PluginTool& t) { return PluginValue(t.GetBrightness()); },
       40,
       {}},
      {"AppIsInstall",
       true,
       [](PluginTool& t) { return PluginValue(t.AppIsExist("com.a")); },
       true,
       {"com.a"}},
      {"restartApplication",
       {},
       [](PluginTool& t) {
         t.RestartApp();
         return PluginValue();
       },
       {},
       {}},
      {"getPhoneSign",
       "sign",
       [](PluginTool& t) { return PluginValue(t.GetPhoneSign(true)); },
       "sign",
       {true}},
  };
  PluginTool& tool = PluginTool::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    if (!c.answer.is_null()) Plugins().SetAnswer(kStudio, c.method, c.answer);
    EXPECT_EQ(c.call(tool), c.result);
    auto calls = Plugins().CallsOf(kStudio, c.method);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, c.args);
  }
}

// The calls that word their own failure: each logs its text and answers its value when the
// plugin fails; the others log the operation and answer the empty value.
TEST_F(PluginToolTest, AFailingPluginAnswersEachCallsFailureValue) {
  using phone::PluginValue;
  Plugins().SetAnswer(kStudio, "GetSDCardPath", "/sdcard");
  struct Case {
    std::string_view method;
    std::function<PluginValue(PluginTool&)> call;
    PluginValue result;
    std::string logged;
  } cases[] = {
      {"GetSDFreeSize", [](PluginTool& t) { return PluginValue(t.GetSDFreeSize()); }, 0,
       "exception===" + std::string(kStudio)},
      {"GetFreeSize", [](PluginTool& t) { return PluginValue(t.GetFreeSize()); }, 0,
       "exception===" + std::string(kStudio)},
      {"GetNetState", [](PluginTool& t) { return PluginValue(t.GetNetState()); }, -1,
       "GetNetState failed"},
      {"CopyTextToClipboard",
       [](PluginTool& t) {
         t.CopyToClipboard("x");
         return PluginValue();
       },
       {},
       "CopyTextToClipboard failed"},
      {"GetTextFromClipboard", [](PluginTool& t) { return PluginValue(t.GetFromClipboard()); }, "",
       "GetTextFromClipboard failed"},
      {"GetBatLevel", [](PluginTool& t) { return PluginValue(t.GetBatLevel()); }, 100.0f,
       "GetBatLevel-Exception is "},
      {"AppIsInstall", [](PluginTool& t) { return PluginValue(t.AppIsExist("com.a")); }, false,
       "AppIsExist-Exception is "},
      {"GetBundleVersion", [](PluginTool& t) { return PluginValue(t.GetBundleVersion()); }, "",
       "PluginTool.GetBundleVersion: "},
      {"getScreenBrightness", [](PluginTool& t) { return PluginValue(t.GetBrightness()); }, 0,
       "PluginTool.GetBrightness: "},
  };
  PluginTool& tool = PluginTool::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Plugins().FailCalls(kStudio, c.method);
    m_log.Clear();
    EXPECT_EQ(c.call(tool), c.result);
    EXPECT_EQ(m_log.Count(engine::LogType::Error, c.logged), 1);
  }
}

// The battery text loses its last character and is read as a number; nothing is a full battery,
// and a text that is no number is a logged failure, also full.
TEST_F(PluginToolTest, TheBatteryTextIsReadWithoutItsLastCharacter) {
  const struct Case {
    phone::PluginValue answer;
    float level;
    int logged;
  } cases[] = {
      {"85%", 85.0f, 0}, {"7.5%", 7.5f, 0},   {"", 100.0f, 0},
      {"%", 100.0f, 1},  {"full", 100.0f, 1}, {42, 100.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.dump());
    m_log.Clear();
    Plugins().SetAnswer(kStudio, "GetBatLevel", c.answer);
    EXPECT_FLOAT_EQ(PluginTool::instance().GetBatLevel(), c.level);
    EXPECT_EQ(m_log.Count(engine::LogType::Error, "GetBatLevel-Exception is "), c.logged);
  }
}

TEST_F(PluginToolTest, TheBundleVersionReadsAsOneNumber) {
  const struct Case {
    const char* version;
    int number;
  } cases[] = {
      {"1.2.3", 10203}, {"10.20.30", 102030}, {"1.2.3.4", 10203}, {"1.2", -1},
      {"", -1},         {"1.x.3", -1},        {"1..3", -1},
  };
  for (const Case& c : cases) {
    Plugins().SetAnswer(kStudio, "GetBundleVersion", c.version);
    EXPECT_EQ(PluginTool::instance().GetBundleVersionToInt(), c.number) << c.version;
  }
}

// The CPU text is asked once and kept, one leading space removed; an empty clipboard text and an
// empty card path make no plugin call.
TEST_F(PluginToolTest, CachedAndSkippedCalls) {
  PluginTool& tool = PluginTool::instance();
  Plugins().SetAnswer(kStudio, "GetCpuInfo", "  Octa");
  EXPECT_EQ(tool.GetMobileCPUInfo(), " Octa");
  EXPECT_EQ(tool.GetMobileCPUInfo(), " Octa");
  EXPECT_EQ(Plugins().CallsOf(kStudio, "GetCpuInfo").size(), 1u);

  tool.CopyToClipboard("");
  EXPECT_TRUE(Plugins().CallsOf(kStudio, "CopyTextToClipboard").empty());
  tool.CopyToClipboard("hello");
  EXPECT_EQ(tool.GetFromClipboard(), "hello");

  Plugins().SetAnswer(kStudio, "GetSDCardPath", "");
  EXPECT_EQ(tool.GetSDFreeSize(), 0);
  EXPECT_TRUE(Plugins().CallsOf(kStudio, "GetSDFreeSize").empty());
  Plugins().SetAnswer(kStudio, "GetSDCardPath", "/sdcard");
  Plugins().SetAnswer(kStudio, "GetSDFreeSize", 123);
  EXPECT_EQ(tool.GetSDFreeSize(), 123);
  EXPECT_EQ(Plugins().CallsOf(kStudio, "GetSDFreeSize")[0].args, phone::PluginArgs{"/sdcard"});
}

// A plugin object that could not be made is made again on the next call.
TEST_F(PluginToolTest, AMissingObjectIsMadeAgainOnDemand) {
  Plugins().FailCalls(kStudio, "<init>");
  PluginTool& tool = PluginTool::instance();
  EXPECT_TRUE(Plugins().CallsOf(kStudio, "Init").empty());
  Plugins().FailCalls(kStudio, "<init>", false);
  EXPECT_TRUE(tool.AssetFileExist("DataPC.7z"));
  EXPECT_EQ(Plugins().CallsOf(kStudio, "<init>").size(), 2u);
  EXPECT_EQ(Plugins().CallsOf(kStudio, "Init").size(), 1u);
}

// The local helpers: the resource path, a copy into a new folder (a missing source is a warning
// and false), and the files of a tree, each folder's files before its sub-folders.
TEST_F(PluginToolTest, LocalFileHelpers) {
  EXPECT_EQ(PluginTool::GetResPath(), engine::Application::persistentDataPath() + "/");

  const std::string source = (m_dir / "app/StreamingAssets/DataPC.7z").string();
  const std::string target = (m_dir / "out/deep/DataPC.7z").string();
  EXPECT_TRUE(PluginTool::CopyFile(source, target));
  EXPECT_TRUE(PluginTool::CopyFile(source, target));  // over the existing one
  EXPECT_TRUE(std::filesystem::is_regular_file(target));
  EXPECT_FALSE(PluginTool::CopyFile((m_dir / "none").string(), target));
  EXPECT_EQ(m_log.Count(engine::LogType::Warning, "PluginTool.CopyFile"), 1);

  const std::filesystem::path tree = m_dir / "tree";
  for (const char* f : {"b.txt", "a.txt", "sub2/c.txt", "sub1/deeper/d.txt", "sub1/e.txt"}) {
    std::filesystem::create_directories((tree / f).parent_path());
    std::ofstream(tree / f) << f;
  }
  std::optional<std::vector<std::string>> list;
  PluginTool::GetAllFilesByRecursion(list, "");
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
  list->push_back("kept");
  PluginTool::GetAllFilesByRecursion(list, tree.string());
  const std::vector<std::string> expected = {
      "kept",
      (tree / "a.txt").string(),
      (tree / "b.txt").string(),
      (tree / "sub1/e.txt").string(),
      (tree / "sub1/deeper/d.txt").string(),
      (tree / "sub2/c.txt").string(),
  };
  EXPECT_EQ(*list, expected);
}

}  // namespace
}  // namespace platform
