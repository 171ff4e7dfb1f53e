#include "app/app_const_bindings.h"

#include <string>
#include <string_view>

#include "app/app_const.h"

namespace app {

void RegisterAppConst(bridge::Binder& binder) {
  binder.BeginStaticLib("AppConst")
      .StaticField("LuaByteMode", &AppConst::LuaByteMode)
      .StaticField("LuaBundleMode", &AppConst::LuaBundleMode)
      .StaticField("BundleEncyptMode", &AppConst::BundleEncyptMode)
      .Value("TimerInterval", AppConst::TimerInterval)
      .Value("AppName", AppConst::AppName)
      .Value("Lua64TempDir", AppConst::Lua64TempDir)
      .Value("Lua32TempDir", AppConst::Lua32TempDir)
      .Value("LuaTextTempDir", AppConst::LuaTextTempDir)
      .Value("AppPrefix", AppConst::AppPrefix)
      .Value("AssetDir", AppConst::AssetDir)
      .Value("OutPutDir", AppConst::OutPutDir)
      .Value("ProjectLuaRootPath", AppConst::ProjectLuaRootPath)
      .StaticField("AFStatus", &AppConst::AFStatus)
      .StaticField("Google_Store_Url", &AppConst::Google_Store_Url)
      .StaticField("App_Store_Url", &AppConst::App_Store_Url)
      .StaticField("GameID", &AppConst::GameID)
      .StaticField("Ticks", &AppConst::Ticks)
      .StaticField("GameToken", &AppConst::GameToken)
      .StaticProperty("IsDebug", &AppConst::IsDebug)
      .StaticProperty("AFConversionData", &AppConst::AFConversionData)
      .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot)
      .StaticProperty("GlobalHttpAddr", [] { return AppConst::GlobalHttpAddr(); })
      .StaticProperty("ServerId", &AppConst::ServerId)
      .StaticProperty(
          "ServerAddr", [] { return AppConst::ServerAddr(); }, &AppConst::SetServerAddr)
      .StaticProperty("ServerPort", &AppConst::ServerPort, &AppConst::SetServerPort)
      .StaticProperty(
          "HttpAddr", [] { return AppConst::HttpAddr(); }, &AppConst::SetHttpAddr)
      .StaticProperty("HttpPort", &AppConst::HttpPort, &AppConst::SetHttpPort)
      .StaticProperty("UpdateControlUrl", &AppConst::UpdateControlUrl)
      .StaticProperty("Cfg_constantValuelUrl", &AppConst::Cfg_constantValuelUrl)
      .StaticProperty("ResVersion", &AppConst::ResVersion)
      .StaticProperty("SubAppVersion", [] { return AppConst::SubAppVersion(); })
      .StaticProperty("DeleteAccountUrl", &AppConst::DeleteAccountUrl)
      .StaticProperty("ReleaseAccountUrl", &AppConst::ReleaseAccountUrl)
      .EndStaticLib();
}

void RegisterManagerName(bridge::Binder& binder) {
  binder.BeginStaticLib("ManagerName")
      .Value("Lua", ManagerName::Lua)
      .Value("Game", ManagerName::Game)
      .Value("Timer", ManagerName::Timer)
      .Value("Sound", ManagerName::Sound)
      .Value("Panel", ManagerName::Panel)
      .Value("Network", ManagerName::Network)
      .Value("Firebase", ManagerName::Firebase)
      .Value("Thread", ManagerName::Thread)
      .Value("ObjectPool", ManagerName::ObjectPool)
      .Value("Login", ManagerName::Login)
      .Value("NetManager", ManagerName::NetManager)
      .Value("GameConfig", ManagerName::GameConfig)
      .Value("EntityManager", ManagerName::EntityManager)
      .Value("LocalDatabase", ManagerName::LocalDatabase)
      .Value("LoaderManager", ManagerName::LoaderManager)
      .Value("AgoraManager", ManagerName::AgoraManager)
      .Value("FaceUnityManager", ManagerName::FaceUnityManager)
      .Value("PermissionManager", ManagerName::PermissionManager)
      .Value("AppsflyManager", ManagerName::AppsflyManager)
      .Value("FirebaseRemoteManager", ManagerName::FirebaseRemoteManager)
      .Value("IronSourceManager", ManagerName::IronSourceManager)
      .Value("CdnManager", ManagerName::CdnManager)
      .Value("AudioMgr", ManagerName::AudioMgr)
      .EndStaticLib();
}

void RegisterPoolInfo(bridge::Binder& binder) {
  binder.BeginClass<PoolInfo>("PoolInfo")
      .Constructor<>()
      .Field("poolName", &PoolInfo::poolName)
      .Field("poolSize", &PoolInfo::poolSize)
      .Field("fixedSize", &PoolInfo::fixedSize)
      .EndClass();
}

void RegisterPingElement(bridge::Binder& binder) {
  binder.BeginClass<PingElement>("PingElement")
      .Constructor<>()
      .Field("PingFastValue", &PingElement::PingFastValue)
      .Field("PingNormalValue", &PingElement::PingNormalValue)
      .Field("RefreshPingRate", &PingElement::RefreshPingRate)
      .EndClass();
}

void RegisterVersionInfo(bridge::Binder& binder) {
  binder.BeginStaticLib("VersionInfo")
      .StaticProperty("Version", [] { return VersionInfo::Version(); })
      .StaticProperty("Config", [] { return VersionInfo::Config(); })
      .EndStaticLib();
}

}  // namespace app
