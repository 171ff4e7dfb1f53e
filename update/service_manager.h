// ServiceManager: the start-up's service object. It asks the global server-address endpoint for
// the game-server and HTTP addresses, reads the packaged version file "conf/res_version.xml",
// fetches the update-control document from the HTTP server and keeps it, and answers the version
// and path questions of the update flow, of the other subsystems and of the scripts.
//
// The configuration chain: the server-address answer, then the packaged version file, then the
// update-control document; StartLoadServiceConf starts it and learns the outcome through one
// completion with an error code (0 for success, -22505 for the version file, -22530 for the
// update control). A failing server-address answer opens a dialog on the update screen instead
// (no network: "Reconnect"; service stopped: the server's title and text) and does not complete.
//
// Persisted settings (engine::PlayerPrefs): "ClientVersionKey", "ResVersionKey",
// "CdnVersionKey" (read here, written by the flow), "QN.UseMobile", "QN.FirstInstall", and after
// every update-control document that loaded "QN.UpdateCtrlRes", "QN.ActiveGatewayID",
// "QN.UpdateCtrl" and "QN.AppUpgradeAddr", followed by one save of the store.
//
// Main thread only. A plain object made by the first GetInstance() and kept for the process;
// callers borrow it. Answers of the requests arrive on the main thread (the account SDK's POST
// through update::Platform().post, the web accessor's GET).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/seam.h"
#include "update/update_documents.h"
#include "update/update_platform.h"

namespace app {
class LuaManager;
}  // namespace app

namespace update {

class ServiceManager {
 public:
  using ServiceDelegate = std::function<void(int errCode)>;
  using Action = std::function<void()>;

  // The body of a stop-service answer's message.
  struct MessageJson {
    std::string title;
    std::string content;
  };

  static constexpr std::string_view UpdateCtrlKeyRes = "QN.UpdateCtrlRes";
  static constexpr std::string_view ActiveGatewayIDKey = "QN.ActiveGatewayID";
  static constexpr std::string_view UpdateCtrlKey = "QN.UpdateCtrl";
  static constexpr std::string_view AppUpgradeAddrKey = "QN.AppUpgradeAddr";
  static constexpr std::string_view FirstInstall = "QN.FirstInstall";
  static constexpr std::string_view UseMobileNetwork = "QN.UseMobile";

  // Milliseconds the web requests of the chain may take.
  static constexpr int kRequestTimeoutMs = 3000;
  // Frames a request refused by the web accessor (its address still loading) is tried again.
  static constexpr int kMaxDeferrals = 30;

  // The object, made at the first call.
  static ServiceManager& GetInstance();

  // The application frame's Lua manager while it exists (the start-up composition fills it);
  // the stop-service answer calls "PlayerDataManager.StopService" through it.
  static inline engine::Seam<std::function<app::LuaManager*()>> getLuaManager{
      "ServiceManager.getLuaManager"};

  // The completion of the configuration chain; kept through failures, cleared after a success.
  ServiceDelegate m_OnServiceConfLoaded;
  // The update-control document of the last load attempt.
  std::optional<UpdateControl> m_UpdateControl;
  // The server and zone list; nothing fills it.
  std::optional<ServerZoneList> m_ServerZoneList;

  // Posts the first server-address request; its answer is kept for the process.
  void FirstLoadServerAddr();
  // Starts the configuration chain with `delgt` as its completion. The first server-address
  // answer is handled once both it and this call exist; later calls handle the same kept answer
  // again and send no new request.
  void StartLoadServiceConf(ServiceDelegate delgt);
  // Posts a server-address request; a successful answer stores the addresses and runs `action`.
  void LoadServerAddr(Action action);
  // Fetches and loads the update-control document (the chain's third step).
  void RequestUpdateControl();
  // The server list as message bytes; none, since no list is loaded.
  std::optional<std::string> GetServerListInfoBytes() const;

  // Class properties.
  static bool isUseMobile();
  static void set_isUseMobile(bool value);
  static bool isFirstInstall();
  static void set_isFirstInstall(bool value);
  static std::string_view ClientVersionKey() { return "ClientVersionKey"; }
  static std::string_view ResVersionKey() { return "ResVersionKey"; }
  static std::string_view CdnVersionKey() { return "CdnVersionKey"; }
  // The packaged version record: a default (1, 0, 0) until "conf/res_version.xml" has loaded.
  static const ResVersion& PackResVersion() { return mResVersion; }
  static int AppVersion() { return mResVersion.AppVersionInt(); }
  static int LocalAppVersion();
  static int LocalResVersion();
  static std::string UpdateControlUrl();
  static bool StartUpdate() { return true; }
  static bool HasInstallState() { return true; }
  static bool HasUpdateAppState() { return true; }

  // Instance properties over the update-control document (see the members' comments in
  // service_manager.cpp for the answers without a document).
  UpdateControl::EControlCode AppForceUpgrade() const;
  int ResVersionInt32() const;
  std::string ResVersionString() const;
  bool IsUpgradeZip() const;
  int ZipUpgradeVersion() const;
  int GetCdnDataVersion() const;
  int UpdateControlVersion() const;
  int ActiveGatewayID() const;
  // Kept until the next RequestUpdateControl.
  const std::string& DataPath();
  std::string ZipDataFoldPath() const;
  std::string ZipDataPath() const;
  std::string ReadmeFilePath() const;
  std::string CdnDataPath() const;
  std::string AppUpgradeAddr();

  // "0.0.0.0" below 10000000, else "{v/10000000}.{v%10000000/100000}.{v%100000/1000}.{v%1000}".
  static std::string VersionInt2String(int v);

  // Tests only: forgets the object and the packaged version record.
  static void ResetForTesting();

 private:
  ServiceManager() = default;

  void YLPassportResultCallback(const PostResult& result, const Action& action);
  void PostServerAddr(std::function<void(const PostResult&)> handler);
  void RetryLoadServerAddr();
  void LoadResVersion();
  void LoadResVersionConfig(const std::string& text);
  void OnUpdateJasonReponse(const std::string& text);
  void OnUpdateControlResponse(const std::string& text);
  bool LoadUpdateControl(const std::string& text);
  void LoadConfEnd(int code);
  void SendOrDefer(const std::function<bool()>& send, void (ServiceManager::*again)(),
                   int failCode);
  void Complete(int code);

  static inline ResVersion mResVersion;

  std::string mSrvDataPath;
  int m_deferrals = 0;
  std::optional<PostResult> ylDataResult;
  Action ylDataResult_action;
};

}  // namespace update
