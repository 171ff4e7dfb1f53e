#include "update/update_res.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/game_log_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "app/util.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/web_request.h"
#include "foundation/crc32.h"
#include "foundation/utils.h"
#include "net/http_accessor_manager.h"
#include "phone/seven_zip.h"
#include "update/file_job.h"
#include "update/package_digest.h"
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

void SendLoginProcess(const std::string& action, const std::string& detail = {}) {
  if (Platform().setLoginProcessBI) Platform().setLoginProcessBI(action, detail);
}

// The current time as a file time: 100-nanosecond intervals since 1601-01-01 UTC.
std::string FileTimeNow() {
  constexpr std::int64_t kEpochDifference = 116444736000000000;  // 1601 -> 1970
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t ticks =
      std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
  return std::to_string(ticks + kEpochDifference);
}

// A float in its shortest text form ("0.5", "1").
std::string FloatText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// What the archive on disk was downloaded for.
nlohmann::json PackageIdentity(const std::string& url, const std::optional<ReadMeFile>& readme,
                               const std::optional<std::string>& digest) {
  nlohmann::json id = {{"url", url}};
  if (readme) {
    id["zipSize"] = readme->zipSize;
    id["crc"] = readme->crc;
  }
  if (digest) id["sha256"] = *digest;
  return id;
}

// Whether the archive at `path` has the readme's size and CRC-32; the CRC-32 comes from `digest`
// when it saw exactly this file, else the file is read. Any thread.
bool MatchesReadme(const std::string& path, const std::optional<ReadMeFile>& readme,
                   const ArchiveDigest* digest) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec) || !readme) return false;
  const std::uintmax_t length = fs::file_size(path, ec);
  if (ec) return false;
  // The length is compared through its low 32 bits taken as a signed number: an archive of
  // 2 GiB or more never passes.
  const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(length));
  if (low < 0 || static_cast<std::uint32_t>(low) != readme->zipSize || length != readme->zipSize) {
    return false;
  }
  // The download just done folded every byte of this file into its digest.
  if (digest != nullptr && digest->length() == length) return digest->crc() == readme->crc;
  std::uint32_t crc = 0;
  try {
    crc = app::Util::ComputeCRC32(path);
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(e.what());
    return false;
  }
  return crc == readme->crc;
}

}  // namespace

// Opened once by whichever comes first: the download's end (complete or not), or the component
// going away. The chained unpack waits for it on its worker.
struct UpdateRes::DownloadGate {
  std::mutex mutex;
  std::condition_variable opened;
  std::optional<bool> complete;

  void Open(bool value) {
    {
      std::lock_guard lock(mutex);
      if (!complete) complete = value;
    }
    opened.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return complete.has_value(); });
    return *complete;
  }
};

UpdateRes::~UpdateRes() {
  // A chained unpack still waiting for the download leaves before the job is waited for.
  if (m_DownloadGate) m_DownloadGate->Open(false);
}

const std::string& UpdateRes::CachePath() {
  if (m_CachePath.empty()) m_CachePath = app::ResourcesPath::localPath() + "/temp/";
  return m_CachePath;
}

std::string UpdateRes::ArchivePath() {
  return CachePath() + app::ResourcesSetting::BundleFolder() + ".7z";
}

void UpdateRes::Complete(bool complete, int errorCode) {
  // The completion may replace this component's state (a next package): take it first.
  VOIDDeglate done = mUpdateCheck;
  if (done) done(complete, errorCode);
}

// ---- step 1: the readme ----

void UpdateRes::BeginUpdateZipRes(VOIDDeglate updateCheck) {
  mUpdateCheck = std::move(updateCheck);
  m_FromVersion = ServiceManager::LocalResVersion();
  const std::string url =
      ServiceManager::GetInstance().ReadmeFilePath() + "?timestamp=" + FileTimeNow();
  engine::Handle<UpdateRes> self(this);
  net::HttpAccessorManager::instance()->StartRequestGet(
      url,
      [self](const std::string& response) {
        if (UpdateRes* alive = self.get()) alive->LoadReadmeFileRes(response);
      },
      3000, false, nullptr);
}

// ---- step 2: the readme's answer ----

void UpdateRes::LoadReadmeFileRes(const std::string& response) {
  mReadmeFile.reset();
  if (response.empty() || response.find("[error]") != std::string::npos) {
    app::GameLogManager::LogWarning(kModule, "load readme file is null!!!!!");
  }
  engine::Result<ReadMeFile> readme = XmlConfigManager::GetXmlByStringText<ReadMeFile>(response);
  if (readme.ok()) {
    mReadmeFile = std::move(readme).value();
    app::GameLogManager::Log(kModule, "load readme file success!!!!!");
  } else {
    app::GameLogManager::LogWarning(kModule, "load readme file is error!!!!!");
  }
  DownLoadZipRes();
}

// ---- step 3: the carrier-data question ----

void UpdateRes::DownLoadZipRes() {
  const bool ask = mReadmeFile && mReadmeFile->zipSize > QuietDownloadSize &&
                   !ServiceManager::isUseMobile() &&
                   engine::Application::internetReachability() ==
                       engine::NetworkReachability::ReachableViaCarrierDataNetwork;
  if (ask) {
    engine::Handle<UpdateRes> self(this);
    UpdateAction goOn = [self] {
      if (UpdateRes* alive = self.get()) alive->ContinuDownLoadZipRes();
    };
    ReportScreen(UpdateControlState::CC_NotNetwork,
                 {static_cast<int>(E_TitleType::E_Notice),
                  CCommonErrCode::ERR_VERSION_MOBILE_NETWORK, goOn, UpdateAction(QuitApplication)});
    return;
  }
  StartCoroutine(LoadZipResFromServer());
}

void UpdateRes::ContinuDownLoadZipRes() {
  ServiceManager::set_isUseMobile(true);
  StartCoroutine(LoadZipResFromServer());
}

void UpdateRes::LoadZipResBegin() { StartCoroutine(LoadZipResFromServer()); }

// ---- step 4: the download ----

void UpdateRes::PrepareArchive(const std::string& archive, const std::string& url) {
  const std::string identityPath = archive + ".json";
  const nlohmann::json wanted =
      PackageIdentity(url, mReadmeFile, TrustedPackageDigest(m_FromVersion));
  std::error_code ec;
  if (fs::exists(archive, ec)) {
    std::ifstream in(identityPath);
    const nlohmann::json stored = nlohmann::json::parse(in, nullptr, false);
    // Without a readme the package cannot be told apart: start it again.
    if (!mReadmeFile || stored != wanted) {
      engine::Debug::LogWarning("the archive on disk belongs to another package: " + archive);
      fs::remove(archive, ec);
    }
  }
  std::ofstream(identityPath, std::ios::trunc) << wanted.dump();
}

void UpdateRes::DeleteArchive(const std::string& archive) {
  std::error_code ec;
  fs::remove(archive, ec);
  fs::remove(archive + ".json", ec);
}

void UpdateRes::ReportDownloadFailed() {
  engine::Handle<UpdateRes> self(this);
  UpdateAction again = [self] {
    if (UpdateRes* alive = self.get()) alive->DownLoadZipRes();
  };
  if (engine::Application::internetReachability() != engine::NetworkReachability::NotReachable) {
    ReportScreen(
        UpdateControlState::CC_NotNetwork,
        {static_cast<int>(E_TitleType::E_Error), CCommonErrCode::ERR_VERSION_DOWNLOAD_FILE_FILED,
         again, UpdateAction(QuitApplication)});
  } else {
    ReportScreen(UpdateControlState::CC_NotNetwork, {static_cast<int>(E_TitleType::E_NoConnect),
                                                     CCommonErrCode::ERR_VERSION_NO_NEWWORK, again,
                                                     std::monostate{}, std::string("Reconnect")});
  }
}

engine::Routine UpdateRes::LoadZipResFromServer() {
  // What the package before left (its archive's record, its staging folder) is gone before this
  // one names its archive.
  while (!cleanupDone()) co_await engine::NextFrame{};
  m_Cleanup.reset();
  std::error_code ec;
  fs::create_directories(CachePath(), ec);
  const std::string archive = ArchivePath();
  const std::string url = ServiceManager::GetInstance().ZipDataPath();
  PrepareArchive(archive, url);
  if (!mDownLoader) mDownLoader = std::make_unique<ui::HttpDownLoad>();
  // The archive's digests are folded in as it arrives, so the check reads no file.
  m_DigestedArchive.clear();
  m_ArchiveDigest =
      std::make_shared<ArchiveDigest>(TrustedPackageDigest(m_FromVersion).has_value());
  mDownLoader->set_digest(m_ArchiveDigest);
  // The download's end opens the gate on its worker: the unpack's worker, waiting there, checks
  // and unpacks the archive at once, without waiting for a frame to notice the download's end.
  m_DownloadGate = std::make_shared<DownloadGate>();
  mDownLoader->set_then([gate = m_DownloadGate](bool complete) { gate->Open(complete); });
  mDownLoader->Init();
  mDownLoader->DownLoad(url, archive);
  if (mDownLoader->error()) m_DownloadGate->Open(false);  // no transfer started
  KillPoint("download");
  const bool chained = StartUnpack(archive, url);
  for (;;) {
    if (mDownLoader->error()) {
      m_DownloadGate->Open(false);
      if (m_Unpack) {
        m_Unpack.reset();
        StagedInstall::Discard();
      }
      ReportDownloadFailed();
      co_return;
    }
    if (mDownLoader->isDone()) break;
    const float progress = mDownLoader->downloadProgress();
    std::string text;
    if (mReadmeFile && mReadmeFile->zipSize != 0) {
      const auto done = static_cast<std::uint32_t>(progress * mReadmeFile->zipSize);
      text = FloatText(progress) + ":1:" + foundation::Utils::Size2String(done) + ":" +
             foundation::Utils::Size2String(mReadmeFile->zipSize);
    } else {
      text = FloatText(progress) + ":1";
    }
    ReportScreen(UpdateControlState::CC_DownloadFile, {text});
    co_await engine::NextFrame{};
  }
  m_DigestedArchive = archive;
  bool passed = false;
  if (chained) {
    // The worker's check is a comparison of digests folded already: it is over at once.
    while (!m_Unpack->unpacking() && m_Unpack->result() == 0) co_await engine::NextFrame{};
    passed = m_Unpack->unpacking();
  } else {
    KillPoint("check");
    passed =
        CheckFile(archive) && TrustArchive(archive, url, m_FromVersion, m_ArchiveDigest->sha256());
  }
  if (!passed) {
    engine::Debug::LogWarning("file check error!!!!!");
    if (m_Unpack) {
      m_Unpack.reset();
      StagedInstall::Discard();
    }
    DeleteArchive(archive);
    Complete(false, CCommonErrCode::ERR_VERSION_CHECK_LOCAL_FILE_ERROR);
    co_return;
  }
  const nlohmann::json version = {
      {"game_version", std::to_string(ServiceManager::GetInstance().ZipUpgradeVersion())}};
  SendLoginProcess("hotfix_download", version.dump());
  StartCoroutine(UnzipData(archive));
}

// ---- step 5: the check against the readme ----

bool UpdateRes::CheckFile(const std::string& path) {
  const bool digested = m_ArchiveDigest && path == m_DigestedArchive;
  return MatchesReadme(path, mReadmeFile, digested ? m_ArchiveDigest.get() : nullptr);
}

// ---- step 6: the unpack ----

bool UpdateRes::StartUnpack(const std::string& path, const std::string& url) {
  m_FileCount = 0;
  m_UnpackFiles = std::make_shared<std::atomic<int>>(0);
  m_SwitchedOnWorker = std::make_shared<std::optional<engine::Status>>();
  // Before the extraction the worker waits for the download, checks the archive against the
  // readme and the trusted digest, and counts its files. After it, the worker drops the archive
  // (no road needs it any more: an unpacked package is installed, a failed one is fetched
  // afresh) and checks the staged files; when they pass, it writes the staged file list, the
  // journal and switches the files in, so the frames never wait for a second worker. The
  // switch's answer is published with the unpack's result.
  UnpackJob::Before before = [path, url, gate = m_DownloadGate, readme = mReadmeFile,
                              digest = m_ArchiveDigest, files = m_UnpackFiles,
                              trusted = TrustedPackageDigest(m_FromVersion)]() -> engine::Status {
    if (!gate->Wait()) return engine::Failure(StagedInstallCode::kMissingFile, "no archive");
    KillPoint("check");
    if (!MatchesReadme(path, readme, digest.get()) ||
        !TrustArchiveFor(path, url, trusted, digest->sha256())) {
      return engine::Failure(StagedInstallCode::kBadFile, "the archive fails its check");
    }
    phone::SevenZip::GetFileInfo(path);
    files->store(phone::SevenZip::TotalFiles(), std::memory_order_relaxed);
    KillPoint("unpack");
    return engine::Status::Ok();
  };
  UnpackJob::Then check =
      [path, switched = m_SwitchedOnWorker, folders = StagedFolders::Current(),
       versions = StagedVersions{.ResVersion = ServiceManager::GetInstance().ZipUpgradeVersion()},
       list = UpdateController::instance()->ServerDataListInfo()](int lzres) -> engine::Status {
    std::error_code ec;
    fs::remove(path, ec);
    if (lzres != 1) return engine::Status::Ok();
    if (!list) return engine::Failure(StagedInstallCode::kMissingFile, "no file list");
    if (engine::Status checked = StagedInstall::VerifyStagedIn(*list, folders); !checked) {
      return checked;
    }
    if (engine::Status saved = list->SaveToFile(folders.staging + "filelist.txt"); !saved) {
      *switched = engine::Failure(StagedInstallCode::kFolderError, saved.message());
      return engine::Status::Ok();
    }
    KillPoint("filelist");
    *switched = StagedInstall::CommitAndSwitch(versions, folders);
    return engine::Status::Ok();
  };
  m_Unpack = std::make_unique<UnpackJob>();
  if (!StagedInstall::Prepare().ok() ||
      !m_Unpack->Start(path, StagedInstall::StagingFolder(), std::move(check), std::move(before))) {
    m_Unpack.reset();
    StagedInstall::Discard();
    return false;
  }
  return true;
}

// ---- step 6: the unpack ----

engine::Routine UpdateRes::UnzipData(std::string path) {
  if (!m_Unpack || !m_Unpack->unpacking()) {
    app::GameLogManager::LogWarning(kModule, "file(" + path + ") unzip error :no worker");
    m_Unpack.reset();
    DeleteArchive(path);
    StagedInstall::Discard();
    Complete(false, CCommonErrCode::ERR_VERSION_UNZIP_FILE_FILED);
    co_return;
  }
  m_FileCount = m_UnpackFiles->load(std::memory_order_relaxed);
  ShowScreenMessage({CCommonMsgCode::MSG_UnzipFile});
  auto text = [this] {
    return " " + std::to_string(m_Unpack->progress()) + ":" + std::to_string(m_FileCount);
  };
  while (m_Unpack->result() == 0) {
    ReportScreen(UpdateControlState::CC_UnzipFile, {text()});
    co_await engine::NextFrame{};
  }
  ReportScreen(UpdateControlState::CC_UnzipFile, {text()});
  const int lzres = m_Unpack->result();
  m_StagedCheck = m_Unpack->check();
  m_Switched = *m_SwitchedOnWorker;
  app::GameLogManager::LogWarning(
      kModule, "unzip time = " + std::to_string(m_Unpack->seconds()) + "s!!!!!!");
  m_Unpack.reset();
  if (lzres != 1) {
    app::GameLogManager::LogWarning(kModule, "!!!lzres != 1:" + std::to_string(lzres));
    engine::Debug::LogWarning("unpack of " + path + " failed: " + std::to_string(lzres));
    // Nothing of the package reaches the bundle folder, and the next try downloads it afresh.
    DeleteArchive(path);
    StagedInstall::Discard();
    Complete(false, CCommonErrCode::ERR_VERSION_UNZIP_FILE_FILED);
    co_return;
  }
  ReportScreen(UpdateControlState::CC_UnzipFile, {std::string("1:1")});
  StartCoroutine(UnzipSuccess(path));
}

// ---- step 7: the switch ----

engine::Routine UpdateRes::UnzipSuccess(std::string path) {
  UpdateController* controller = UpdateController::instance();
  const std::optional<DataListInfo>& list = controller->ServerDataListInfo();
  const StagedVersions versions{.ResVersion = ServiceManager::GetInstance().ZipUpgradeVersion()};
  // The unpack's worker wrote the staged file list and the journal and switched the staged files
  // in when the check passed (m_Switched holds its answer).
  const bool staged = list.has_value() && m_StagedCheck.ok() && m_Switched.has_value();
  const engine::Status switched = staged ? *m_Switched : engine::Status::Ok();
  m_Switched.reset();
  // Only a failed switch comes after the commit.
  if (!staged || (!switched && engine::CodeOf<StagedInstallCode>(switched) !=
                                   StagedInstallCode::kSwitchFailed)) {
    if (!switched) app::GameLogManager::LogError(kModule, switched.message());
    engine::Debug::LogWarning("the unpacked package could not be staged: " + path);
    DeleteArchive(path);
    StagedInstall::Discard();
    Complete(false, CCommonErrCode::ERR_VERSION_UNZIP_FILE_FILED);
    co_return;
  }
  // Committed: from here the new version is the installed one, also after a kill (the next
  // start finishes the switch).
  if (!switched) {
    DeleteArchive(path);
    Complete(false, CCommonErrCode::ERR_VERSION_UNZIP_FILE_FILED);
    co_return;
  }
  StagedInstall::RecordVersions(versions);
  // What is left of the staging folder and the archive's record go on a worker once the recorded
  // versions are in the settings file (the journal goes last); the run goes on meanwhile, and the
  // next package and the run's end wait for them.
  m_Cleanup = StagedInstall::RemoveStagedOnceSaved([path] { DeleteArchive(path); });
  SendLoginProcess("hotfix_unzip");
  Complete(true, 0);
  co_return;
}

bool UpdateRes::SaveFileList(const DataListInfo& list, const std::string& folder) {
  const std::string target =
      (folder.empty() ? app::ResourcesPath::localBundlePath() : folder) + "filelist.txt";
  const engine::Status saved = list.SaveToFile(target);
  if (!saved.ok()) {
    app::GameLogManager::LogError(kModule, saved.message());
    return false;
  }
  return true;
}

// ---- the per-file path ----

void UpdateRes::BeginUpdateRes(DataListInfo& local, const DataListInfo& server,
                               VOIDDeglate onUpdateEnd) {
  OnUpdateEnd = std::move(onUpdateEnd);
  m_RestartLoad = false;
  m_LocalList = &local;
  m_DownData.clear();
  m_RemoveData.clear();
  m_DownFiledData.clear();
  mDownLoadingDataInfoArray = {};
  m_NextDownload = 0;
  m_TotalDownLoadCount = 0;
  m_CurDownloadCount = 0;
  m_DownLoadedIndex = 0;
  m_TotalDownLoadSize = 0;
  m_CurDownloadSize = 0;
  // Paths that would leave the bundle folder are left out here (with a warning).
  DataListInfo::GetDiff(&m_DownData, &m_RemoveData, &local, &server);
  TryContinueDownLoad();
}

void UpdateRes::TryContinueDownLoad() {
  m_TotalDownLoadSize = DataListInfo::GetListSize(&m_DownData);
  if (engine::Application::internetReachability() ==
          engine::NetworkReachability::ReachableViaCarrierDataNetwork &&
      m_TotalDownLoadSize > QuietDownloadSize) {
    engine::Handle<UpdateRes> self(this);
    UpdateAction goOn = [self] {
      if (UpdateRes* alive = self.get()) alive->ContinueDownLoad();
    };
    ReportScreen(UpdateControlState::CC_ResSizeMore,
                 {static_cast<int>(E_TitleType::E_Warning), CCommonErrCode::ERR_VERSION_DATESIZE,
                  goOn, UpdateAction(QuitApplication)});
    return;
  }
  ContinueDownLoad();
}

std::string UpdateRes::ProgressText(std::uint64_t last) const {
  return std::to_string(m_CurDownloadCount) + ":" + std::to_string(m_TotalDownLoadCount) + ":" +
         std::to_string(m_CurDownloadSize) + ":" + std::to_string(m_TotalDownLoadSize) + ":" +
         std::to_string(last);
}

void UpdateRes::ContinueDownLoad() {
  if (m_DownData.empty()) {
    DownloadResEnd();
    return;
  }
  if (!m_RestartLoad) m_TotalDownLoadCount = static_cast<int>(m_DownData.size());
  ReportScreen(UpdateControlState::CC_DownloadFile, {ProgressText(0)});
  DoUpdateSelf();
}

std::string UpdateRes::TempFilePath(int slot) {
  return CachePath() + "tmp" + std::to_string(slot) + ".txt";
}

void UpdateRes::DoUpdateSelf() {
  if (m_LocalList == nullptr) return;
  if (m_DownLoadedIndex >= kSaveListEvery) {
    m_DownLoadedIndex = 0;
    SaveFileList(*m_LocalList);
  }
  std::error_code ec;
  fs::create_directories(CachePath(), ec);
  for (int slot = 0; slot < mMaxDownLoadingCount; ++slot) {
    // A busy slot's file is written only when its answer arrives, so none is in use here.
    if (!mDownLoadingDataInfoArray[slot]) fs::remove(TempFilePath(slot), ec);
  }
  const std::string& root = ServiceManager::GetInstance().DataPath();
  const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
  engine::Handle<UpdateRes> self(this);
  while (m_NextDownload < m_DownData.size()) {
    int slot = 0;
    while (slot < mMaxDownLoadingCount && mDownLoadingDataInfoArray[slot]) ++slot;
    if (slot == mMaxDownLoadingCount) break;  // all busy: the next answer fills the slot
    const DataInfo info = m_DownData[m_NextDownload++];
    mDownLoadingDataInfoArray[slot] = info;
    auto request = engine::WebRequest::Get(base + info.DataPath);
    request->set_timeout(3);
    engine::WebRequest::Send(std::move(request), [self, slot](engine::WebRequest& answer) {
      UpdateRes* alive = self.get();
      if (alive == nullptr) return;
      const std::optional<DataInfo>& busy = alive->mDownLoadingDataInfoArray[slot];
      if (!busy) {
        engine::Debug::LogError("DoUpdateSelf Error");
        return;
      }
      const bool fetched = answer.result() == engine::WebRequest::Result::Success;
      if (!fetched) engine::Debug::LogWarning(busy->DataPath + ": " + answer.error());
      const bool placed = fetched && alive->PlaceDownloadedFile(slot, *busy, answer.data());
      alive->FileDownLoaded(slot, placed);
    });
  }
  const bool busy = std::any_of(mDownLoadingDataInfoArray.begin(), mDownLoadingDataInfoArray.end(),
                                [](const std::optional<DataInfo>& s) { return s.has_value(); });
  if (m_NextDownload >= m_DownData.size() && !busy) {
    SaveFileList(*m_LocalList);
    DownloadResEnd();
  }
}

bool UpdateRes::PlaceDownloadedFile(int slot, const DataInfo& info, const std::string& bytes) {
  if (!DataListInfo::IsSafeDataPath(info.DataPath)) {
    engine::Debug::LogWarning("a file outside the bundle folder is refused: " + info.DataPath);
    return false;
  }
  foundation::CRC32 crc;
  crc.update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (crc.getValue() != info.CRC) {
    engine::Debug::LogWarning(info.DataPath + ": CRC-32 " + std::to_string(crc.getValue()) +
                              " instead of " + std::to_string(info.CRC));
    return false;
  }
  const std::string temp = TempFilePath(slot);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      engine::Debug::LogWarning("cannot write " + temp);
      return false;
    }
  }
  const fs::path target = DataListInfo::LocalFilePath(info.DataPath);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  fs::remove(target, ec);
  fs::rename(temp, target, ec);
  if (ec) {
    engine::Debug::LogWarning("cannot move " + temp + " to " + target.string() + ": " +
                              ec.message());
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

void UpdateRes::FileDownLoaded(int slot, bool complete) {
  if (slot < 0 || slot >= mMaxDownLoadingCount) {
    engine::Debug::LogError("FileDownLoaded Error2 param = " + std::to_string(slot));
    return;
  }
  if (!mDownLoadingDataInfoArray[slot]) {
    engine::Debug::LogError("FileDownLoaded Error3 param = " + std::to_string(slot));
    return;
  }
  const DataInfo info = *std::exchange(mDownLoadingDataInfoArray[slot], std::nullopt);
  if (complete) {
    ++m_CurDownloadCount;
    ++m_DownLoadedIndex;
    m_CurDownloadSize += info.Size;
    if (m_LocalList != nullptr) {
      m_LocalList->AddDataInfo(info.DataPath, info.CRC, 0).StreamFile = false;
    }
  } else {
    m_DownFiledData.push_back(info);
  }
  ReportScreen(UpdateControlState::CC_UnzipFile, {ProgressText(info.Size)});
  DoUpdateSelf();
}

void UpdateRes::DownloadResEnd() {
  if (!m_DownFiledData.empty()) {
    if (m_RestartLoad) {
      EndUpdate(false, CCommonErrCode::ERR_VERSION_DOWNLOAD_FILE_FILED);
      return;
    }
    m_RestartLoad = true;
    m_DownData = std::exchange(m_DownFiledData, {});
    m_NextDownload = 0;
    ContinueDownLoad();
    return;
  }
  EndUpdate(true, 0);
}

void UpdateRes::EndUpdate(bool complete, int errorCode) {
  VOIDDeglate done = OnUpdateEnd;
  if (done) done(complete, errorCode);
}

void UpdateRes::OnDestroy() {
  if (mDownLoader) mDownLoader->set_isStop(true);
  if (m_DownloadGate) m_DownloadGate->Open(false);
  mUpdateCheck = nullptr;
  m_DownData.clear();
  m_RemoveData.clear();
  m_DownFiledData.clear();
  OnUpdateEnd = nullptr;
  m_LocalList = nullptr;
}

}  // namespace update
