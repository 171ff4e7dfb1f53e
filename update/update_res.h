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
// Main thread only, except the two workers (the downloader's and the unpack's), which never call
// into this component; their flags are read once per frame. The component lives on the
// controller's scene object; the engine owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/routine.h"
#include "ui/http_down_load.h"
#include "update/data_list_info.h"
#include "update/unpack_job.h"
#include "update/update_documents.h"

namespace update {

class UpdateRes : public engine::MonoBehaviour {
 public:
  // (complete, errorCode).
  using VOIDDeglate = std::function<void(bool complete, int errorCode)>;

  // The largest archive downloaded over carrier data without asking (100 MiB).
  static constexpr std::uint32_t QuietDownloadSize = 0x6400000;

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
  // Download with progress, check, hand-over to the unpack.
  engine::Routine LoadZipResFromServer();
  // The file exists, there is a readme, its size and CRC-32 match the readme.
  bool CheckFile(const std::string& path);
  // Unpack with progress into the staging folder, then UnzipSuccess.
  engine::Routine UnzipData(std::string path);
  // Switches the unpacked version in and reports (true, 0).
  void UnzipSuccess(const std::string& path);
  // Writes the list as "filelist.txt" of `folder` (the bundle folder unless told).
  static bool SaveFileList(const DataListInfo& list, const std::string& folder = {});

  // The download folder "<localPath>/temp/" and the archive in it.
  const std::string& CachePath();
  std::string ArchivePath();

  void OnDestroy() override;

 private:
  void Complete(bool complete, int errorCode);
  // Drops a part of an archive that belongs to another package, and names the one to come.
  void PrepareArchive(const std::string& archive, const std::string& url);
  void DeleteArchive(const std::string& archive);
  void ReportDownloadFailed();

  std::string m_CachePath;
  std::unique_ptr<UnpackJob> m_Unpack;
  int m_FileCount = 0;
  // The installed version the package starts from (its step's key in the document).
  int m_FromVersion = 0;
};

}  // namespace update
