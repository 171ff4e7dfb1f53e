#include "ui/load_web_image_mgr.h"

#include <filesystem>
#include <system_error>

#include "engine/application.h"
#include "engine/asset_bundle.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/web_request.h"
#include "foundation/md5_helper.h"

namespace ui {
namespace {

constexpr double kExpireAdd = 1e8;

double Now() { return engine::Time::realtimeSinceStartup(); }

}  // namespace

bool LoadWebImageMgr::Texture2dCached::IsExpire() const { return expireTime < Now(); }

void LoadWebImageMgr::OnInit() { InitCachedCount(); }

void LoadWebImageMgr::InitCachedCount() {
  const int mb = engine::SystemInfo::systemMemorySize();
  maxCachedCount = mb <= 2048 ? 10 : mb <= 4096 ? 15 : 25;
}

std::string LoadWebImageMgr::CacheFolder() {
  return engine::Application::persistentDataPath() + "/pics";
}

std::string LoadWebImageMgr::CacheFileOf(const std::string& url) {
  auto digest = foundation::MD5Helper::CreateMD5(std::string_view(url));
  return CacheFolder() + "/" + foundation::MD5Helper::FormatMD5(digest) + ".png";
}

bool LoadWebImageMgr::ExistsFile(const std::string& url) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(CacheFileOf(url), ec);
}

bool LoadWebImageMgr::S_ExistsFile(const std::string& url) {
  LoadWebImageMgr* mgr = IsReleased() ? nullptr : Instance();
  return mgr && mgr->ExistsFile(url);
}

const LoadWebImageMgr::Texture2dCached* LoadWebImageMgr::CachedOf(const std::string& url) const {
  auto it = imageCachedDic.find(url);
  return it == imageCachedDic.end() ? nullptr : &it->second;
}

void LoadWebImageMgr::LoadImage(const std::string& url, LoadEnd loadEnd, const void* key) {
  if (auto it = imageCachedDic.find(url); it != imageCachedDic.end() && it->second.Tex2d) {
    ++it->second.referenceCount;
    it->second.expireTime = Now() + kExpireAdd;
    if (loadEnd) loadEnd(it->second.Tex2d.get());
    return;
  }
  auto [list, isNew] = loadFuncs.try_emplace(url);
  if (key) {
    for (const Waiting& w : list->second)
      if (w.key == key) return;
  }
  list->second.push_back({std::move(loadEnd), key});
  if (isNew) StartCoroutine(LoadRoutine(url));
}

engine::Routine LoadWebImageMgr::LoadRoutine(std::string url) {
  const std::string file = CacheFileOf(url);
  std::error_code ec;
  const bool fromFile = std::filesystem::is_regular_file(file, ec);
  auto tex = std::make_unique<engine::Texture2D>(0, 0, url);
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  if (fromFile) {
    ok = foundation::FileHelper::LoadByteFile(file, bytes) && tex->LoadImage(bytes);
    if (!ok) engine::Debug::LogWarning("load web image file failed." + file);
  } else {
    auto req = engine::WebRequest::Get(url);
    co_await *req->SendWebRequest();
    if (req->result() != engine::WebRequest::Result::Success) {
      engine::Debug::LogWarning(req->error());
    } else {
      const std::string& body = req->data();
      ok = tex->LoadImage(
          std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
      if (!ok) engine::Debug::LogWarning("web image is not a picture." + url);
    }
  }
  if (!ok) {
    // Forget who waited, so that the next request for the URL loads it again.
    loadFuncs.erase(url);
    co_return;
  }
  Texture2dCached& entry = imageCachedDic[url];
  entry = Texture2dCached{std::move(tex), 0, Now() + kExpireAdd};
  engine::Texture2D* shown = entry.Tex2d.get();
  std::vector<Waiting> waiting;
  if (auto it = loadFuncs.find(url); it != loadFuncs.end()) {
    waiting = std::move(it->second);
    loadFuncs.erase(it);
  }
  for (Waiting& w : waiting) {
    auto cached = imageCachedDic.find(url);
    if (cached == imageCachedDic.end() || cached->second.Tex2d.get() != shown) break;
    ++cached->second.referenceCount;
    if (w.callback) w.callback(shown);
  }
  if (!fromFile) {
    auto png = shown ? shown->EncodeToPNG() : std::vector<std::uint8_t>();
    std::filesystem::create_directories(CacheFolder(), ec);
    if (!foundation::FileHelper::SaveByteFile(file, png))
      engine::Debug::LogWarning("save web image failed." + file);
  }
}

void LoadWebImageMgr::ReleaseImage(const engine::Texture2D* tex) {
  if (!tex) return;
  for (auto& [url, entry] : imageCachedDic) {
    if (entry.Tex2d.get() != tex) continue;
    if (--entry.referenceCount <= 0) entry.Tex2d.reset();
  }
}

void LoadWebImageMgr::ReleaseAll() {
  for (auto& [url, entry] : imageCachedDic) entry.Tex2d.reset();
  engine::Resources::UnloadUnusedAssets();
}

void LoadWebImageMgr::RreLoadImageToDic(const std::string& url) {
  if (url.empty() || imageCachedDic.contains(url)) return;
  loadFuncs.try_emplace(url);
  StartCoroutine(LoadRoutine(url));
}

void LoadWebImageMgr::S_RreLoadImageToDic(const std::string& url) {
  if (LoadWebImageMgr* mgr = IsReleased() ? nullptr : Instance()) mgr->RreLoadImageToDic(url);
}

void LoadWebImageMgr::PreLoadImage(std::vector<std::string> urls) {
  StartCoroutine(PreLoadRoutine(std::move(urls)));
}

void LoadWebImageMgr::S_PreLoadImage(std::vector<std::string> urls) {
  if (LoadWebImageMgr* mgr = IsReleased() ? nullptr : Instance())
    mgr->PreLoadImage(std::move(urls));
}

engine::Routine LoadWebImageMgr::PreLoadRoutine(std::vector<std::string> urls) {
  for (const std::string& url : urls) {
    if (ExistsFile(url)) continue;
    auto req = engine::WebRequest::Get(url);
    co_await *req->SendWebRequest();
    if (req->result() != engine::WebRequest::Result::Success) {
      engine::Debug::LogWarning(req->error());
      continue;
    }
    const std::string& body = req->data();
    std::error_code ec;
    std::filesystem::create_directories(CacheFolder(), ec);
    if (!foundation::FileHelper::SaveByteFile(
            CacheFileOf(url),
            std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())))
      engine::Debug::LogWarning("save web image failed." + CacheFileOf(url));
  }
}

void LoadWebImageMgr::Sweep() {
  if (static_cast<int>(imageCachedDic.size()) <= maxCachedCount) return;
  removeCachedKeys.clear();
  for (auto& [url, entry] : imageCachedDic)
    if (entry.referenceCount <= 0) removeCachedKeys.push_back(url);
  for (const std::string& url : removeCachedKeys) imageCachedDic.erase(url);
  removeCachedKeys.clear();
}

void LoadWebImageMgr::LateUpdate() {
  if (++checkExpireAdd > CheckExpireTime) {
    checkExpireAdd = 0;
    Sweep();
  }
}

}  // namespace ui
