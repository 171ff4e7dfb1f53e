// AssetVelotra: the asset facade over AssetManager. Created at start-up (its OnInit puts the asset
// manager into its working configuration and registers the package loader over the
// "AssetBundle" folder), it offers static loaders per asset kind that turn a short name into an
// asset path, load through the asset manager, check the type, copy where the kind needs a live
// copy and call back; a panel queue that produces one panel per frame; scene loads; Lua package
// loads; and, for the Lua host, the content source through which it loads its script packages.
// Its package loader reads the "AssetBundle" root under the local package path, preloads the
// shaders, starts no package load in the frame it is asked for, keeps 25 packages in its
// recent-use cache and reads scrambled package files when AppConst::BundleEncyptMode is set.
//
// Main thread only. The facade is a component singleton ("!_AssetVelotra") owned by the engine;
// copies it hands to callbacks belong to the caller (destroy them with the asset manager's
// DestoryClone).
//
// Also the plain records that go with the facade: SceneObjectData, ActorElementData,
// ActorResData, ResourceInfo/ResourceData (the resource descriptions of the resource managers)
// and ResPath (fixed content paths). Plain values; main thread, like their users.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/lua_bundle_source.h"
#include "assets/ab_loader.h"
#include "assets/asset_const.h"
#include "assets/asset_load_request.h"
#include "assets/asset_manager.h"
#include "assets/assets_load_batch.h"
#include "assets/package_loader.h"
#include "assets/priority_queue.h"
#include "engine/asset_bundle.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/texture.h"
#include "foundation/component_singleton.h"

namespace assets {

class AssetVelotra final : public foundation::ComponentSingleton<AssetVelotra> {
 public:
  using PanelCallback = std::function<void(const std::string&, engine::GameObject*)>;
  using ObjectCallback = std::function<void(engine::GameObject*)>;
  using TextureCallback = std::function<void(engine::Texture*)>;
  using Texture2DCallback = std::function<void(engine::Texture2D*)>;
  using SpriteCallback = std::function<void(engine::Sprite*)>;
  // Makes the package loader over a root (see CreateLoader).
  using LoaderFactory = std::function<std::unique_ptr<IPackageLoader>(const std::string& root)>;

  // Priorities of the kind loaders.
  static constexpr int kUIParticlePriority = 1000;
  static constexpr int kTexturePriority = 100;
  static constexpr int kUISpritePriority = 90;
  static constexpr int kSpritePriority = 100;
  static constexpr int kIconPriority = 99;
  static constexpr int kWebObjectPriority = 1000;
  // The recent-use cache size of the host's package loader.
  static constexpr int kLruSize = 25;
  // The recent-use cache size of the web-mode package loader.
  static constexpr int kWebLruSize = 25;

  // The server data address that web object loads are fetched from ("<address>/<name>"); set by
  // the update flow once it knows it.
  static inline std::string webDataPath;

  static constexpr std::string_view STR_ASSET_BUNDLE = AssetConst::PackageFolder;

  // The package root: the local package path + "AssetBundle".
  static std::string BundleRoot();

  // The host's package loader over `root`: shader preload, no same-frame shortcut, LRU 25,
  // scrambled file streams when AppConst::BundleEncyptMode is set.
  static std::unique_ptr<AbLoader> CreateLoader(const std::string& root);
  // Tests only: OnInit makes its package loader with `factory` instead of CreateLoader (null
  // restores CreateLoader).
  static void SetLoaderFactoryForTesting(LoaderFactory factory);

  // --- Loaders --------------------------------------------------------------------------------

  // A panel copy named `name`: priority 0 or below at once, else through the panel queue (one
  // panel per frame; a name already queued is ignored).
  static void LoadPanel(const std::string& name, PanelCallback cb, int priority);
  // Copies of effect, spine and object templates, named `name`.
  static void LoadParticle(const std::string& name, ObjectCallback cb);
  static void LoadSpine(const std::string& name, ObjectCallback cb);
  static void LoadObject(const std::string& name, ObjectCallback cb);
  // The UI particle template itself (not copied), held by `loadGo`; cb(null) on failure.
  static void LoadUIParticle(const std::string& name, engine::GameObject* loadGo,
                             ObjectCallback cb);

  // A UI texture held by the image's scene object `imgObject`. The UI image component is not
  // part of this host: the caller names the scene object that holds the image and the texture
  // it shows now (`shown`), whose reference on that object is released once the new texture
  // arrives. A name found in no texture folder calls back at once with the plain white texture.
  static void LoadUITexture(const std::string& name, engine::GameObject* imgObject,
                            const engine::Texture* shown, Texture2DCallback cb);
  // Any texture held by `obj` (may be null). An unknown name goes to the asset manager as the
  // empty path (which refuses it).
  static void LoadTexture(const std::string& name, engine::GameObject* obj, TextureCallback cb);
  // A sprite of a common UI atlas held by the image's scene object (see LoadUITexture for
  // `imgObject` and `shown`). No callback on failure.
  static void LoadUISprite(const std::string& atlasName, const std::string& spriteName,
                           engine::GameObject* imgObject, const engine::Sprite* shown,
                           SpriteCallback cb);
  // A sprite of a common UI atlas held by the sprite renderer's scene object `rendererObject`
  // (the renderer component is not part of this host); cb(null) on failure.
  static void LoadSprite(const std::string& atlasName, const std::string& spriteName,
                         engine::GameObject* rendererObject, const engine::Sprite* shown,
                         SpriteCallback cb);
  // An icon texture without holder; cb(texture or null) in every case.
  static void LoadIcon(const std::string& name, Texture2DCallback cb);

  // An object copy when the object is in a local package (or in editor mode), else the object
  // template fetched from the server data address in web group "common".
  static void LoadWebObject(const std::string& name, ObjectCallback cb);

  // The cinema template itself (not copied).
  static void LoadCinema(const std::string& name, ObjectCallback cb);

  // Loads "Assets/Scenes/level_process/" + sceneName from its package, after the empty scene.
  static engine::Routine LoadScene(std::string sceneName);

  // The Lua package `path` (lower-cased, ".bundle" appended) kept on the strong list; null with
  // the warning "load lua failed." + path.
  static engine::AssetBundle* LoadLua(const std::string& path);
  // One batch of package requests, one per non-empty name (user data "filePath" = the name);
  // when it completes, every loaded package is kept on the strong list.
  static std::unique_ptr<AssetsLoadBatch> BatchLoadLua(const std::vector<std::string>& files);
  // Full path of a Lua package: root + "/" + lower-cased name + ".bundle".
  static std::string LuaPackagePath(const std::string& path);

  // Web mode: the asset manager loads everything asynchronously, two loads a frame, through a
  // package loader over the root URL `url` (no shader preload; scrambled downloads read through
  // EncyptMemoryStream when AppConst::BundleEncyptMode is set; packages under "scene/" never
  // enter the recent-use cache). The manager is configured at once; the loader is added to it
  // once its bundle map and manifest have been fetched. Does not touch AssetBundleMap::forceLower.
  engine::Routine InitFromWeb(std::string url);

  // --- Panel queue ------------------------------------------------------------------------------

  std::set<std::string> loadingUIs;
  bool isLoadingScene = false;

  static bool CheckInit();
  static AssetVelotra* ins() { return s_ins.get(); }

  // The image extension of `name` in `folder`: ".png" when "<folder>/<name>.png" exists, else the
  // extension of the first file of the folder whose name contains `name`, else ".png".
  static std::string GetExtensions(const std::string& path, const std::string& name);
  // The first texture folder that holds "<folder>/<name>.png" on disk, or "".
  static std::string GetTextureFolder(const std::string& p_name);
  // The asset path of a texture: in editor mode the file in its folder with its extension;
  // otherwise the first texture folder whose "<folder>/<name>" a package holds, or "" with the
  // warning "can not find any." + name.
  static std::string GetTextureABPath(const std::string& p_name);

 protected:
  void OnInit() override;
  void OnRelease() override;

  void _LoadPanel(const std::string& name, PanelCallback cb, int priority);

 public:
  // The authoring folder whose loose files editor mode loads: the folder above the
  // application's data folder (where the configuration of editor mode lives too).
  static std::string AuthoringRoot();
  // The engine's template-file extension in editor mode; empty for package paths.
  static std::string TemplateExt();

 private:
  static bool EditorMode();
  // The texture folders, most specific first.
  static std::vector<const std::string*> TextureFolders();
  // Releases the reference that `holder` keeps on the asset it showed before `now` arrived.
  static void ReleaseShown(engine::GameObject* holder, const engine::Object* shown,
                           const engine::Object* now);
  static void LoadSpriteInto(const std::string& path, const std::string& atlasName,
                             const std::string& spriteName, engine::GameObject* holder,
                             const engine::Sprite* shown, SpriteCallback cb, int priority,
                             bool callBackOnFailure);
  // The object template at "<webDataPath>/<objName>", downloaded in web group `groupName`;
  // cb(template or null) in every case.
  static void LoadWebObj(const std::string& groupName, const std::string& objName,
                         ObjectCallback cb);
  static void LoadCopy(const std::string& folder, const std::string& name,
                       const std::string& failure, ObjectCallback cb);

  // The panel queue: take a request and wait for it; check it; deactivate the template and wait
  // a frame; copy it (and wait one more frame with packages outside a scene load); hand the copy
  // over and wait a frame. Ends when the asset manager is gone.
  engine::Routine LoadUIProcess();

  // The web-mode package loader, before its initialisation.
  static std::unique_ptr<AbLoader> CreateWebLoader();

  static inline engine::Handle<AssetVelotra> s_ins;
  static inline LoaderFactory s_loaderFactory;
  PriorityQueue<AssetLoadRequest*> loadingQueue;
  engine::Coroutine* loadUIProcess = nullptr;
  std::shared_ptr<app::ILuaBundleSource> m_luaSource;
};

class SceneObjectData {
 public:
  SceneObjectData() = default;
  explicit SceneObjectData(std::string name) : obj_name(std::move(name)) {}
  const std::string& OBJ_Name() const { return obj_name; }
  void Change(std::string p_name) { obj_name = std::move(p_name); }
  bool IsEqual(const std::string& p_name) const { return obj_name == p_name; }

  std::string obj_name;
};

enum class EActorElementType : int {
  Actor_None = 0,
  Actor_Up = 1,
  Actor_Down = 2,
  Actor_Shoes = 3,
  Actor_Hair = 4,
  Actor_Face = 5,
  Actor_Neck = 6,
  Actor_Earings = 7,
  Actor_Glasses = 8,
  Actor_Wrist = 9,
  Actor_Wing = 10,
  Actor_Mount = 11,
  Actor_Weapon = 12,
  Actor_Count = 13,
};

class ActorElementData {
 public:
  ActorElementData() = default;
  ActorElementData(std::string meshName, std::string matName)
      : mMeshName(std::move(meshName)), mMatName(std::move(matName)) {}
  const std::string& mesh() const { return mMeshName; }
  const std::string& material() const { return mMatName; }
  void Change(std::string meshName, std::string matName) {
    mMeshName = std::move(meshName);
    mMatName = std::move(matName);
  }
  bool IsEqual(const std::string& meshName, const std::string& matName) const {
    return mMeshName == meshName && mMatName == matName;
  }

 private:
  std::string mMeshName;
  std::string mMatName;
};

class ActorResData {
 public:
  const std::string& ActorBone() const { return mActorBone; }
  const std::string& AnimContr() const { return mAnimController; }
  void set_AnimContr(std::string controller) { mAnimController = std::move(controller); }

  // False for an empty name.
  bool SetActorBone(const std::string& boneName) {
    if (boneName.empty()) return false;
    mActorBone = boneName;
    return true;
  }
  // False when the part already has this mesh and material; otherwise stores a new part.
  bool AddData(EActorElementType elementType, const std::string& meshName,
               const std::string& matName) {
    auto it = mActorElementData.find(elementType);
    if (it != mActorElementData.end() && it->second.IsEqual(meshName, matName)) return false;
    mActorElementData[elementType] = ActorElementData(meshName, matName);
    return true;
  }
  // The part, or null (borrowed until the part changes).
  const ActorElementData* GetElementData(EActorElementType elementType) const {
    auto it = mActorElementData.find(elementType);
    return it == mActorElementData.end() ? nullptr : &it->second;
  }
  void SetData(EActorElementType elementType, ActorElementData data) {
    mActorElementData[elementType] = std::move(data);
  }
  void Clear() {
    mActorBone.clear();
    mAnimController.clear();
    mActorElementData.clear();
  }

 private:
  std::string mActorBone;
  std::map<EActorElementType, ActorElementData> mActorElementData;
  std::string mAnimController;
};

struct ResourceInfo {
  std::string mName;
  std::vector<std::string> mResources;
};

class ResourceData {
 public:
  // The entry, or null (borrowed until the map changes).
  const ResourceInfo* GetData(const std::string& name) const {
    auto it = mDatas.find(name);
    return it == mDatas.end() ? nullptr : &it->second;
  }
  // Stores or replaces; an empty key or a null record is ignored.
  void AddData(const std::string& key, const ResourceInfo* data) {
    if (key.empty() || !data) return;
    mDatas[key] = *data;
  }
  void Clear() { mDatas.clear(); }
  const std::map<std::string, ResourceInfo>& datas() const { return mDatas; }

 private:
  std::map<std::string, ResourceInfo> mDatas;
};

class ResPath {
 public:
  static constexpr std::string_view IFixBytesPath = "Assets/Arts/iFix/android";
  static inline std::string AtlasFolder = "Assets/Arts/ui/atlas";
  static inline std::string CDNGameFolder = "Assets/Arts/Cdn/Bundle";
  static inline std::string CdnBundleFolder = "cdn";
  // "<platform package folder>/cdn".
  static std::string CDNBundlePath();
  // "<local package path>AssetBundle/cdn/", computed at the first read.
  static const std::string& localCdnPath();

 private:
  static inline std::string mLocalCdnPath;
};

}  // namespace assets
