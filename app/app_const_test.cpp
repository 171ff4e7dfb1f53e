#include "app/app_const.h"
#include "app/resources_setting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/application_facts.h"
#include "engine/seam.h"
#include "testing/log_capture.h"

namespace app {
namespace {

using engine::LogType;

class AppConstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Reset();
    AppConst::Reset();
    engine::ResetSeams();
  }
  void TearDown() override { engine::ResetSeams(); }
  static void UseProfile(nlohmann::json settings, std::string identifier = "") {
    engine::ApplicationFacts facts;
    facts.settings = std::move(settings);
    facts.identifier = std::move(identifier);
    engine::Application::Configure(facts);
  }
  static void UseResVersion(int v) {
    AppConst::localResVersionSource.Fill([v] { return v; });
  }
  testing_support::LogCapture m_log;
};

TEST_F(AppConstTest, InitialValuesAndTexts) {
  EXPECT_TRUE(AppConst::LuaByteMode);
  EXPECT_TRUE(AppConst::LuaBundleMode);
  EXPECT_TRUE(AppConst::BundleEncyptMode);
  EXPECT_EQ(AppConst::TimerInterval, 1);
  EXPECT_EQ(AppConst::AppName, "LuaFramework");
  EXPECT_EQ(AppConst::Lua64TempDir, "Temp/Lua64/");
  EXPECT_EQ(AppConst::Lua32TempDir, "Temp/Lua32/");
  EXPECT_EQ(AppConst::LuaTextTempDir, "Temp/Text/");
  EXPECT_EQ(AppConst::AppPrefix, "LuaFramework_");
  EXPECT_EQ(AppConst::AssetDir, "StreamingAssets");
  EXPECT_EQ(AppConst::OutPutDir, "./OutPut");
  EXPECT_EQ(AppConst::ProjectLuaRootPath, "client-code/LuaFramework/Lua/");
  EXPECT_EQ(AppConst::AFStatus, "");
  EXPECT_EQ(AppConst::GameID, 100034);
  EXPECT_EQ(AppConst::Ticks, 0);
  EXPECT_EQ(AppConst::GameToken, "");
  EXPECT_FALSE(AppConst::IsDebug());
  EXPECT_EQ(AppConst::ServerId(), "");
  EXPECT_EQ(AppConst::DeleteAccountUrl(), "");
  EXPECT_EQ(AppConst::ReleaseAccountUrl(), "");
  // The HTTP service and the game server share one host by default.
  EXPECT_EQ(AppConst::HttpAddr(), AppConst::ServerAddr());
  EXPECT_FALSE(AppConst::ServerAddr().empty());
  EXPECT_EQ(AppConst::HttpPort(), 7102);
  EXPECT_EQ(AppConst::ServerPort(), 8101);
  EXPECT_THAT(AppConst::GlobalHttpAddr(), ::testing::StartsWith("https://"));
  EXPECT_THAT(AppConst::GlobalHttpAddr(), ::testing::EndsWith("/api/get-server-addr"));
  EXPECT_THAT(AppConst::App_Store_Url, ::testing::StartsWith("itms-apps://"));
  // The asset folder is the engine's packaged-files folder.
  engine::ApplicationFacts facts;
  facts.dataPath = "/opt/Poker";
  engine::Application::Configure(facts);
  EXPECT_EQ(engine::Application::streamingAssetsPath(),
            "/opt/Poker/" + std::string(AppConst::AssetDir));
  EXPECT_EQ(AppConst::FrameworkRoot(), "/opt/Poker/client-code/LuaFramework");
}

TEST_F(AppConstTest, ConfigurationUrlsLeaveOutPort80) {
  struct Case {
    std::string host;
    int port;
    std::string update;
    std::string constants;
  };
  const std::vector<Case> cases = {
      {"cfg.example", 7102, "https://cfg.example:7102/client/config?keys=cfg_alpha_update",
       "https://cfg.example:7102/client/config?keys=cfg_constantValue"},
      {"cfg.example", 80, "https://cfg.example/client/config?keys=cfg_alpha_update",
       "https://cfg.example/client/config?keys=cfg_constantValue"},
      {"10.0.0.5", 443, "https://10.0.0.5:443/client/config?keys=cfg_alpha_update",
       "https://10.0.0.5:443/client/config?keys=cfg_constantValue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + ":" + std::to_string(c.port));
    AppConst::SetHttpAddr(c.host);
    AppConst::SetHttpPort(c.port);
    EXPECT_EQ(AppConst::UpdateControlUrl(), c.update);
    EXPECT_EQ(AppConst::Cfg_constantValuelUrl(), c.constants);
  }
  // The game-server address plays no part in them.
  AppConst::SetServerAddr("game.example");
  AppConst::SetServerPort(9000);
  EXPECT_EQ(AppConst::ServerAddr(), "game.example");
  EXPECT_EQ(AppConst::ServerPort(), 9000);
  EXPECT_EQ(AppConst::UpdateControlUrl(), cases.back().update);
}

TEST_F(AppConstTest, SubAppVersionFromResourceVersion) {
  struct Case {
    int version;
    const char* text;
  };
  // In 10203040 the first digit falls back to v / 10,000,000.
  const std::vector<Case> cases = {
      {1020304, "1.0.2.0304"}, {10203040, "1.2.0.3040"},  {20010005, "2.0.1.0005"},
      {0, "0.0.0.0000"},       {312345678, "2.3.4.5678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    AppConst::Reset();
    UseResVersion(c.version);
    EXPECT_EQ(AppConst::ResVersion(), std::to_string(c.version));
    EXPECT_EQ(AppConst::SubAppVersion(), c.text);
  }
}

TEST_F(AppConstTest, SubAppVersionIsKeptAfterTheVersionChanges) {
  UseResVersion(10203040);
  EXPECT_EQ(AppConst::SubAppVersion(), "1.2.0.3040");
  UseResVersion(1020304);
  EXPECT_EQ(AppConst::ResVersion(), "1020304");
  EXPECT_EQ(AppConst::SubAppVersion(), "1.2.0.3040");
}

TEST_F(AppConstTest, ResVersionWithoutSourceIsZero) { EXPECT_EQ(AppConst::ResVersion(), "0"); }

TEST_F(AppConstTest, AFConversionData) {
  EXPECT_EQ(AppConst::AFConversionData(), "");  // no attribution source

  AppConst::attributionSource.Fill([] { return std::optional<nlohmann::json>(); });
  EXPECT_EQ(AppConst::AFConversionData(), "");

  AppConst::attributionSource.Fill([] {
    return std::optional<nlohmann::json>(
        nlohmann::json{{"af_status", "Organic"}, {"is_first_launch", true}});
  });
  const std::string expected = R"({"af_status":"Organic","is_first_launch":true})";
  EXPECT_EQ(AppConst::AFConversionData(), expected);
  EXPECT_EQ(m_log.Count(LogType::Log, "AFConversionData:" + expected), 1);

  m_log.Clear();
  AppConst::attributionSource.Fill(
      []() -> std::optional<nlohmann::json> { throw std::runtime_error("sdk down"); });
  EXPECT_EQ(AppConst::AFConversionData(), "");
  // Text that is not valid UTF-8 still gives JSON instead of a failure.
  AppConst::attributionSource.Fill([] {
    return std::optional<nlohmann::json>(nlohmann::json{{"media", "a\xff"}});
  });
  EXPECT_THAT(AppConst::AFConversionData(), ::testing::StartsWith(R"({"media":"a)"));
}

// The loader type of the profile: 0 is editor mode, 1 content packages, anything else (with a
// warning) content packages.
TEST_F(AppConstTest, ProfileChoosesTheLoaderType) {
  struct Case {
    nlohmann::json value;
    ELoaderType expected;
    int warnings;
  };
  const Case cases[] = {{0, ELoaderType::LoaderType_Local, 0},
                        {1, ELoaderType::LoaderType_AssetBundle, 0},
                        {2, ELoaderType::LoaderType_AssetBundle, 1},
                        {-1, ELoaderType::LoaderType_AssetBundle, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    ResourcesSetting::LoaderType = ELoaderType::LoaderType_Local;
    UseProfile({{"ResourcesSetting", {{"LoaderType", c.value}}}});
    m_log.Clear();
    AppConst::ApplyProfile();
    EXPECT_EQ(ResourcesSetting::LoaderType, c.expected);
    EXPECT_EQ(m_log.Count(LogType::Warning, "ResourcesSetting.LoaderType " + c.value.dump() +
                                                " is not a loader: content packages"),
              c.warnings);
  }
}

TEST_F(AppConstTest, ProfileOverridesAddressesAndSwitches) {
  UseProfile({{"AppConst",
               {{"LuaByteMode", false},
                {"LuaBundleMode", false},
                {"BundleEncyptMode", false},
                {"ServerAddr", "127.0.0.1"},
                {"ServerPort", 18101},
                {"HttpAddr", "localhost"},
                {"HttpPort", 80},
                {"GlobalHttpAddr", "http://127.0.0.1:7100/api/get-server-addr"},
                {"Google_Store_Url", "https://store.example/app"},
                {"App_Store_Url", "itms-apps://store.example/app"}}}});
  AppConst::ApplyProfile();
  EXPECT_FALSE(AppConst::LuaByteMode);
  EXPECT_FALSE(AppConst::LuaBundleMode);
  EXPECT_FALSE(AppConst::BundleEncyptMode);
  EXPECT_EQ(AppConst::ServerAddr(), "127.0.0.1");
  EXPECT_EQ(AppConst::ServerPort(), 18101);
  EXPECT_EQ(AppConst::HttpAddr(), "localhost");
  EXPECT_EQ(AppConst::HttpPort(), 80);
  EXPECT_EQ(AppConst::UpdateControlUrl(), "https://localhost/client/config?keys=cfg_alpha_update");
  EXPECT_EQ(AppConst::GlobalHttpAddr(), "http://127.0.0.1:7100/api/get-server-addr");
  EXPECT_EQ(AppConst::Google_Store_Url, "https://store.example/app");
  EXPECT_EQ(AppConst::App_Store_Url, "itms-apps://store.example/app");
  EXPECT_TRUE(m_log.Messages(LogType::Warning).empty());
}

TEST_F(AppConstTest, ProfileWithoutOverridesKeepsDefaults) {
  UseProfile(nlohmann::json::object(), "com.velotra.poker");
  AppConst::ApplyProfile();
  EXPECT_TRUE(AppConst::LuaByteMode);
  EXPECT_TRUE(AppConst::LuaBundleMode);
  EXPECT_TRUE(AppConst::BundleEncyptMode);
  EXPECT_EQ(AppConst::ServerAddr(), AppConst::DefaultServerHost);
  EXPECT_EQ(AppConst::HttpAddr(), AppConst::DefaultServerHost);
  EXPECT_EQ(AppConst::HttpPort(), 7102);
  EXPECT_EQ(AppConst::ServerPort(), 8101);
  EXPECT_EQ(AppConst::GlobalHttpAddr(), AppConst::DefaultGlobalHttpAddr);
  // The Android store link ends with the identifier the platform reports.
  EXPECT_EQ(AppConst::Google_Store_Url,
            "https://play.google.com/store/apps/details?id=com.velotra.poker");
  EXPECT_EQ(AppConst::App_Store_Url, AppConst::DefaultAppStoreUrl);
  EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(AppConstTest, BadProfileValuesKeepDefaultsAndWarn) {
  struct Case {
    const char* key;
    nlohmann::json value;
  };
  const std::vector<Case> cases = {
      {"LuaByteMode", "false"},
      {"LuaBundleMode", 0},
      {"BundleEncyptMode", nullptr},
      {"ServerAddr", 1},
      {"ServerPort", "8101"},
      {"HttpAddr", ""},
      {"HttpPort", 0},
      {"HttpPort", 65536},
      {"ServerPort", 81.5},
      {"ServerPort", -1},
      {"GlobalHttpAddr", false},
      {"Google_Store_Url", nlohmann::json::array()},
      {"App_Store_Url", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
    m_log.Clear();
    AppConst::Reset();
    UseProfile({{"AppConst", {{c.key, c.value}}}}, "com.velotra.poker");
    AppConst::ApplyProfile();
    EXPECT_TRUE(AppConst::LuaByteMode);
    EXPECT_TRUE(AppConst::LuaBundleMode);
    EXPECT_TRUE(AppConst::BundleEncyptMode);
    EXPECT_EQ(AppConst::ServerAddr(), AppConst::DefaultServerHost);
    EXPECT_EQ(AppConst::HttpAddr(), AppConst::DefaultServerHost);
    EXPECT_EQ(AppConst::HttpPort(), 7102);
    EXPECT_EQ(AppConst::ServerPort(), 8101);
    EXPECT_EQ(AppConst::GlobalHttpAddr(), AppConst::DefaultGlobalHttpAddr);
    EXPECT_EQ(AppConst::Google_Store_Url,
              "https://play.google.com/store/apps/details?id=com.velotra.poker");
    EXPECT_EQ(AppConst::App_Store_Url, AppConst::DefaultAppStoreUrl);
    const auto warnings = m_log.Messages(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], ::testing::HasSubstr(std::string("AppConst.") + c.key));
  }
}

TEST_F(AppConstTest, ResetUndoesRunTimeValues) {
  AppConst::LuaBundleMode = false;
  AppConst::SetServerAddr("x");
  AppConst::Ticks = 42;
  AppConst::GameToken = "t";
  UseResVersion(1020304);
  EXPECT_EQ(AppConst::SubAppVersion(), "1.0.2.0304");
  AppConst::Reset();
  EXPECT_TRUE(AppConst::LuaBundleMode);
  EXPECT_EQ(AppConst::ServerAddr(), AppConst::DefaultServerHost);
  EXPECT_EQ(AppConst::Ticks, 0);
  EXPECT_EQ(AppConst::GameToken, "");
  // The kept version goes too: the next read derives it from the source again.
  UseResVersion(20010005);
  EXPECT_EQ(AppConst::SubAppVersion(), "2.0.1.0005");
}

TEST(ManagerNameTest, RegistryNames) {
  EXPECT_EQ(ManagerName::Lua, "LuaManager");
  EXPECT_EQ(ManagerName::Game, "GameManager");
  EXPECT_EQ(ManagerName::Timer, "TimeManager");
  EXPECT_EQ(ManagerName::Sound, "SoundManager");
  EXPECT_EQ(ManagerName::Panel, "PanelManager");
  EXPECT_EQ(ManagerName::Network, "NetworkManager");
  EXPECT_EQ(ManagerName::Firebase, "FirebaseManager");
  EXPECT_EQ(ManagerName::Thread, "ThreadManager");
  EXPECT_EQ(ManagerName::ObjectPool, "ObjectPoolManager");
  EXPECT_EQ(ManagerName::Login, "LoginManager");
  EXPECT_EQ(ManagerName::NetManager, "NetManagertoLua");
  EXPECT_EQ(ManagerName::GameConfig, "GameConfigManager");
  EXPECT_EQ(ManagerName::EntityManager, "EntityManagerToLua");
  EXPECT_EQ(ManagerName::LocalDatabase, "LocalDatabaseManager");
  EXPECT_EQ(ManagerName::LoaderManager, "LoaderManager");
  EXPECT_EQ(ManagerName::AgoraManager, "AgoraManager");
  EXPECT_EQ(ManagerName::FaceUnityManager, "FaceUnityManager");
  EXPECT_EQ(ManagerName::PermissionManager, "PermissionManager");
  EXPECT_EQ(ManagerName::AppsflyManager, "AppsflyManager");
  EXPECT_EQ(ManagerName::FirebaseRemoteManager, "FirebaseRemoteManager");
  EXPECT_EQ(ManagerName::IronSourceManager, "IronSourceManager");
  EXPECT_EQ(ManagerName::CdnManager, "CdnDownLoadManager");
  EXPECT_EQ(ManagerName::AudioMgr, "AudioMgr");
}

TEST(VersionInfoTest, BuildStampForm) {
  const std::string stamp(VersionInfo::Version());
  EXPECT_TRUE(std::regex_match(
      stamp, std::regex(R"(\S+ [0-9a-f]{40} \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d)")))
      << stamp;
  EXPECT_EQ(VersionInfo::Config(), "Runtime");
}

}  // namespace
}  // namespace app
