#include "update/cdn_file_list.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "ui/http_down_load.h"

namespace update {

const std::string& CdnFilelistDownLoad::localCdnPath() {
  if (mLocalCdnPath.empty()) {
    mLocalCdnPath = engine::Application::persistentDataPath() + "/AssetBundle/cdn/";
  }
  return mLocalCdnPath;
}

engine::Routine CdnFilelistDownLoad::DownLoadFileList(int cdnVersion, std::string cdnDataPath) {
  engine::Debug::LogWarning("DownLoadFileList");
  const int stored = engine::PlayerPrefs::GetInt(CdnVersionKey, 0);
  if (cdnVersion == -1 || cdnVersion == stored) co_return;

  const std::string folder = localCdnPath();
  const std::string target = folder + std::string(kFileName);
  std::error_code ec;
  std::filesystem::remove(target, ec);
  std::filesystem::create_directories(folder, ec);
  engine::Debug::LogWarning("saveFile :" + target);

  engine::PlayerPrefs::SetString(m_CdnUrlKey, cdnDataPath);
  const std::string url = cdnDataPath + "/" + std::string(kFileName);
  engine::Debug::LogWarning("url :" + url);

  auto downloader = std::make_unique<ui::HttpDownLoad>();
  downloader->DownLoad(url, target);
  ui::HttpDownLoad* watched = downloader.get();
  co_await engine::WaitWhile{[watched] { return !watched->isDone() && !watched->error(); }};

  if (downloader->error()) {
    engine::Debug::LogWarning("True");
    co_return;
  }
  if (!std::filesystem::exists(target, ec)) {
    // Nothing arrived: keep the old version so that the next start asks again.
    engine::Debug::LogWarning("cdnfilelist check error!!!!!");
    co_return;
  }
  engine::PlayerPrefs::SetInt(CdnVersionKey, cdnVersion);
}

}  // namespace update
