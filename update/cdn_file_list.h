// CdnFilelistDownLoad: fetches the CDN file list "filelist.json" into the local CDN folder once per
// CDN version, at the end of the update. The version and the CDN data folder come from the
// update-control document (the service manager's GetCdnDataVersion and CdnDataPath), which the
// caller passes in. The persisted "CdnVersionKey" holds the version whose list arrived last and
// "CdnUrlKey" the CDN data folder of the last attempt (read by the CDN download manager).
//
// A version is recorded only when its file is on disk: a download that reports success but
// leaves no file is logged ("cdnfilelist check error!!!!!") and tried again at the next start.
//
// Main thread only (a routine run by the engine's frame loop; the transfer itself runs on the
// downloader's worker thread, which each run owns and drops at its end).
#pragma once

#include <string>
#include <string_view>

#include "engine/routine.h"

namespace update {

class CdnFilelistDownLoad {
 public:
  static constexpr std::string_view m_CdnUrlKey = "CdnUrlKey";
  static constexpr std::string_view CdnVersionKey = "CdnVersionKey";
  static constexpr std::string_view kFileName = "filelist.json";

  // The persistent data folder followed by "/AssetBundle/cdn/", computed on first use.
  static const std::string& localCdnPath();

  // The routine: nothing when cdnVersion is -1 (no document or no step) or already recorded;
  // otherwise the list of "{cdnDataPath}/filelist.json" replaces the local one, and cdnVersion is
  // recorded once it has arrived. It ends in every case (no network, a failing server).
  static engine::Routine DownLoadFileList(int cdnVersion, std::string cdnDataPath);

  // Forgets the computed folder. For tests.
  static void ResetForTesting() { mLocalCdnPath.clear(); }

 private:
  static inline std::string mLocalCdnPath;
};

}  // namespace update
