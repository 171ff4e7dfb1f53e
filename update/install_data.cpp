#include "update/install_data.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "app/game_log_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "phone/seven_zip.h"
#include "update/data_list_info.h"
#include "update/file_job.h"
#include "update/service_manager.h"
#include "update/staged_install.h"
#include "update/update_controller.h"
#include "update/update_kill_point.h"
#include "update/update_platform.h"

namespace update {
namespace fs = std::filesystem;

namespace {

constexpr int kModule = 3;

void QuitApplication() { engine::Application::Quit(); }

StagedVersions PackagedVersions() {
  const ResVersion& packaged = ServiceManager::PackResVersion();
  return {.ResVersion = packaged.ResVersionInt(), .ClientVersion = packaged.AppVersionInt()};
}

}  // namespace

void InstallData::BeginInstall(bool isCopyFile) { StartCoroutine(Install(isCopyFile)); }

engine::Routine InstallData::Install(bool /*isCopyFile*/) {
  StartCoroutine(CopyAllFile(true));
  co_return;
}

int InstallData::GetFilesNum(const std::string& archivePath) {
  if (phone::SevenZip::GetFileInfo(archivePath) != 1) return 0;
  return phone::SevenZip::TotalFiles();
}

bool InstallData::IsEnoughSpace() {
  if (!Platform().freeDiskSize) return false;
  return Platform().freeDiskSize() >= kMinFreeSpace;
}

bool InstallData::IsEnoughSpace(std::int64_t size) {
  if (!Platform().freeDiskSize) return false;
  const std::int64_t free = Platform().freeDiskSize();
  return free > 0 && free >= size;
}

void InstallData::DirectoryCopy(const std::string& sourceDirName, const std::string& destDirName) {
  std::error_code ec;
  fs::create_directories(destDirName, ec);
  const fs::path source(sourceDirName);
  const fs::path target(destDirName);
  for (auto it = fs::recursive_directory_iterator(source, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(source);
    std::error_code kind;
    const fs::file_type type = it->symlink_status(kind).type();
    if (type == fs::file_type::directory) {
      fs::create_directories(target / relative, kind);
    } else if (type == fs::file_type::regular && Platform().copyAFile) {
      std::string from = it->path().string();
      std::replace(from.begin(), from.end(), '\\', '/');
      Platform().copyAFile(from, (target / relative).string());
    }
  }
}

void InstallData::Failed(const std::string& why, bool discardStaged) {
  engine::Debug::LogWarning("first-install copy failed: " + why);
  std::error_code ec;
  fs::remove(app::ResourcesPath::localBundlePathZip(), ec);
  // A committed version stays staged with its journal: the next try or start finishes it.
  if (discardStaged) StagedInstall::Discard();
  engine::Handle<InstallData> self(this);
  UpdateAction retry = [self] {
    if (InstallData* alive = self.get()) alive->StartCoroutine(alive->CopyAllFile(true));
  };
  ShowScreenDoubleDialog({static_cast<int>(E_TitleType::E_Error),
                          CCommonErrCode::ERR_VERSION_INSTALL, retry,
                          UpdateAction(QuitApplication)});
}

engine::Routine InstallData::CopyAllFile(bool /*copyFile*/) {
  ReportScreen(UpdateControlState::CC_CopyLocalRes, {CCommonMsgCode::MSG_StartCopyFile});
  if (!IsEnoughSpace()) {
    ShowScreenSingleDialog({static_cast<int>(E_TitleType::E_Error),
                            CCommonErrCode::ERR_VERSION_NO_ENOUPH, UpdateAction(QuitApplication)});
    co_return;
  }
  const std::string localCopy = app::ResourcesPath::localBundlePathZip();
  if (Platform().copyAFile) {
    Platform().copyAFile(app::ResourcesSetting::BundleFolder() + ".7z", localCopy);
  }
  std::error_code ec;
  fs::create_directories(app::ResourcesPath::localBundlePath(), ec);
  const int count = GetFilesNum(localCopy);
  if (count <= 0) {
    app::GameLogManager::LogError(kModule, "unzip count less!!!!");
    fs::remove(localCopy, ec);
    FullClientCopyEnd();
    co_return;
  }
  ShowScreenMessage({CCommonMsgCode::MSG_UnzipFile});
  ReportScreen(UpdateControlState::CC_UnzipFile, {"0:" + std::to_string(count)});
  co_await engine::NextFrame{};
  m_Unpack = std::make_unique<UnpackJob>();
  // After the extraction the worker drops the copy, checks the staged files against the list
  // the archive brings, and when they pass writes the journal and switches them in, so no frame
  // carries that file work. The switch's answer is published with the unpack's result.
  auto switched = std::make_shared<std::optional<engine::Status>>();
  UnpackJob::Then check = [localCopy, switched, folders = StagedFolders::Current(),
                           versions = PackagedVersions()](int lzres) -> engine::Status {
    if (lzres != 1) return engine::Status::Ok();
    std::error_code removed;
    fs::remove(localCopy, removed);
    engine::Result<DataListInfo> list =
        DataListInfo::LoadFromFile(folders.staging + "filelist.txt");
    if (!list.ok()) return list.status();
    if (engine::Status checked = StagedInstall::VerifyStagedIn(list.value(), folders); !checked) {
      return engine::Failure(engine::CodeOf<StagedInstallCode>(checked),
                             "the unpacked files do not match their list: " + checked.message());
    }
    KillPoint("filelist");
    *switched = StagedInstall::CommitAndSwitch(versions, folders);
    return engine::Status::Ok();
  };
  if (!StagedInstall::Prepare() ||
      !m_Unpack->Start(localCopy, StagedInstall::StagingFolder(), std::move(check))) {
    m_Unpack.reset();
    Failed("the unpack could not start");
    co_return;
  }
  KillPoint("unpack");
  co_await engine::NextFrame{};
  for (;;) {
    ReportScreen(UpdateControlState::CC_UnzipFile,
                 {" " + std::to_string(m_Unpack->progress()) + ":" + std::to_string(count)});
    if (m_Unpack->result() != 0) break;
    co_await engine::NextFrame{};
  }
  const int lzres = m_Unpack->result();
  const engine::Status checked = m_Unpack->check();
  m_Unpack.reset();
  if (lzres != 1) {
    Failed("the extractor answered " + std::to_string(lzres));
    co_return;
  }
  if (Platform().setLoginProcessBI) Platform().setLoginProcessBI("resource_copy", "");
  if (!checked || !switched->has_value()) {
    Failed(checked ? "the unpacked version was not switched in" : checked.message());
    co_return;
  }
  if (const engine::Status& done = **switched; !done) {
    // A journal that could not be written leaves nothing committed; a switch cut short keeps its
    // journal, and the next try or start finishes it.
    const bool committed =
        engine::CodeOf<StagedInstallCode>(done) == StagedInstallCode::kSwitchFailed;
    Failed(committed ? "the unpacked version could not be switched in"
                     : "the unpacked version could not be committed",
           !committed);
    co_return;
  }
  // Every file is in: the versions are recorded, and once they are in the settings file a worker
  // removes what is left of the staging folder and the journal.
  StagedInstall::RecordVersions(PackagedVersions());
  if (std::unique_ptr<FileJob> cleanup = StagedInstall::RemoveStagedOnceSaved()) {
    while (!cleanup->done()) co_await engine::NextFrame{};
  }
  if (UpdateController::instance()->LoadAppFileList(app::ResourcesPath::localBundlePath() +
                                                    "filelist.txt")) {
    FullClientCopyEnd();
  } else {
    Failed("the installed file list cannot be read", false);
  }
}

void InstallData::FullClientCopyEnd() {
  const StagedVersions versions = PackagedVersions();
  engine::PlayerPrefs::SetInt(ServiceManager::ClientVersionKey(), *versions.ClientVersion);
  engine::PlayerPrefs::SetInt(ServiceManager::ResVersionKey(), versions.ResVersion);
  engine::PlayerPrefs::Save();
  VOIDDeglate done = std::move(OnInstallComplete);
  OnInstallComplete = nullptr;
  if (done) done();
}

void InstallData::OnDestroy() { OnInstallComplete = nullptr; }

}  // namespace update
