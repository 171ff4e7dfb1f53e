#include "ui/cdn_down_load_manager.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "engine/application.h"
#include "engine/asset_bundle.h"
#include "engine/game_object.h"
#include "engine/json_parse.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/player_prefs.h"
#include "engine/texture.h"
#include "engine/web_request.h"

namespace ui {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The MD5 name comes from the downloaded file list: it must name a file in the local folder, not
// a path that leads elsewhere.
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The package's name without folder and extension: the asset it is loaded for.
std::string AssetNameOf(std::string_view dataPath) {
  std::filesystem::path p{std::string(dataPath)};
  return p.stem().string();
}

}  // namespace

// ---- CdnDataListInfo ----

CdnDataListInfo::CdnDataListInfo() { engine::Debug::Log("----new CdnDataListInfo"); }

CdnDataInfo& CdnDataListInfo::AddDataInfo(const std::string& path, const std::string& md5) {
  if (CdnDataInfo* found = GetDataInfo(path, FileList)) {
    found->MD5 = md5;
    return *found;
  }
  FileList.push_back(CdnDataInfo{path, md5});
  return FileList.back();
}

CdnDataInfo* CdnDataListInfo::GetDataInfo(std::string_view path,
                                          std::vector<CdnDataInfo>& dataList) {
  for (CdnDataInfo& info : dataList)
    if (info.DataPath.find(path) != std::string::npos) return &info;
  return nullptr;
}

bool CdnDataListInfo::ContainsPath(std::string_view path,
                                   const std::vector<CdnDataInfo>& dataList) {
  for (const CdnDataInfo& info : dataList)
    if (info.DataPath == path) return true;
  return false;
}

std::unique_ptr<CdnDataListInfo> CdnDataListInfo::FromJson(std::string_view text) {
  engine::Result<nlohmann::json> doc = engine::ParseJson(text, 8);
  if (!doc || !doc->is_object()) return nullptr;
  auto list = doc->find("FileList");
  if (list == doc->end() || !list->is_array()) return nullptr;
  auto info = std::make_unique<CdnDataListInfo>();
  for (const nlohmann::json& entry : *list) {
    if (!entry.is_object()) continue;
    auto path = entry.find("DataPath");
    auto md5 = entry.find("MD5");
    if (path == entry.end() || md5 == entry.end() || !path->is_string() || !md5->is_string())
      continue;
    info->FileList.push_back(CdnDataInfo{path->get<std::string>(), md5->get<std::string>()});
  }
  return info;
}

// ---- CdnDownLoadManager ----

const std::string& CdnDownLoadManager::LocalCdnPath() {
  if (mLocalCdnPath.empty())
    mLocalCdnPath = engine::Application::persistentDataPath() + "/AssetBundle/cdn/";
  return mLocalCdnPath;
}

CdnDataListInfo* CdnDownLoadManager::listInfo() {
  if (!dataListInfo) LoadFileList();
  return dataListInfo.get();
}

void CdnDownLoadManager::LoadFileList() {
  HOST_ASSERT_MAIN_THREAD("CdnDownLoadManager::LoadFileList");
  const std::filesystem::path file = LocalCdnPath() + std::string(kFileListName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileListBytes) {
    engine::Debug::LogError("CdnDownLoadManager: file list refused: " + file.string());
    return;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::unique_ptr<CdnDataListInfo> loaded = CdnDataListInfo::FromJson(text);
  if (!loaded) {
    engine::Debug::LogError("CdnDownLoadManager: unreadable file list: " + file.string());
    return;
  }
  dataListInfo = std::move(loaded);
}

const std::string& CdnDownLoadManager::CdnUrl() {
  if (cdnUrl.empty()) cdnUrl = engine::PlayerPrefs::GetString(m_CdnUrlKey);
  return cdnUrl;
}

std::string CdnDownLoadManager::GetMd5Name(std::string_view resPath) {
  CdnDataListInfo* list = listInfo();
  if (list == nullptr) return {};
  CdnDataInfo* info = CdnDataListInfo::GetDataInfo(resPath, list->FileList);
  return info ? info->MD5 : std::string();
}

bool CdnDownLoadManager::CheckFile(const std::string& filePath) {
  std::error_code ec;
  return std::filesystem::exists(LocalCdnPath() + filePath, ec);
}

void CdnDownLoadManager::LoadAssetEidtor(const std::string& resPath) {
  static_cast<void>(LocalCdnPath() + resPath);
}

void CdnDownLoadManager::CallAll(std::vector<DownLoadEnd>& waiting, bool ok) {
  // Taken out first: a callback may ask for the same package again.
  std::vector<DownLoadEnd> callbacks = std::move(waiting);
  waiting.clear();
  for (DownLoadEnd& callback : callbacks)
    if (callback) callback(ok);
}

engine::Routine CdnDownLoadManager::DownLoadAssetBundle(std::string md5Name, DownLoadEnd callback) {
  if (!IsPlainFileName(md5Name)) {
    engine::Debug::LogError("CdnDownLoadManager: refused package name \"" + md5Name + "\"");
    if (callback) callback(false);
    co_return;
  }
  const std::string savePath = LocalCdnPath() + md5Name;
  std::error_code ec;
  if (std::filesystem::exists(savePath, ec)) {
    if (callback) callback(true);
    co_return;
  }
  std::filesystem::create_directories(LocalCdnPath(), ec);
  const std::string& base = CdnUrl();
  const std::string url = base + (base.empty() || base.ends_with('/') ? "" : "/") + md5Name;
  downloadDic[url].push_back(std::move(callback));
  std::unique_ptr<engine::WebRequest> request = engine::WebRequest::Get(url);
  co_await *request->SendWebRequest();

  if (request->result() != engine::WebRequest::Result::Success) {
    engine::Debug::LogError(request->error());
    CallAll(downloadDic[url], false);
    co_return;
  }
  // Written beside the package and renamed into place, so an interrupted write never leaves a
  // partial package under the name that counts as downloaded.
  const std::string partPath = savePath + ".part";
  bool written = false;
  if (std::FILE* out = std::fopen(partPath.c_str(), "wb")) {
    const std::string& data = request->data();
    written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    written = (std::fclose(out) == 0) && written;
  }
  if (written) {
    std::filesystem::rename(partPath, savePath, ec);
    written = !ec;
  }
  if (!written) {
    std::filesystem::remove(partPath, ec);
    engine::Debug::LogError("CdnDownLoadManager: cannot write " + savePath);
    CallAll(downloadDic[url], false);
    co_return;
  }
  CallAll(downloadDic[url], true);
}

void CdnDownLoadManager::DownloadAsset(const std::string& resPath, DownLoadEnd downLoadEnd) {
  HOST_ASSERT_MAIN_THREAD("CdnDownLoadManager::DownloadAsset");
  CdnDataListInfo* list = listInfo();
  CdnDataInfo* info = list ? CdnDataListInfo::GetDataInfo(resPath, list->FileList) : nullptr;
  if (info == nullptr) {
    if (downLoadEnd) downLoadEnd(false);
    return;
  }
  StartCoroutine(DownLoadAssetBundle(info->MD5, std::move(downLoadEnd)));
}

void CdnDownLoadManager::LoadAsset(const std::string& resPath, const engine::AssetType& type,
                                   AssetCallback callback) {
  HOST_ASSERT_MAIN_THREAD("CdnDownLoadManager::LoadAsset");
  const std::string path = Lower(resPath);
  CdnDataListInfo* list = listInfo();
  if (list == nullptr) {
    engine::Debug::LogError("listInfo is null " + path);
    if (callback) callback(nullptr);
    return;
  }
  CdnDataInfo* info = CdnDataListInfo::GetDataInfo(path, list->FileList);
  if (info == nullptr) {
    if (callback) callback(nullptr);
    return;
  }
  StartCoroutine(
      LoadAssetRoutine(info->MD5, AssetNameOf(info->DataPath), &type, std::move(callback)));
}

engine::Routine CdnDownLoadManager::LoadAssetRoutine(std::string md5Name, std::string assetName,
                                                     const engine::AssetType* type,
                                                     AssetCallback callback) {
  if (!CheckFile(md5Name)) {
    bool ok = false;
    co_await DownLoadAssetBundle(md5Name, [&ok](bool result) { ok = result; });
    if (!ok) {
      if (callback) callback(nullptr);
      co_return;
    }
  }
  co_await LoadLocal(std::move(md5Name), std::move(assetName), type, std::move(callback));
}

engine::Routine CdnDownLoadManager::LoadLocal(std::string md5Name, std::string assetName,
                                              const engine::AssetType* type,
                                              AssetCallback callback) {
  const std::string path = LocalCdnPath() + md5Name;
  std::shared_ptr<engine::AssetBundleCreateRequest> open =
      engine::AssetBundle::LoadFromFileAsync(path);
  co_await *open;
  engine::AssetBundle* bundle = open->assetBundle();
  if (bundle == nullptr) {
    engine::Debug::LogError("Failed to load AssetBundle! " + path);
    if (callback) callback(nullptr);
    co_return;
  }
  std::shared_ptr<engine::AssetBundleRequest> load = bundle->LoadAssetAsync(assetName, type);
  co_await *load;
  engine::Object* asset = load->asset();
  // The package goes; the asset stays, owned by the engine.
  bundle->Unload(false);
  if (callback) callback(asset);
}

void CdnDownLoadManager::LoadTexture(const std::string& resPath,
                                     std::function<void(engine::Texture2D*)> downLoadEnd) {
  LoadAsset<engine::Texture2D>(resPath, std::move(downLoadEnd));
}

void CdnDownLoadManager::LoadPrefab(const std::string& resPath,
                                    std::function<void(engine::GameObject*)> downLoadEnd) {
  LoadAsset<engine::GameObject>(resPath, std::move(downLoadEnd));
}

}  // namespace ui
