// UpdateController: the update flow of the start-up, from the configuration chain to the end
// report. It waits for the server configuration (with its retries and dialog), decides whether
// the packaged resources must first be copied out of the application package (InstallData),
// checks whether the application must be upgraded, and while the server offers a newer resource
// version fetches that version's file list and lets UpdateRes download, check and unpack the
// version's package; then it checks that the installed files are there, fetches the CDN file list
// and reports the end. Every step is shown on the update screen (UpdateUIControl); the listeners
// hear two moments: (5, -22524, [UpdateApp, CheckResVersion]) when a package update starts and
// (9, -22528, []) exactly once per run, whichever way it ends.
//
// Installed versions change only through StagedInstall (update/staged_install.h), so a process
// killed at any moment of an update starts next time on a version that runs whole; BeginUpdate
// first finishes or drops what an earlier run left staged.
//
// Main thread only. The controller is a component on its own scene object "UpdateCon", made by
// the first instance() (and again after Free); the engine owns it, callers borrow it. Its
// UpdateRes and InstallData live on the same object and go with it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/seam.h"
#include "update/data_list_info.h"
#include "update/update_codes.h"

namespace update {

class InstallData;
class UpdateRes;

// One report to the update screen as the flow made it: the operation of UpdateUIControl that was
// called ("UpdateCtrlState", "ShowMessage", "ShowSingleDialog" or "ShowDoubleDialog"), the state
// (CC_None for the direct calls) and the arguments.
struct ScreenReport {
  std::string operation;
  UpdateControlState state = UpdateControlState::CC_None;
  UpdateArgs args;
};

// Sends a report to the update screen (and to the screen tap, when one is installed).
void ReportScreen(UpdateControlState state, UpdateArgs args);
void ShowScreenMessage(UpdateArgs args);
void ShowScreenSingleDialog(UpdateArgs args);
void ShowScreenDoubleDialog(UpdateArgs args);
// Sees every screen report of the flow before the screen does; filled by the host program (its
// timeline).
inline engine::Seam<std::function<void(const ScreenReport&)>> screenTap{"update.screenTap"};

class UpdateController : public engine::MonoBehaviour {
 public:
  // (stateCode, errCode, otherInfo).
  using UpdateCtrlDelegate =
      std::function<void(int stateCode, int errCode, const UpdateArgs& otherInfo)>;
  // The configuration chain: ServiceManager::StartLoadServiceConf unless replaced.
  using ConfigChain = std::function<void(std::function<void(int errCode)> done)>;

  static constexpr int RetryLoadConfigTimesLimited = 5;
  // Looks at a missing installed file during the completeness check, 0.1 seconds apart.
  static constexpr int kMissingFileLooks = 50;

  // The single controller, made as a new scene object "UpdateCon" when there is none.
  static UpdateController* instance();
  // Tests replace the configuration chain (an empty function restores the service manager's).
  static void SetConfigChainForTesting(ConfigChain chain);

  // The file lists: the installed one (an empty list until one was read) and the list of the
  // package being installed (none outside a package update).
  DataListInfo& LocalDataListInfo();
  void set_LocalDataListInfo(DataListInfo list) { m_LocalDataListInfo = std::move(list); }
  const std::optional<DataListInfo>& ServerDataListInfo() const { return m_ServerDataListInfo; }
  // Reads "filelist.txt" of the bundle folder into the installed list; false (the list in memory
  // unchanged) when it is missing or unreadable.
  bool LoadLocalFileList();
  // The same read for the first-install copy; the path is not used.
  bool LoadAppFileList(const std::string& path);

  // Listeners; AddCtrlDelegate answers a token for RemoveCtrlDelegate.
  int AddCtrlDelegate(UpdateCtrlDelegate delegate);
  void RemoveCtrlDelegate(int token);
  // Passes a report to the listeners.
  void UpdateCtrlState(int stateCode, int errCode, const UpdateArgs& otherInfo);

  // The steps of the flow, in their order.
  void BeginUpdate();
  void LoadUpdateConfEnd(int errCode);
  void RetryLoadConfig();
  void CheckInstall();
  void CheckAppVersion();
  void UpdateApp();
  void CheckResVersion();
  void SwitchUpdateRes();
  void StartZipUpdateRes();
  void LoadZipFileListFromServer();
  void UpdateZipResBegin();
  void ZipUpgradeSuccess(bool complete, int errorCode);
  engine::Routine CheckResComplete();
  engine::Routine CheckAllRes(std::optional<DataListInfo> localListInfo);
  void UpdateResEnd(bool complete, int errorCode);

  // Present for scripts and tools; the flow does not call them. CopyInstall creates the bundle
  // folder and starts the first-install copy as CheckInstall does; StartUpdateRes reports the
  // package-update start, reads the installed list and fetches the package folder's list as
  // LoadZipFileListFromServer does; UpdateResBeginUpdate downloads the files of the package's list
  // one by one into the installed list (UpdateRes::BeginUpdateRes) and ends with UpdateResEnd,
  // at once with (false, -22508) when no package list was read.
  void CopyInstall();
  void StartUpdateRes();
  void UpdateResBeginUpdate();
  // Tests and tools: the package list the per-file update compares with.
  void set_ServerDataListInfo(std::optional<DataListInfo> list) {
    m_ServerDataListInfo = std::move(list);
  }

  // Destroys the controller's scene object (with its UpdateRes and InstallData); nothing when
  // there is no controller.
  static void Free();

  int RetryLoadConfigTimes = 0;
  bool resComplete = false;
  // Read by tests and the start-up: whether the end report was sent in this run.
  bool endReported() const { return m_EndReported; }
  UpdateRes* updateRes() const;
  InstallData* installData() const;

  void OnDestroy() override;

 private:
  engine::Routine LoadFileListFromServer(std::string path, std::function<void()> onSuccess,
                                         std::function<void()> onError);
  // Starts InstallData with CheckAppVersion as its completion.
  void StartInstall();
  // The end report to the listeners, once per run.
  void ReportEnd();
  // The listeners' report that a package update starts.
  void ReportPackageUpdateStart();

  std::vector<std::pair<int, UpdateCtrlDelegate>> m_OnUpdateCtrl;
  int m_NextDelegateToken = 1;
  engine::Handle<UpdateRes> mUpdateRes;
  engine::Handle<InstallData> mInstallDataControl;
  DataListInfo m_LocalDataListInfo;
  std::optional<DataListInfo> m_ServerDataListInfo;
  bool m_EndReported = false;
  // Versions installed in this run, so that a document whose steps lead back is caught.
  std::vector<int> m_InstalledSteps;
};

}  // namespace update
