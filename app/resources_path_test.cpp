#include "app/resources_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resources_setting.h"
#include "engine/application_facts.h"
#include "testing/log_capture.h"

namespace app {
namespace {

using engine::LogType;
using engine::RuntimePlatform;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Application::Reset();
    ResourcesSetting::Reset();
    ResourcesPath::Reset();
  }
  // The platform runs as `running`; the folders are those of a device.
  static void Run(RuntimePlatform running) {
    engine::ApplicationFacts facts;
    facts.platform = running;
    facts.dataPath = "/opt/Poker/app";
    facts.persistentDataPath = "/home/Player/poker";
    engine::Application::Configure(facts);
  }
  testing_support::LogCapture m_log;
};

constexpr const char* kNotSet =
    "ResourcesSetting.Platform not set value. Please set value befor use, set ";

TEST_F(ResourcesTest, PlatformNotSetLogsOnceAndTakesTheRunningPlatform) {
  Run(RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(ResourcesSetting::Platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(ResourcesSetting::Platform(), RuntimePlatform::LinuxPlayer);
  const auto errors = m_log.Messages(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], std::string(kNotSet) + "LinuxPlayer");

  // The running platform has become the value: a change of the running platform is not seen, a
  // later set is.
  Run(RuntimePlatform::Android);
  EXPECT_EQ(ResourcesSetting::Platform(), RuntimePlatform::LinuxPlayer);
  ResourcesSetting::SetPlatform(RuntimePlatform::Android);
  EXPECT_EQ(ResourcesSetting::Platform(), RuntimePlatform::Android);
  EXPECT_EQ(m_log.Count(kNotSet), 1);
}

TEST_F(ResourcesTest, PlatformSetFirstLogsNothing) {
  Run(RuntimePlatform::LinuxPlayer);
  ResourcesSetting::SetPlatform(RuntimePlatform::Android);
  EXPECT_EQ(ResourcesSetting::Platform(), RuntimePlatform::Android);
  EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(ResourcesTest, PackageFolderNamesByPlatform) {
  struct Case {
    RuntimePlatform platform;
    const char* folder;
  };
  const std::vector<Case> cases = {
      {RuntimePlatform::OSXPlayer, "DataMAC"},    {RuntimePlatform::IPhonePlayer, "DataIOS"},
      {RuntimePlatform::Android, "DataAndroid"},  {RuntimePlatform::WebGLPlayer, "DataWeb"},
      {RuntimePlatform::WindowsPlayer, "DataPC"}, {RuntimePlatform::WindowsEditor, "DataPC"},
      {RuntimePlatform::OSXEditor, "DataPC"},     {RuntimePlatform::LinuxPlayer, "DataPC"},
      {RuntimePlatform::LinuxEditor, "DataPC"},
  };
  for (const auto& c : cases) {
    const std::string folder = c.folder;
    SCOPED_TRACE(folder);
    ResourcesSetting::SetPlatform(c.platform);
    EXPECT_EQ(ResourcesSetting::BundleFolder(), folder);
    EXPECT_EQ(ResourcesSetting::PackBundlePath(), folder);
    EXPECT_EQ(ResourcesSetting::SubpackagePath(), folder + "/SubPackage/");
    EXPECT_EQ(ResourcesSetting::UpgradePath(), folder + "_Upgrade");
    EXPECT_EQ(ResourcesSetting::UpgradeBundlePath(), folder + "_Upgrade/" + folder);
  }
}

TEST_F(ResourcesTest, PathsByPlatform) {
  // The start-up sets the platform it runs as; the folders are the device's.
  struct Case {
    RuntimePlatform platform;
    const char* streaming;
    const char* www;
    const char* local;
    const char* folder;
  };
  const std::string packaged = "/opt/Poker/app/StreamingAssets";
  const std::vector<Case> cases = {
      {RuntimePlatform::Android, "/opt/Poker/app/StreamingAssets/",
       "/opt/Poker/app/StreamingAssets/", "/home/Player/poker/", "DataAndroid"},
      {RuntimePlatform::IPhonePlayer, "/opt/Poker/app/StreamingAssets/",
       "file:///opt/Poker/app/StreamingAssets/", "/home/Player/poker/", "DataIOS"},
      {RuntimePlatform::LinuxPlayer, "/opt/Poker/app/StreamingAssets/",
       "file:///opt/Poker/app/StreamingAssets/", "/home/Player/poker/", "DataPC"},
      // In the Windows and Mac editors the packaged files are read beside the data folder.
      {RuntimePlatform::WindowsEditor, "/opt/Poker/app/../",
       "file:///opt/Poker/app/StreamingAssets/", "/home/Player/poker/", "DataPC"},
      {RuntimePlatform::OSXEditor, "/opt/Poker/app/../", "file:///opt/Poker/app/StreamingAssets/",
       "/home/Player/poker/", "DataPC"},
      {RuntimePlatform::LinuxEditor, "/opt/Poker/app/StreamingAssets/",
       "file:///opt/Poker/app/StreamingAssets/", "/home/Player/poker/", "DataPC"},
      {RuntimePlatform::WindowsPlayer, "/opt/Poker/app/StreamingAssets/",
       "file:///opt/Poker/app/StreamingAssets/", "/opt/Poker/app/../", "DataPC"},
      {RuntimePlatform::OSXPlayer, "/opt/Poker/app/StreamingAssets/",
       "file:///opt/Poker/app/StreamingAssets/", "./", "DataMAC"},
      {RuntimePlatform::WebGLPlayer, "/opt/Poker/app/StreamingAssets/",
       "file:///opt/Poker/app/StreamingAssets/", "/opt/Poker/app/StreamingAssets/", "DataWeb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::RuntimePlatformName(c.platform));
    ResetAll();
    Run(c.platform);
    ResourcesSetting::SetPlatform(c.platform);
    const std::string streaming = c.streaming, local = c.local, folder = c.folder;
    EXPECT_EQ(ResourcesPath::streamingAssetsPath(), streaming);
    EXPECT_EQ(ResourcesPath::streamingAssetWWWPath(), c.www);
    EXPECT_EQ(ResourcesPath::streamingAssetsBundlePath(), streaming + folder + "/");
    EXPECT_EQ(ResourcesPath::streamingAssetsBundlePathZip(), streaming + folder + ".7z");
    EXPECT_EQ(ResourcesPath::localPath(), local);
    EXPECT_EQ(ResourcesPath::localBundlePath(), local + folder + "/");
    EXPECT_EQ(ResourcesPath::localBundlePathZip(), local + folder + ".7z");
    EXPECT_EQ(ResourcesPath::AppContentPath(), ResourcesPath::streamingAssetsPath());
    EXPECT_EQ(ResourcesPath::AppContentBundlePath(), ResourcesPath::streamingAssetsBundlePath());
    EXPECT_EQ(ResourcesPath::AppContentBundlePathZip(),
              ResourcesPath::streamingAssetsBundlePathZip());
    EXPECT_TRUE(m_log.Lines().empty());
  }
}

TEST_F(ResourcesTest, AndroidSetOnAnotherRunningPlatform) {
  // The start-up sets Android whatever the host runs as: the local folders and the URL form
  // follow the set platform, the editor rule of the packaged folder the running one.
  Run(RuntimePlatform::WindowsEditor);
  ResourcesSetting::SetPlatform(RuntimePlatform::Android);
  EXPECT_EQ(ResourcesPath::localBundlePath(), "/home/Player/poker/DataAndroid/");
  EXPECT_EQ(ResourcesPath::streamingAssetWWWPath(), "/opt/Poker/app/StreamingAssets/");
  EXPECT_EQ(ResourcesPath::streamingAssetsPath(), "/opt/Poker/app/../");
  EXPECT_EQ(ResourcesPath::streamingAssetsBundlePathZip(), "/opt/Poker/app/../DataAndroid.7z");
}

TEST_F(ResourcesTest, PathsAreRememberedExceptLocalPath) {
  Run(RuntimePlatform::Android);
  ResourcesSetting::SetPlatform(RuntimePlatform::Android);
  const std::string bundle = ResourcesPath::localBundlePath();
  const std::string zip = ResourcesPath::localBundlePathZip();
  const std::string www = ResourcesPath::streamingAssetWWWPath();
  const std::string streaming = ResourcesPath::streamingAssetsBundlePath();
  EXPECT_EQ(bundle, "/home/Player/poker/DataAndroid/");

  ResourcesSetting::SetPlatform(RuntimePlatform::OSXPlayer);
  EXPECT_EQ(ResourcesPath::localBundlePath(), bundle);
  EXPECT_EQ(ResourcesPath::localBundlePathZip(), zip);
  EXPECT_EQ(ResourcesPath::streamingAssetWWWPath(), www);
  EXPECT_EQ(ResourcesPath::streamingAssetsBundlePath(), streaming);
  EXPECT_EQ(ResourcesPath::localPath(), "./");
  // Paths first read after the change follow the new platform.
  EXPECT_EQ(ResourcesPath::streamingAssetsBundlePathZip(),
            "/opt/Poker/app/StreamingAssets/DataMAC.7z");

  ResourcesPath::Reset();
  EXPECT_EQ(ResourcesPath::localBundlePath(), "./DataMAC/");
}

TEST_F(ResourcesTest, PathsBeforePlatformSetUseTheRunningPlatform) {
  Run(RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(ResourcesPath::localBundlePath(), "/home/Player/poker/DataIOS/");
  EXPECT_EQ(m_log.Count(LogType::Error, kNotSet), 1);
}

TEST_F(ResourcesTest, LuaFoldersKeepTheDataFolderAsItIs) {
  Run(RuntimePlatform::LinuxEditor);
  const auto folders = ResourcesSetting::LuaFolders();
  // A case-sensitive file system: the data folder keeps its capitals.
  EXPECT_EQ(folders[0], "/opt/Poker/app/client-code/LuaFramework/lua/");
  EXPECT_EQ(folders[1], "/opt/Poker/app/client-code/LuaFramework/Tolua/Lua/");
}

TEST_F(ResourcesTest, SwitchesAndFoldersThatLoadersRead) {
  EXPECT_EQ(ResourcesSetting::TempLoaderType, ELoaderType::LoaderType_AssetBundle);
  EXPECT_EQ(ResourcesSetting::LoaderType, ELoaderType::LoaderType_AssetBundle);
  EXPECT_EQ(ResourcesSetting::GameConfigLoaderType, EGameConfigLoaderType::FromDat);
  EXPECT_EQ(ResourcesSetting::pathType, AssetPathType::Type_RunAssets);
  EXPECT_EQ(static_cast<int>(ELoaderType::LoaderType_www), 2);
  EXPECT_EQ(static_cast<int>(EGameConfigLoaderType::FromXml), 0);
  EXPECT_EQ(static_cast<int>(AssetPathType::Type_LocalBundle), 4);
  EXPECT_EQ(ResourcesSetting::BundleExtensions, ".bundle");
  EXPECT_EQ(ResourcesSetting::ScenePath, "Assets/Scenes/level_process/");
  EXPECT_EQ(ResourcesSetting::BundleConfFolder, "conf");
  EXPECT_EQ(ResourcesSetting::BundleConfPBFolder, "conf/pb");
  EXPECT_EQ(ResourcesSetting::ConfFolder, "conf/data_dat");
  EXPECT_EQ(ResourcesSetting::LuaPBFolder, "conf/data_proto");
  EXPECT_EQ(ResourcesSetting::AudioFolder, "Assets/Arts/audio");
  EXPECT_EQ(ResourcesSetting::TemplateUIFolder, "Assets/Arts/ui/panel");
  EXPECT_EQ(ResourcesSetting::UITextureFolder_NoneAlpha, "Assets/Arts/ui/texture/NoneAlpha");
  // One template subfolder for effects, spines and objects.
  const std::string sub(ResourcesSetting::TemplateSubFolder);
  EXPECT_EQ(ResourcesSetting::TemplateFxFolder, "Assets/Arts/effect/" + sub);
  EXPECT_EQ(ResourcesSetting::TemplateSpineFolder, "Assets/Arts/spine/" + sub);
  EXPECT_EQ(ResourcesSetting::TemplateObjectFolder, "Assets/Arts/object/" + sub);
  EXPECT_EQ(ResourcesSetting::PkgResourceSceneObject,
            "Assets/Arts/export/" + std::string(ResourcesSetting::SceneObjectSubFolder) + "/");
}

}  // namespace
}  // namespace app
