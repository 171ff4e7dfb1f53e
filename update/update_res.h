// UpdateRes: installs one resource update package for the update state machine. It fetches the
// package's readme (archive size and CRC-32), asks before a large download over carrier data,
// downloads the 7z archive with a resumable download on a worker thread while it shows the
// progress, checks the archive against the readme and against the digest the update-control
// document vouches for (update/package_digest.h), unpacks it on a second worker thread into the
// staging folder while it shows the progress, and switches the staged version in
// (update/staged_install.h): the package's file list becomes the installed list and its version
// the installed version in one step that survives a process killed at any moment. It reports to
// the state machine through its completion: (true, 0), (false, -22514) when the unpack fails,
// (false, -22515) when the archive fails its check.
//
// Files: the archive "<localPath>/temp/<BundleFolder>.7z" while and after it is downloaded, with
// "<archive>.json" beside it naming the package it belongs to (address, size, CRC-32, digest): a
// part left by an earlier run is resumed only for the same package, else the package starts
// again. The archive is deleted after the check fails, after the unpack fails and after the
// install.
//
// The per-file path (BeginUpdateRes; the state machine does not start it) downloads the files the
// installed list lacks or holds with another CRC-32, eight at a time, each into its slot's
// temporary file "<localPath>/temp/tmp<slot>.txt"; a file whose CRC-32 matches its entry is moved
// into the bundle folder and recorded in the installed list, any other counts as failed. Failed
// files get one second pass; the completion is (true, 0) or (false, -22512).
//
// Main thread only, except the two workers (the downloader's and the unpack's), which never call
// into this component; their flags are read once per frame. The unpack's worker starts with the
// download and waits for its end (the downloader's worker hands the file on), then checks the
// archive and unpacks it, so no frame stands between the download, the check and the unpack.
// The component lives on the controller's scene object; the engine owns it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/result.h"
#include "engine/routine.h"
#include "ui/http_down_load.h"
#include "update/data_list_info.h"
#include "update/file_job.h"
#include "update/package_digest.h"
#include "update/unpack_job.h"
#include "update/update_documents.h"

namespace update {

class UpdateRes : public engine::MonoBehaviour {
 public:
  // (complete, errorCode).
  using VOIDDeglate = std::function<void(bool complete, int errorCode)>;

  // The largest archive downloaded over carrier data without asking (100 MiB).
  static constexpr std::uint32_t QuietDownloadSize = 0x6400000;

  ~UpdateRes() override;

  VOIDDeglate mUpdateCheck;
  std::optional<ReadMeFile> mReadmeFile;
  std::unique_ptr<ui::HttpDownLoad> mDownLoader;

  // Stores the completion and requests the readme.
  void BeginUpdateZipRes(VOIDDeglate updateCheck);
  // The readme's answer: keeps the readme (or none) and goes on with DownLoadZipRes.
  void LoadReadmeFileRes(const std::string& response);
  // The carrier-data question, then the download; also the retry buttons' action.
  void DownLoadZipRes();
  // The carrier-data dialog's continue action: the consent is kept and the download starts.
  void ContinuDownLoadZipRes();
  void LoadZipResBegin();
  // Download with progress, check (on the unpack's worker, which waits for the download), hand-over
  // to the unpack.
  engine::Routine LoadZipResFromServer();
  // The file exists, there is a readme, its size and CRC-32 match the readme.
  bool CheckFile(const std::string& path);
  // The unpack with progress into the staging folder (the worker then checks the staged files),
  // then UnzipSuccess.
  engine::Routine UnzipData(std::string path);
  // Switches the unpacked version in (the file work on a worker, waited for frame by frame) and
  // reports (true, 0).
  engine::Routine UnzipSuccess(std::string path);
  // Writes the list as "filelist.txt" of `folder` (the bundle folder unless told).
  static bool SaveFileList(const DataListInfo& list, const std::string& folder = {});

  // The download folder "<localPath>/temp/" and the archive in it.
  const std::string& CachePath();
  std::string ArchivePath();

  // ---- the per-file path ----
  static constexpr int mMaxDownLoadingCount = 8;
  // Installed files done between two saves of the installed list.
  static constexpr int kSaveListEvery = 50;

  VOIDDeglate OnUpdateEnd;
  std::vector<DataInfo> m_DownData;
  std::vector<DataInfo> m_RemoveData;
  std::vector<DataInfo> m_DownFiledData;
  // One slot per parallel download: the file it fetches, none while free.
  std::array<std::optional<DataInfo>, mMaxDownLoadingCount> mDownLoadingDataInfoArray;
  bool m_RestartLoad = false;
  int m_TotalDownLoadCount = 0;
  int m_CurDownloadCount = 0;
  int m_DownLoadedIndex = 0;
  std::uint64_t m_TotalDownLoadSize = 0;
  std::uint64_t m_CurDownloadSize = 0;

  // Stores the completion and computes what to download and to remove; `local` is the installed
  // list the run records its files in and must outlive the run.
  void BeginUpdateRes(DataListInfo& local, const DataListInfo& server, VOIDDeglate onUpdateEnd);
  // The carrier-data question for a total above QuietDownloadSize, then ContinueDownLoad.
  void TryContinueDownLoad();
  // Reports the start of a pass and fills the slots; DownloadResEnd when nothing is to do.
  void ContinueDownLoad();
  // Saves the list every 50 files, fills the free slots, ends the pass when all are done.
  void DoUpdateSelf();
  // A slot's file finished (complete) or failed.
  void FileDownLoaded(int slot, bool complete);
  // Ends the run, or starts the second pass for the failed files.
  void DownloadResEnd();
  // A slot's temporary file "<download folder>tmp<slot>.txt".
  std::string TempFilePath(int slot);

  void OnDestroy() override;

  // False while the removal of what a switched package left is under way.
  bool cleanupDone() const { return !m_Cleanup || m_Cleanup->done(); }
  // Tests only: the running unpack (null when none).
  const UnpackJob* UnpackJobForTesting() const { return m_Unpack.get(); }

 private:
  // Checks a fetched file against its entry and moves it into the bundle folder.
  bool PlaceDownloadedFile(int slot, const DataInfo& info, const std::string& bytes);
  std::string ProgressText(std::uint64_t last) const;
  void EndUpdate(bool complete, int errorCode);

  DataListInfo* m_LocalList = nullptr;
  std::size_t m_NextDownload = 0;

  void Complete(bool complete, int errorCode);
  // Drops a part of an archive that belongs to another package, and names the one to come.
  void PrepareArchive(const std::string& archive, const std::string& url);
  static void DeleteArchive(const std::string& archive);
  void ReportDownloadFailed();
  // Prepares the staging folder and starts the unpack's worker, which waits for the download of
  // `path` from `url`; false (nothing runs) when it cannot.
  bool StartUnpack(const std::string& path, const std::string& url);

  struct DownloadGate;
  std::shared_ptr<DownloadGate> m_DownloadGate;
  // Written by the unpack's worker: the archive's file count, and the answer of the switch.
  std::shared_ptr<std::atomic<int>> m_UnpackFiles;
  std::shared_ptr<std::optional<engine::Status>> m_SwitchedOnWorker;

  std::string m_CachePath;
  std::unique_ptr<UnpackJob> m_Unpack;
  // The worker's check of the staged files of the last unpack, and (when the check passed) its
  // commit and switch of them.
  engine::Status m_StagedCheck;
  std::optional<engine::Status> m_Switched;
  // The removal of what is left of a switched package; the next package waits for it.
  std::unique_ptr<FileJob> m_Cleanup;
  // Folded in by the downloader as the archive arrived; good for m_DigestedArchive once the
  // download is done.
  std::shared_ptr<ArchiveDigest> m_ArchiveDigest;
  std::string m_DigestedArchive;
  int m_FileCount = 0;
  // The installed version the package starts from (its step's key in the document).
  int m_FromVersion = 0;
};

}  // namespace update
