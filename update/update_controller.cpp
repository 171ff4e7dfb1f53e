#include "update/update_controller.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "app/game_log_manager.h"
#include "app/resources_path.h"
#include "assets/encypt_bundle_stream.h"
#include "engine/application.h"
#include "engine/asset_bundle.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/package_format.h"
#include "engine/player_prefs.h"
#include "engine/text_asset.h"
#include "engine/web_request.h"
#include "update/cdn_file_list.h"
#include "update/install_data.h"
#include "update/service_manager.h"
#include "update/staged_install.h"
#include "update/update_platform.h"
#include "update/update_res.h"
#include "update/update_ui_control.h"

namespace update {
namespace fs = std::filesystem;

namespace {

constexpr int kModule = 3;  // the game log's module of the update flow

UpdateController::ConfigChain& ConfigChainOverride() {
  static UpdateController::ConfigChain chain;
  return chain;
}

engine::Handle<UpdateController>& Stored() {
  static engine::Handle<UpdateController> stored;
  return stored;
}

void Tap(std::string operation, UpdateControlState state, const UpdateArgs& args) {
  if (screenTap && *screenTap) screenTap(ScreenReport{std::move(operation), state, args});
}

void QuitApplication() { engine::Application::Quit(); }

void SendLoginProcess(const std::string& action, const std::string& detail = {}) {
  if (Platform().setLoginProcessBI) Platform().setLoginProcessBI(action, detail);
}

std::string InstalledFileListPath() {
  return app::ResourcesPath::localBundlePath() + "filelist.txt";
}

}  // namespace

void ReportScreen(UpdateControlState state, UpdateArgs args) {
  Tap("UpdateCtrlState", state, args);
  if (UpdateUIControl* screen = UpdateUIControl::Instance()) screen->UpdateCtrlState(state, args);
}

void ShowScreenMessage(UpdateArgs args) {
  Tap("ShowMessage", UpdateControlState::CC_None, args);
  if (UpdateUIControl* screen = UpdateUIControl::Instance()) screen->ShowMessage(args);
}

void ShowScreenSingleDialog(UpdateArgs args) {
  Tap("ShowSingleDialog", UpdateControlState::CC_None, args);
  if (UpdateUIControl* screen = UpdateUIControl::Instance()) screen->ShowSingleDialog(args);
}

void ShowScreenDoubleDialog(UpdateArgs args) {
  Tap("ShowDoubleDialog", UpdateControlState::CC_None, args);
  if (UpdateUIControl* screen = UpdateUIControl::Instance()) screen->ShowDoubleDialog(args);
}

// ---- the controller and its file lists ----

UpdateController* UpdateController::instance() {
  HOST_ASSERT_MAIN_THREAD("UpdateController::instance");
  if (UpdateController* alive = Stored().get()) return alive;
  engine::GameObject* go = engine::GameObject::Create("UpdateCon");
  Stored() = go->AddComponent<UpdateController>();
  return Stored().get();
}

void UpdateController::SetConfigChainForTesting(ConfigChain chain) {
  ConfigChainOverride() = std::move(chain);
}

DataListInfo& UpdateController::LocalDataListInfo() { return m_LocalDataListInfo; }

bool UpdateController::LoadLocalFileList() {
  const std::string path = InstalledFileListPath();
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    app::GameLogManager::LogWarning(kModule, "not find " + path);
    return false;
  }
  engine::Result<DataListInfo> list = DataListInfo::LoadFromFile(path);
  if (!list.ok()) {
    app::GameLogManager::LogError(kModule, list.status().message());
    return false;
  }
  m_LocalDataListInfo = std::move(list).value();
  return true;
}

bool UpdateController::LoadAppFileList(const std::string& /*path*/) {
  engine::Result<DataListInfo> list = DataListInfo::LoadFromFile(InstalledFileListPath());
  if (!list.ok()) {
    engine::Debug::LogWarning(list.status().message());
    return false;
  }
  m_LocalDataListInfo = std::move(list).value();
  return true;
}

UpdateRes* UpdateController::updateRes() const { return mUpdateRes.get(); }

InstallData* UpdateController::installData() const { return mInstallDataControl.get(); }

// ---- listeners ----

int UpdateController::AddCtrlDelegate(UpdateCtrlDelegate delegate) {
  if (!delegate) return 0;
  const int token = m_NextDelegateToken++;
  m_OnUpdateCtrl.emplace_back(token, std::move(delegate));
  return token;
}

void UpdateController::RemoveCtrlDelegate(int token) {
  std::erase_if(m_OnUpdateCtrl, [token](const auto& entry) { return entry.first == token; });
}

void UpdateController::UpdateCtrlState(int stateCode, int errCode, const UpdateArgs& otherInfo) {
  // A listener may add or remove listeners: call the ones registered now.
  const auto listeners = m_OnUpdateCtrl;
  for (const auto& [token, delegate] : listeners) delegate(stateCode, errCode, otherInfo);
}

void UpdateController::ReportEnd() {
  if (m_EndReported) {
    engine::Debug::LogWarning("UpdateController: the update run has already ended");
    return;
  }
  m_EndReported = true;
  UpdateCtrlState(static_cast<int>(UpdateControlState::CC_UpdateEnd),
                  CCommonErrCode::ERR_VERSION_UPDATEEND, {});
}

// ---- step 1: the start ----

void UpdateController::BeginUpdate() {
  HOST_ASSERT_MAIN_THREAD("UpdateController::BeginUpdate");
  m_EndReported = false;
  std::error_code ec;
  fs::create_directories(app::ResourcesPath::localBundlePath(), ec);
  if (ec) engine::Debug::Log("CreateDirectory : " + ec.message());
  // What an earlier run left half installed is finished or dropped before anything reads it (a
  // failure is logged there, and the run goes on over what is installed).
  (void)StagedInstall::Recover();
  ReportScreen(UpdateControlState::CC_LoadSrvList, {CCommonMsgCode::MSG_LoadingConfig});
  RetryLoadConfig();
}

void UpdateController::RetryLoadConfig() {
  engine::Handle<UpdateController> self(this);
  auto done = [self](int errCode) {
    if (UpdateController* alive = self.get()) alive->LoadUpdateConfEnd(errCode);
  };
  if (ConfigChainOverride()) {
    ConfigChainOverride()(done);
  } else {
    ServiceManager::GetInstance().StartLoadServiceConf(done);
  }
}

// ---- step 2: the configuration chain's end ----

void UpdateController::LoadUpdateConfEnd(int errCode) {
  if (errCode == 0) {
    SendLoginProcess("hotfix_xml");
    RetryLoadConfigTimes = 0;
    ReportScreen(UpdateControlState::CC_LoadConfEnd, {CCommonMsgCode::MSG_LoadConfSuccess});
    CheckInstall();
    return;
  }
  if (RetryLoadConfigTimes < RetryLoadConfigTimesLimited) {
    ++RetryLoadConfigTimes;
    RetryLoadConfig();
    return;
  }
  engine::Handle<UpdateController> self(this);
  UpdateAction retry = [self] {
    if (UpdateController* alive = self.get()) alive->RetryLoadConfig();
  };
  if (errCode == CCommonErrCode::ERR_VERSION_NO_NEWWORK) {
    ReportScreen(UpdateControlState::CC_NotNetwork,
                 {static_cast<int>(E_TitleType::E_NoConnect), errCode, retry, std::monostate{},
                  std::string("Reconnect")});
  } else {
    ReportScreen(UpdateControlState::CC_LoadConf, {static_cast<int>(E_TitleType::E_Error), errCode,
                                                   retry, UpdateAction(QuitApplication)});
  }
}

// ---- step 3: the first-install decision ----

void UpdateController::CheckInstall() {
  ReportScreen(UpdateControlState::CC_CheckRes, {CCommonMsgCode::MSG_CheckResource});
  const int localVersion = engine::PlayerPrefs::GetInt(ServiceManager::ClientVersionKey(), 0);
  const int appVersion = ServiceManager::AppVersion();
  app::GameLogManager::Log(kModule, "local version = " + std::to_string(localVersion) +
                                        " AppVersion = " + std::to_string(appVersion));
  std::error_code ec;
  if (fs::exists(InstalledFileListPath(), ec) && localVersion >= appVersion) {
    CheckAppVersion();
    return;
  }
  ReportScreen(UpdateControlState::CC_Install, {CCommonMsgCode::MSG_ResourceAllocated});
  StartInstall();
}

void UpdateController::StartInstall() {
  if (!mInstallDataControl) mInstallDataControl = gameObject()->AddComponent<InstallData>();
  engine::Handle<UpdateController> self(this);
  mInstallDataControl->OnInstallComplete = [self] {
    if (UpdateController* alive = self.get()) alive->CheckAppVersion();
  };
  mInstallDataControl->StartCoroutine(mInstallDataControl->Install(true));
}

// ---- step 4: the application upgrade decision ----

void UpdateController::CheckAppVersion() {
  ReportScreen(UpdateControlState::CC_CheckRes, {CCommonMsgCode::MSG_CheckAppVersion});
  engine::Handle<UpdateController> self(this);
  UpdateAction upgrade = [self] {
    if (UpdateController* alive = self.get()) alive->UpdateApp();
  };
  switch (ServiceManager::GetInstance().AppForceUpgrade()) {
    case UpdateControl::EControlCode::CC_AppCanUpgrade: {
      app::GameLogManager::Log(kModule,
                               " Prompt that the version number is too low, please update the "
                               "application, recommend updating;");
      UpdateAction goOn = [self] {
        if (UpdateController* alive = self.get()) alive->CheckResVersion();
      };
      ReportScreen(UpdateControlState::CC_CanUpgrade,
                   {static_cast<int>(E_TitleType::E_Update),
                    CCommonErrCode::ERR_VERSION_CAN_UPGRADE, upgrade, goOn});
      return;
    }
    case UpdateControl::EControlCode::CC_AppForceUpgrade:
      app::GameLogManager::Log(kModule,
                               "Prompt that the version number is too low, please update the "
                               "application, force update; ");
      ReportScreen(UpdateControlState::CC_ForceUpgrade,
                   {static_cast<int>(E_TitleType::E_Update),
                    CCommonErrCode::ERR_VERSION_FORCE_UPGRADE, upgrade});
      return;
    default:
      CheckResVersion();
      return;
  }
}

void UpdateController::UpdateApp() {
  const std::string address = ServiceManager::GetInstance().AppUpgradeAddr();
  engine::Debug::Log("open " + address);
  if (Platform().openURL) Platform().openURL(address);
}

// ---- step 5: the resource version check ----

void UpdateController::CheckResVersion() {
  ReportScreen(UpdateControlState::CC_CheckRes, {CCommonMsgCode::MSG_CheckResVersion});
  app::GameLogManager::Log(kModule, "Start CheckResVersion");
  if (ServiceManager::LocalResVersion() < ServiceManager::GetInstance().ResVersionInt32()) {
    SwitchUpdateRes();
    return;
  }
  if (UpdateRes* res = mUpdateRes.get()) res->mUpdateCheck = nullptr;
  ServiceManager::set_isUseMobile(false);
  StartCoroutine(CheckResComplete());
}

// ---- step 6: is there a step from the installed version ----

void UpdateController::SwitchUpdateRes() {
  ReportScreen(UpdateControlState::CC_CheckRes, {CCommonMsgCode::MSG_UpatingResource});
  ServiceManager& service = ServiceManager::GetInstance();
  // A step must lead to a newer version; the document's lookup refuses one that does not, and
  // the versions a run has installed only grow, so the loop through the steps always ends.
  if (service.IsUpgradeZip() && service.ZipUpgradeVersion() > ServiceManager::LocalResVersion()) {
    StartZipUpdateRes();
    return;
  }
  app::GameLogManager::LogWarning(
      kModule, "config error, dont update to " + std::to_string(service.ResVersionInt32()));
  UpdateResEnd(false, CCommonErrCode::ERR_VERSION_DOWNLOAD_FILE_FILED);
}

// ---- steps 7 to 9: one package ----

// Tells the listeners a package update starts (5, -22524), with the upgrade and the resource check
// as the actions they may take.
void UpdateController::ReportPackageUpdateStart() {
  engine::Handle<UpdateController> self(this);
  UpdateAction upgrade = [self] {
    if (UpdateController* alive = self.get()) alive->UpdateApp();
  };
  UpdateAction check = [self] {
    if (UpdateController* alive = self.get()) alive->CheckResVersion();
  };
  UpdateCtrlState(static_cast<int>(UpdateControlState::CC_UpdateRes),
                  CCommonErrCode::ERR_VERSION_UPDATERES, {upgrade, check});
}

void UpdateController::StartZipUpdateRes() {
  ReportPackageUpdateStart();
  LoadZipFileListFromServer();
}

void UpdateController::LoadZipFileListFromServer() {
  engine::Handle<UpdateController> self(this);
  auto success = [self] {
    if (UpdateController* alive = self.get()) alive->UpdateZipResBegin();
  };
  auto error = [self] {
    if (UpdateController* alive = self.get()) alive->LoadZipFileListFromServer();
  };
  StartCoroutine(LoadFileListFromServer(
      ServiceManager::GetInstance().ZipDataFoldPath() + "/filelist.bundle", success, error));
}

engine::Routine UpdateController::LoadFileListFromServer(std::string path,
                                                         std::function<void()> onSuccess,
                                                         std::function<void()> onError) {
  std::unique_ptr<engine::WebRequest> request = engine::WebRequest::Get(path);
  request->set_timeout(3);
  co_await *request->SendWebRequest();
  if (!request->error().empty()) {
    app::GameLogManager::LogWarning(kModule, "filelist.ab error!----" + request->error());
    request.reset();
    UpdateAction retry = std::move(onError);
    if (engine::Application::internetReachability() != engine::NetworkReachability::NotReachable) {
      ReportScreen(
          UpdateControlState::CC_NotNetwork,
          {static_cast<int>(E_TitleType::E_Error), CCommonErrCode::ERR_VERSION_DOWNLOAD_FILE_FILED,
           retry, UpdateAction(QuitApplication)});
    } else {
      ReportScreen(
          UpdateControlState::CC_NotNetwork,
          {static_cast<int>(E_TitleType::E_NoConnect), CCommonErrCode::ERR_VERSION_NO_NEWWORK,
           retry, std::monostate{}, std::string("Reconnect")});
    }
    co_return;
  }
  const std::string& body = request->data();
  std::vector<std::uint8_t> bytes(body.begin(), body.end());
  // Package files are stored scrambled (their first byte combined with the client's key) or
  // plain; either opens.
  if (!bytes.empty() && bytes[0] != static_cast<std::uint8_t>(engine::package::kMagic[0])) {
    engine::package::Scramble(bytes, assets::EncyptBundleStream::KEY);
  }
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(std::move(bytes));
  if (bundle == nullptr) {
    request.reset();
    app::GameLogManager::LogWarning(kModule, "filelist.ab GetContent error!!!!");
    UpdateResEnd(false, CCommonErrCode::ERR_VERSION_DOWNLOAD_SRVFILELIST);
    co_return;
  }
  engine::TextAsset* text = bundle->LoadAsset<engine::TextAsset>("FileList");
  if (text == nullptr) {
    bundle->Unload(true);
    request.reset();
    app::GameLogManager::Log(kModule, "LoadFileListFromServer config == null UpdateFailed");
    UpdateResEnd(false, CCommonErrCode::ERR_VERSION_LOAD_SRVFILELIST);
    co_return;
  }
  m_ServerDataListInfo.reset();
  engine::Result<DataListInfo> list = DataListInfo::FromJson(text->text());
  bundle->Unload(true);
  request.reset();
  if (!list.ok()) {
    app::GameLogManager::Log(kModule, "mServerDataListInfo ===== null" + list.status().message());
    UpdateResEnd(false, CCommonErrCode::ERR_VERSION_LOAD_SRVFILELIST);
    co_return;
  }
  m_ServerDataListInfo = std::move(list).value();
  onSuccess();
}

void UpdateController::UpdateZipResBegin() {
  if (!mUpdateRes) mUpdateRes = gameObject()->AddComponent<UpdateRes>();
  engine::Handle<UpdateController> self(this);
  mUpdateRes->BeginUpdateZipRes([self](bool complete, int errorCode) {
    if (UpdateController* alive = self.get()) alive->ZipUpgradeSuccess(complete, errorCode);
  });
}

// ---- step 10: a package's end ----

void UpdateController::ZipUpgradeSuccess(bool complete, int errorCode) {
  if (complete) {
    CheckResVersion();
    return;
  }
  // The run failed: the screen shows the failure's code (no text claims a completed update).
  ReportScreen(UpdateControlState::CC_UpdateEnd, {errorCode});
  app::GameLogManager::Log(kModule, "ZipUpdateResEnd False " + std::to_string(errorCode));
  ReportEnd();
}

// ---- step 11: the completeness check, the CDN list and the end ----

engine::Routine UpdateController::CheckResComplete() {
  ReportScreen(UpdateControlState::CC_CheckRes, {CCommonErrCode::ERR_VERSION_CHECKRES});
  LoadLocalFileList();
  resComplete = false;
  co_await CheckAllRes(m_LocalDataListInfo);
  // A file still missing after its looks is logged by the check; the game starts with what is
  // installed, and the next start checks again.
  SendLoginProcess("hotfix_check");
  co_await CdnFilelistDownLoad::DownLoadFileList(ServiceManager::GetInstance().GetCdnDataVersion(),
                                                 ServiceManager::GetInstance().CdnDataPath());
  if (ServiceManager::isFirstInstall()) ServiceManager::set_isFirstInstall(true);
  // The last package's staging folder and journal are gone before the run ends.
  while (mUpdateRes && !mUpdateRes->cleanupDone()) co_await engine::NextFrame{};
  ReportEnd();
}

engine::Routine UpdateController::CheckAllRes(std::optional<DataListInfo> localListInfo) {
  if (!localListInfo) {
    engine::Debug::Log("CheckAllRes localListInfo == null!!!");
    co_return;
  }
  const std::string folder = app::ResourcesPath::localBundlePath();
  bool allThere = true;
  for (const DataInfo& entry : localListInfo->FileList) {
    if (entry.DataPath.empty() || entry.StreamFile) continue;
    if (DataListInfo::FindLocalFile(entry.DataPath)) continue;
    engine::Debug::Log(folder + entry.DataPath + "----no file!!!!");
    bool found = false;
    for (int look = 0; look < kMissingFileLooks && !found; ++look) {
      co_await engine::WaitForSeconds{0.1};
      found = DataListInfo::FindLocalFile(entry.DataPath);
    }
    if (!found) {
      engine::Debug::LogWarning(folder + entry.DataPath + " is still missing, the check goes on");
      allThere = false;
    }
  }
  resComplete = allThere;
}

void UpdateController::UpdateResEnd(bool complete, int errorCode) {
  // Only a completed update says so on the screen; a failed one shows its code.
  ReportScreen(UpdateControlState::CC_UpdateEnd,
               {complete ? CCommonMsgCode::MSG_ResUpdateSuccess : errorCode});
  app::GameLogManager::Log(kModule, std::string("UpdateResEnd ") + (complete ? "True " : "False ") +
                                        std::to_string(errorCode));
  if (complete) {
    engine::PlayerPrefs::SetInt(ServiceManager::ResVersionKey(),
                                ServiceManager::GetInstance().ResVersionInt32());
    engine::PlayerPrefs::Save();
  }
  ReportEnd();
}

// ---- present, not started by the flow ----

void UpdateController::CopyInstall() {
  std::error_code ec;
  fs::create_directories(app::ResourcesPath::localBundlePath(), ec);
  ReportScreen(UpdateControlState::CC_Install, {CCommonMsgCode::MSG_ResourceAllocated});
  StartInstall();
}

void UpdateController::StartUpdateRes() {
  ReportPackageUpdateStart();
  LoadLocalFileList();
  LoadZipFileListFromServer();
}

void UpdateController::UpdateResBeginUpdate() {
  if (!m_ServerDataListInfo) {
    // Nothing to compare with: the installed version must not be recorded as updated.
    UpdateResEnd(false, CCommonErrCode::ERR_VERSION_LOAD_SRVFILELIST);
    return;
  }
  if (!mUpdateRes) mUpdateRes = gameObject()->AddComponent<UpdateRes>();
  engine::Handle<UpdateController> self(this);
  mUpdateRes->BeginUpdateRes(m_LocalDataListInfo, *m_ServerDataListInfo,
                             [self](bool complete, int errorCode) {
                               if (UpdateController* alive = self.get()) {
                                 alive->UpdateResEnd(complete, errorCode);
                               }
                             });
}

// ---- the end ----

void UpdateController::Free() {
  if (UpdateController* alive = Stored().get()) engine::Object::Destroy(alive->gameObject());
}

void UpdateController::OnDestroy() {
  m_ServerDataListInfo.reset();
  mUpdateRes = nullptr;
  mInstallDataControl = nullptr;
  m_OnUpdateCtrl.clear();
  if (Stored().get() == this) Stored() = nullptr;
}

}  // namespace update
