// The application's constants: the build switches (Lua byte code, Lua from packages, scrambled
// packages), the framework's fixed names and folders, the server addresses and ports that the
// server-address discovery fills in at run time, the configuration-service URLs built from them,
// the store links and the version texts. Also the registry names of the managers (ManagerName),
// two small records for scripts and scene settings (PoolInfo, PingElement) and the build stamp
// (VersionInfo).
//
// Main thread only: the fields are plain statics, read and written by the start-up flow, the Lua
// host and the scripts. Returned references borrow the statics and stay valid until the next
// write of that value.
//
// Device profile. The switches and addresses keep the values below as defaults; the start-up
// calls AppConst::ApplyProfile() once, after the device profile has been applied and before the
// server-address discovery runs, to take their overrides from the profile's "AppConst" object:
//   "LuaByteMode", "LuaBundleMode", "BundleEncyptMode"  booleans
//   "ServerAddr", "HttpAddr", "GlobalHttpAddr",
//   "Google_Store_Url", "App_Store_Url"                 non-empty texts
//   "ServerPort", "HttpPort"                            integers from 1 to 65535
// A value of the wrong type, an empty text or a port out of range leaves the default and logs a
// warning naming the key. Example: {"AppConst": {"HttpAddr": "127.0.0.1", "HttpPort": 7102,
// "GlobalHttpAddr": "http://127.0.0.1:7100/api/get-server-addr", "LuaBundleMode": false}}.
// It takes the loader type first (ResourcesSetting::ApplyProfile, "ResourcesSetting.LoaderType").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/seam.h"

namespace app {

class AppConst {
 public:
  // Defaults of the deployment settings.
  static constexpr std::string_view DefaultServerHost = "gs.velotra-poker.example";
  static constexpr int DefaultHttpPort = 7102;
  static constexpr int DefaultServerPort = 8101;
  static constexpr std::string_view DefaultGlobalHttpAddr =
      "https://global.velotra-poker.example/api/get-server-addr";
  static constexpr std::string_view GoogleStorePrefix =
      "https://play.google.com/store/apps/details?id=";
  static constexpr std::string_view DefaultAppStoreUrl =
      "itms-apps://itunes.apple.com/app/id1600000000";

  // The Lua bundles hold compiled byte code (read from "lua64" or "lua32" by word size).
  static inline bool LuaByteMode = true;
  // Scripts come from content packages; false reads them from the search path.
  static inline bool LuaBundleMode = true;
  // Content packages are scrambled.
  static inline bool BundleEncyptMode = true;

  static constexpr int TimerInterval = 1;
  static constexpr std::string_view AppName = "LuaFramework";
  static constexpr std::string_view Lua64TempDir = "Temp/Lua64/";
  static constexpr std::string_view Lua32TempDir = "Temp/Lua32/";
  static constexpr std::string_view LuaTextTempDir = "Temp/Text/";
  static constexpr std::string_view AppPrefix = "LuaFramework_";
  // The engine's folder of packaged read-only files (inside the application folder).
  static constexpr std::string_view AssetDir = "StreamingAssets";
  static constexpr std::string_view OutPutDir = "./OutPut";
  static constexpr std::string_view ProjectLuaRootPath = "client-code/LuaFramework/Lua/";

  // Attribution status text, for scripts.
  static inline std::string AFStatus;
  // Upgrade links. The Android one is the store's app-details address followed by the
  // application's identifier; it is filled in by ApplyProfile() once the identifier is known.
  static inline std::string Google_Store_Url{GoogleStorePrefix};
  static inline std::string App_Store_Url{DefaultAppStoreUrl};
  // The game's id at the global server-address service.
  static inline int GameID = 100034;
  static inline std::int64_t Ticks = 0;
  static inline std::string GameToken;

  // Always false.
  static bool IsDebug() { return false; }
  // The attribution record as JSON text (also logged as "AFConversionData:" + JSON); the empty
  // text when there is no record or the attribution source fails.
  static std::string AFConversionData();
  // The application data folder + "/client-code/LuaFramework".
  static std::string FrameworkRoot();
  // The global server-address endpoint.
  static const std::string& GlobalHttpAddr();
  // Always the empty text.
  static std::string ServerId() { return {}; }

  static const std::string& ServerAddr() { return serverAddr; }
  static void SetServerAddr(std::string value) { serverAddr = std::move(value); }
  static int ServerPort() { return serverPort; }
  static void SetServerPort(int value) { serverPort = value; }
  static const std::string& HttpAddr() { return httpAddr; }
  static void SetHttpAddr(std::string value) { httpAddr = std::move(value); }
  static int HttpPort() { return httpPort; }
  static void SetHttpPort(int value) { httpPort = value; }

  // "https://{0}{1}/client/config?keys=cfg_alpha_update" with the HTTP host and ":port" (nothing
  // for port 80).
  static std::string UpdateControlUrl();
  // The same for "cfg_constantValue".
  static std::string Cfg_constantValuelUrl();
  // The installed resource version as decimal text.
  static std::string ResVersion();
  // "A.B.C.DDDD" derived from the installed resource version; computed at the first read and
  // kept for the rest of the run.
  static const std::string& SubAppVersion();
  static std::string DeleteAccountUrl() { return {}; }
  static std::string ReleaseAccountUrl() { return {}; }

  // Where the installed resource version comes from (the start-up fills it with the update
  // flow's persisted value); without a source it is 0.
  static inline engine::Seam<std::function<int()>> localResVersionSource{
      "AppConst.localResVersionSource"};
  // Where the attribution record comes from (the start-up fills it with the attribution SDK's
  // current record, or none); without a source there is no record.
  static inline engine::Seam<std::function<std::optional<nlohmann::json>()>> attributionSource{
      "AppConst.attributionSource"};

  // Sets the switches, addresses and store links to the device profile's values, or to their
  // defaults where the profile has none (see the top of this file).
  static void ApplyProfile();
  // Every value back to its initial state (the run-time fields and the kept SubAppVersion
  // included; the sources are seams, emptied with the others). For tests.
  static void Reset();

 private:
  static inline std::string httpAddr{DefaultServerHost};
  static inline int httpPort = DefaultHttpPort;
  static inline std::string serverAddr{DefaultServerHost};
  static inline int serverPort = DefaultServerPort;
  static inline std::string globalHttpAddr{DefaultGlobalHttpAddr};
  static inline std::string _subAppVersion;
};

// Registry names of the managers.
struct ManagerName {
  static constexpr std::string_view Lua = "LuaManager";
  static constexpr std::string_view Game = "GameManager";
  static constexpr std::string_view Timer = "TimeManager";
  static constexpr std::string_view Sound = "SoundManager";
  static constexpr std::string_view Panel = "PanelManager";
  static constexpr std::string_view Network = "NetworkManager";
  static constexpr std::string_view Firebase = "FirebaseManager";
  static constexpr std::string_view Thread = "ThreadManager";
  static constexpr std::string_view ObjectPool = "ObjectPoolManager";
  static constexpr std::string_view Login = "LoginManager";
  static constexpr std::string_view NetManager = "NetManagertoLua";
  static constexpr std::string_view GameConfig = "GameConfigManager";
  static constexpr std::string_view EntityManager = "EntityManagerToLua";
  static constexpr std::string_view LocalDatabase = "LocalDatabaseManager";
  static constexpr std::string_view LoaderManager = "LoaderManager";
  static constexpr std::string_view AgoraManager = "AgoraManager";
  static constexpr std::string_view FaceUnityManager = "FaceUnityManager";
  static constexpr std::string_view PermissionManager = "PermissionManager";
  static constexpr std::string_view AppsflyManager = "AppsflyManager";
  static constexpr std::string_view FirebaseRemoteManager = "FirebaseRemoteManager";
  static constexpr std::string_view IronSourceManager = "IronSourceManager";
  static constexpr std::string_view CdnManager = "CdnDownLoadManager";
  static constexpr std::string_view AudioMgr = "AudioMgr";
};

// An object pool's settings, filled by whoever uses it.
struct PoolInfo {
  std::string poolName;
  engine::Handle<engine::GameObject> templateObject;
  int poolSize = 0;
  bool fixedSize = false;
};

// Ping thresholds, filled by whoever uses them.
struct PingElement {
  int PingFastValue = 0;
  int PingNormalValue = 0;
  float RefreshPingRate = 0.0f;
};

// The build stamp of the host.
struct VersionInfo {
  // Revision tag, source revision id and build date and time with its time-zone offset.
  static constexpr std::string_view Version() {
    return "host-1.0.0 5d2c8e41a7b39f06c1e8d4a2b7f0936e58c1d2a4 2024-06-03 14:27:51 +00:00";
  }
  static constexpr std::string_view Config() { return "Runtime"; }
};

}  // namespace app
