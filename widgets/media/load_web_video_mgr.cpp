#include "widgets/media/load_web_video_mgr.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "foundation/md5_helper.h"

namespace widgets {
namespace {

namespace fs = std::filesystem;

// A video file that can be used: present, a regular file and not empty.
bool UsableFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

}  // namespace

std::string LoadWebVideoMgr::GetLocalPath() {
  std::string path = engine::Application::persistentDataPath();
  std::error_code ec;
  fs::create_directories(path, ec);
  return path;
}

std::string LoadWebVideoMgr::EncryptString(std::string_view text) {
  const foundation::MD5Helper::Digest digest = foundation::MD5Helper::CreateMD5(text);
  return foundation::MD5Helper::FormatMD5(digest);
}

std::string LoadWebVideoMgr::VideoFileOf(const std::string& url) {
  return GetLocalPath() + "/" + EncryptString(url) + ".mp4";
}

bool LoadWebVideoMgr::Save2LocalPath(const std::string& url, std::string_view bytes) {
  const std::string file = VideoFileOf(url);
  const std::string part = file + ".part";
  std::error_code ec;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(part, ec);
      engine::Debug::LogError("LoadWebVideoMgr: writing " + file + " failed");
      return false;
    }
  }
  fs::rename(part, file, ec);
  if (ec) {
    fs::remove(part, ec);
    engine::Debug::LogError("LoadWebVideoMgr: writing " + file + " failed: " + ec.message());
    return false;
  }
  return true;
}

void LoadWebVideoMgr::LoadVideo(const std::string& url, LoadEnd callback) {
  if (UsableFile(VideoFileOf(url))) {
    if (callback) callback(EncryptString(url));
    return;
  }
  auto [it, isNew] = loadFuncs.try_emplace(url);
  it->second.push_back(std::move(callback));
  if (isNew) StartCoroutine(DownloadFile(url));
}

void LoadWebVideoMgr::S_LoadVideo(const std::string& url, LoadEnd callback) {
  if (LoadWebVideoMgr* mgr = IsReleased() ? nullptr : Instance())
    mgr->LoadVideo(url, std::move(callback));
}

void LoadWebVideoMgr::LoadedVideoHandler(const std::string& url, const std::string& key) {
  auto it = loadFuncs.find(url);
  if (it == loadFuncs.end()) return;
  std::vector<LoadEnd> waiting = std::move(it->second);
  loadFuncs.erase(it);
  for (const LoadEnd& callback : waiting)
    if (callback) callback(key);
}

engine::Routine LoadWebVideoMgr::DownloadFile(std::string url) {
  auto req = engine::WebRequest::Get(url);
  co_await *req->SendWebRequest();
  if (req->result() != engine::WebRequest::Result::Success) {
    engine::Debug::LogWarning("LoadWebVideoMgr: download of " + url + " failed: " + req->error());
    LoadedVideoHandler(url, "");
    co_return;
  }
  Save2LocalPath(url, req->data());
  LoadedVideoHandler(url, EncryptString(url));
}

}  // namespace widgets
