// The script bindings of the constants, the resource settings and the resource paths.
#include "app/app_const_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_const.h"
#include "app/resources_path.h"
#include "app/resources_path_bindings.h"
#include "app/resources_setting.h"
#include "app/resources_setting_bindings.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/application_facts.h"
#include "testing/log_capture.h"
#include "testing/lua_fixture.h"

namespace app {
namespace {

class LuaConstPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    bridge::Binder b(m_state);
    b.BeginModule("");
    RegisterAppConst(b);
    RegisterManagerName(b);
    RegisterPoolInfo(b);
    RegisterPingElement(b);
    RegisterVersionInfo(b);
    RegisterELoaderType(b);
    RegisterEGameConfigLoaderType(b);
    RegisterAssetPathType(b);
    RegisterResourcesSetting(b);
    RegisterResourcesPath(b);
    b.EndModule();
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Application::Reset();
    AppConst::Reset();
    engine::ResetSeams();
    ResourcesSetting::Reset();
    ResourcesPath::Reset();
  }

  void Run(const std::string& code) { m_state.DoString(code); }
  std::string Str(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  std::string Error(const std::string& code) { return testing_support::LuaError(m_state, code); }

  testing_support::LogCapture m_log;
  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(LuaConstPathsTest, AppConstFieldsConstantsAndProperties) {
  EXPECT_EQ(Str("AppConst.LuaBundleMode"), "true");
  Run("AppConst.LuaBundleMode = false; AppConst.LuaByteMode = false");
  EXPECT_FALSE(AppConst::LuaBundleMode);
  EXPECT_FALSE(AppConst::LuaByteMode);
  EXPECT_EQ(Str("AppConst.AppName .. AppConst.TimerInterval"), "LuaFramework1");
  EXPECT_EQ(Str("AppConst.ProjectLuaRootPath"), "client-code/LuaFramework/Lua/");
  EXPECT_EQ(Str("AppConst.GameID"), "100034");
  EXPECT_EQ(Str("AppConst.IsDebug"), "false");
  EXPECT_EQ(Str("AppConst.ServerId"), "");

  Run("AppConst.HttpAddr = 'cfg.example'; AppConst.HttpPort = 80");
  EXPECT_EQ(AppConst::HttpAddr(), "cfg.example");
  EXPECT_EQ(Str("AppConst.UpdateControlUrl"),
            "https://cfg.example/client/config?keys=cfg_alpha_update");
  Run("AppConst.ServerAddr = 'game.example'; AppConst.ServerPort = 9001");
  EXPECT_EQ(AppConst::ServerAddr(), "game.example");
  EXPECT_EQ(AppConst::ServerPort(), 9001);

  AppConst::localResVersionSource.Fill([] { return 1020304; });
  EXPECT_EQ(Str("AppConst.ResVersion .. ' ' .. AppConst.SubAppVersion"), "1020304 1.0.2.0304");

  Run("AppConst.Ticks = 5000000000; AppConst.GameToken = 'tok'; AppConst.AFStatus = 'Organic'");
  EXPECT_EQ(AppConst::Ticks, 5000000000LL);
  EXPECT_EQ(AppConst::GameToken, "tok");
  EXPECT_EQ(AppConst::AFStatus, "Organic");

  // The private fields are not visible.
  EXPECT_EQ(Str("AppConst.httpAddr"), "nil");
}

TEST_F(LuaConstPathsTest, RecordsAndNames) {
  EXPECT_EQ(Str("ManagerName.CdnManager .. ' ' .. ManagerName.NetManager"),
            "CdnDownLoadManager NetManagertoLua");
  Run("p = PoolInfo.New(); p.poolName = 'chips'; p.poolSize = 8; p.fixedSize = true");
  EXPECT_EQ(Str("p.poolName .. p.poolSize .. tostring(p.fixedSize)"), "chips8true");
  Run("e = PingElement.New(); e.PingFastValue = 80; e.RefreshPingRate = 0.5");
  EXPECT_EQ(Str("e.PingFastValue + e.PingNormalValue + e.RefreshPingRate"), "80.5");
  EXPECT_EQ(Str("VersionInfo.Config"), "Runtime");
  EXPECT_EQ(Str("VersionInfo.Version"), std::string(VersionInfo::Version()));
}

TEST_F(LuaConstPathsTest, SettingsAndPaths) {
  engine::ApplicationFacts facts;
  facts.platform = engine::RuntimePlatform::LinuxPlayer;
  facts.dataPath = "/opt/Poker/app";
  facts.persistentDataPath = "/var/poker";
  engine::Application::Configure(facts);

  Run("ResourcesSetting.Platform = 11");  // Android
  EXPECT_EQ(ResourcesSetting::Platform(), engine::RuntimePlatform::Android);
  EXPECT_EQ(Str("ResourcesSetting.BundleFolder .. ' ' .. ResourcesSetting.UpgradeBundlePath"),
            "DataAndroid DataAndroid_Upgrade/DataAndroid");
  EXPECT_EQ(Str("ResourcesPath.localBundlePath"), "/var/poker/DataAndroid/");
  EXPECT_EQ(Str("ResourcesPath.streamingAssetWWWPath"), "/opt/Poker/app/StreamingAssets/");
  EXPECT_EQ(Str("ResourcesPath.localPath .. ResourcesPath.AppContentBundlePathZip"),
            "/var/poker//opt/Poker/app/StreamingAssets/DataAndroid.7z");
  EXPECT_EQ(Str("ResourcesSetting.LuaFolders[2]"),
            "/opt/Poker/app/client-code/LuaFramework/Tolua/Lua/");

  EXPECT_EQ(Str("ResourcesSetting.LoaderType == ELoaderType.LoaderType_AssetBundle"), "true");
  Run("ResourcesSetting.TempLoaderType = ELoaderType.LoaderType_Local");
  EXPECT_EQ(ResourcesSetting::TempLoaderType, ELoaderType::LoaderType_Local);
  EXPECT_NE(Error("ResourcesSetting.Platform = 'Android'"), "<no error>");
  EXPECT_EQ(Str("AssetPathType.Type_RunAssets + EGameConfigLoaderType.FromDat"), "6");
  EXPECT_EQ(Str("ResourcesSetting.SceneRoot_Scene"), "scene_root");

  // Folder texts are bound to their fields and writable from scripts.
  const std::string saved = ResourcesSetting::UICommonFolder;
  Run("ResourcesSetting.UICommonFolder = 'Assets/Other'");
  EXPECT_EQ(ResourcesSetting::UICommonFolder, "Assets/Other");
  ResourcesSetting::UICommonFolder = saved;
  EXPECT_EQ(Str("ResourcesSetting.BundleConfPBFolder .. '|' .. ResourcesSetting.LuaPBFolder .. "
                "'|' .. ResourcesSetting.SceneBlockFolder .. '|' .. "
                "ResourcesSetting.BundleItemFolder_Mesh"),
            "conf/pb|conf/data_proto|conf/scene/obs|item/mesh");
}

}  // namespace
}  // namespace app
