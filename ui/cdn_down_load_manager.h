// CdnDownLoadManager: content packages fetched from the content-delivery server when first needed.
// The CDN file list ("filelist.json" in the local folder, written by the start-up flow) maps each
// package's resource path to its MD5 name; a package is downloaded once from the CDN base address
// joined with that name into the local folder (the persistent data path + "/AssetBundle/cdn/"),
// and the wanted asset is loaded out of it.
//
//   ui::CdnDownLoadManager::Instance()->LoadTexture("ui/textures/bigbg.ab",
//       [](engine::Texture2D* texture) { ... });   // null on any failure
//
// Main thread only; downloads and loads are routines of the manager, so their callbacks run in
// later frames (or at once when the answer is known without waiting). A component singleton
// owned by the engine (foundation/component_singleton.h). Assets handed to callbacks belong to
// the engine (their package was unloaded, keeping them).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset_type.h"
#include "engine/routine.h"
#include "foundation/component_singleton.h"

namespace engine {
class GameObject;
class Object;
class Texture2D;
}  // namespace engine

namespace ui {

struct CdnDataInfo {
  std::string DataPath;  // the package's resource path
  std::string MD5;       // the package file's name on the CDN and on local storage
};

class CdnDataListInfo {
 public:
  // Logs "----new CdnDataListInfo".
  CdnDataListInfo();

  std::vector<CdnDataInfo> FileList;

  // Updates the first entry whose DataPath contains `path`, or appends a new one.
  CdnDataInfo& AddDataInfo(const std::string& path, const std::string& md5);
  void ClearAll() { FileList.clear(); }
  // The first entry whose DataPath contains `path`, or null.
  static CdnDataInfo* GetDataInfo(std::string_view path, std::vector<CdnDataInfo>& dataList);
  // Whether an entry's DataPath equals `path`.
  static bool ContainsPath(std::string_view path, const std::vector<CdnDataInfo>& dataList);

  // The document {"FileList":[{"DataPath":..,"MD5":..},..]}; null for anything else (entries
  // without both texts are skipped).
  static std::unique_ptr<CdnDataListInfo> FromJson(std::string_view text);
};

class CdnDownLoadManager : public foundation::ComponentSingleton<CdnDownLoadManager> {
 public:
  static constexpr std::string_view m_CdnUrlKey = "CdnUrlKey";
  static constexpr std::string_view CdnBundleFolder = "cdn";
  static constexpr std::string_view kFileListName = "filelist.json";
  // A larger file list is refused unread.
  static constexpr std::uintmax_t kMaxFileListBytes = 16u << 20;

  using DownLoadEnd = std::function<void(bool)>;
  using AssetCallback = std::function<void(engine::Object*)>;

  // The file list, read from "filelist.json" in the local folder on first use and kept; null
  // while the file is missing or unreadable.
  CdnDataListInfo* listInfo();
  // Reads the file list when the file exists.
  void LoadFileList();
  // The CDN base address; read from the setting "CdnUrlKey" while empty.
  const std::string& CdnUrl();
  void set_cdnUrl(std::string url) { cdnUrl = std::move(url); }
  // The local folder, ending with "/".
  const std::string& LocalCdnPath();

  // The asset of `type` in the package whose path matches `resPath` (lower-cased first), or null.
  void LoadAsset(const std::string& resPath, const engine::AssetType& type, AssetCallback callback);
  template <class T>
  void LoadAsset(const std::string& resPath, std::function<void(T*)> callback) {
    LoadAsset(resPath, engine::AssetTypeOf<T>(), [callback](engine::Object* asset) {
      if (callback) callback(dynamic_cast<T*>(asset));
    });
  }
  void LoadTexture(const std::string& resPath, std::function<void(engine::Texture2D*)> downLoadEnd);
  void LoadPrefab(const std::string& resPath, std::function<void(engine::GameObject*)> downLoadEnd);
  // Only makes sure the package file is present locally.
  void DownloadAsset(const std::string& resPath, DownLoadEnd downLoadEnd);
  // The MD5 name of the first entry whose DataPath contains `resPath`; empty without a list.
  std::string GetMd5Name(std::string_view resPath);
  // Whether `filePath` exists in the local folder.
  bool CheckFile(const std::string& filePath);
  // The editor variant: builds the local path and does nothing else.
  void LoadAssetEidtor(const std::string& resPath);

  // Read by tests: the callbacks waiting for each download URL.
  const std::map<std::string, std::vector<DownLoadEnd>>& downloads() const { return downloadDic; }

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  engine::Routine DownLoadAssetBundle(std::string md5Name, DownLoadEnd callback);
  engine::Routine LoadAssetRoutine(std::string md5Name, std::string assetName,
                                   const engine::AssetType* type, AssetCallback callback);
  engine::Routine LoadLocal(std::string md5Name, std::string assetName,
                            const engine::AssetType* type, AssetCallback callback);
  static void CallAll(std::vector<DownLoadEnd>& waiting, bool ok);

  std::unique_ptr<CdnDataListInfo> dataListInfo;
  std::string cdnUrl;
  std::map<std::string, std::vector<DownLoadEnd>> downloadDic;
  std::string mLocalCdnPath;
};

}  // namespace ui
