// The package loader: construction, initialisation, synchronous package and asset loads with
// their dependencies, look-ups, shaders and release. Asynchronous loading is in
// ab_loader_async.cpp, unloading in ab_loader_unload.cpp.
#include "assets/ab_loader.h"

#include <filesystem>
#include <string>

#include "assets/ab_loader_detail.h"
#include "assets/asset_const.h"
#include "engine/animator.h"
#include "engine/asset_type.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/media_clip.h"
#include "engine/package_format.h"
#include "engine/sprite_atlas.h"
#include "engine/text_asset.h"
#include "engine/texture.h"

namespace assets {

namespace detail {

// Without a running engine the frame is 0 and the frame counter is not asked.
int CurrentFrame() { return engine::Engine::CurrentOrNull() ? engine::Time::frameCount() : 0; }

// Matches the exact type only, so the order of the tests does not matter: Texture2D passes the
// Texture test unmatched and meets its own. A class derived from a listed one, but not listed
// itself, gets null, so a new loadable type needs its own line here.
const engine::AssetType* ToAssetType(const std::type_info& type) {
  using namespace engine;
  if (type == typeid(Object)) return &AssetTypeOf<Object>();
  if (type == typeid(GameObject)) return &AssetTypeOf<GameObject>();
  if (type == typeid(Texture)) return &AssetTypeOf<Texture>();
  if (type == typeid(Texture2D)) return &AssetTypeOf<Texture2D>();
  if (type == typeid(Sprite)) return &AssetTypeOf<Sprite>();
  if (type == typeid(SpriteAtlas)) return &AssetTypeOf<SpriteAtlas>();
  if (type == typeid(TextAsset)) return &AssetTypeOf<TextAsset>();
  if (type == typeid(Shader)) return &AssetTypeOf<Shader>();
  if (type == typeid(AudioClip)) return &AssetTypeOf<AudioClip>();
  if (type == typeid(VideoClip)) return &AssetTypeOf<VideoClip>();
  if (type == typeid(Material)) return &AssetTypeOf<Material>();
  if (type == typeid(Mesh)) return &AssetTypeOf<Mesh>();
  if (type == typeid(AnimatorController)) return &AssetTypeOf<AnimatorController>();
  if (type == typeid(AnimationClip)) return &AssetTypeOf<AnimationClip>();
  if (type == typeid(AssetBundle)) return &AssetTypeOf<AssetBundle>();
  if (type == typeid(AssetBundleManifest)) return &AssetTypeOf<AssetBundleManifest>();
  return nullptr;
}

// The loader can be gone in two ways: the box has expired, or somebody still holds the box and the
// destructor has put null in it. The result is a plain pointer that keeps nothing alive, so ask
// again after a wait or a callback that may have destroyed the loader.
AbLoader* Alive(const std::weak_ptr<AbLoader*>& life) {
  auto box = life.lock();
  return box ? *box : nullptr;
}

// Four dashes a level, so depth 2 gives eight. The depth must not be negative: the cast would turn
// it into a huge length.
std::string Dashes(int depth) { return std::string(static_cast<std::size_t>(4 * depth), '-'); }

// Trailing separators go first, otherwise "data/packs/" would give an empty name instead of
// "packs". A path without a separator is returned whole, and one made only of separators gives an
// empty string.
std::string LastSegment(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace detail

using detail::CurrentFrame;
using detail::LastSegment;

// The reference managers and the cache exist from the start, so the accessors that dereference
// them work before Init. The cache has size 0 until ResetLoader builds one of the requested size.
AbLoader::AbLoader()
    : m_assetRefManager(std::make_unique<AssetRefManager>("AssetRefManager")),
      m_bundleRefManager(std::make_unique<AssetRefManager>("BundleRefManager")),
      m_lruCache(std::make_unique<LRUCache>(0)),
      m_life(std::make_shared<AbLoader*>(this)) {}

// Routines and engine callbacks reach the loader through this box. Expiry alone is not enough, as
// one of them may hold a share of the box at this moment; the null tells it that the loader is
// gone. Packages are not unloaded here but in Release.
AbLoader::~AbLoader() { *m_life = nullptr; }

void AbLoader::ResetLoader(const std::string& root, int lruSize) {
  if (engine::AssetBundle* old = m_manifestPackage.get()) old->Unload(true);
  m_manifestPackage = nullptr;
  m_manifest = nullptr;
  // Takes back the flag set by Release, so a released loader can be initialised again.
  released = false;
  loadedAbs.clear();
  loadingAssetAbs.clear();
  m_lruSize = lruSize;
  m_lruCache = std::make_unique<LRUCache>(lruSize);
  m_assetRefManager = std::make_unique<AssetRefManager>("AssetRefManager");
  m_bundleRefManager = std::make_unique<AssetRefManager>("BundleRefManager");
  m_rootPath = root;
}

// The steps build on each other: the root, the loader name and the web flag must be set before
// GetAbFullPath is asked for the manifest package. For the root "data/packs" the name is "packs"
// and the manifest package is the file "data/packs/packs".
bool AbLoader::Init(const std::string& path, int lruSize) {
  ResetLoader(path, lruSize);
  m_LoaderName = LastSegment(path);
  m_IsLoadFromWeb = false;
  // If this throws, the loader is already on the new root and has no manifest.
  AssetBundleMap::LoadTxt(path, m_bundleMap);

  // The manifest package is stored plain: always opened straight from its file.
  std::string manifestPath = GetAbFullPath(m_LoaderName);
  // An empty path means that the name was refused and logged, so no open is tried.
  engine::AssetBundle* package =
      manifestPath.empty() ? nullptr : engine::AssetBundle::LoadFromFile(manifestPath);
  if (!package) {
    engine::Debug::LogError("Load Manifest failed." + path);
    return false;
  }
  auto* manifest =
      package->LoadAsset<engine::AssetBundleManifest>(engine::package::kManifestAssetName);
  if (!manifest) {
    package->Unload(true);
    engine::Debug::LogError("Load Manifest failed.");
    return false;
  }
  // Both handles are set only after both loads succeeded. When Init returns false the loader has
  // no manifest, and GetDepends then finds no dependencies for a path it has not cached.
  m_manifestPackage = package;
  m_manifest = manifest;
  return true;
}

std::string AbLoader::GetAbFullPath(std::string_view name) const {
  // Package names come from the bundle map, the manifest and callers: one that would leave the
  // root is refused rather than joined.
  if (!AssetBundleMap::IsPathInsideRoot(name)) {
    engine::Debug::LogError("package path outside the package root refused:" + std::string(name));
    // Callers must test for the empty string and treat it as a package that cannot be opened.
    return {};
  }
  // A URL needs "/" on every platform, while the filesystem join below uses the platform's own
  // separator.
  if (m_IsLoadFromWeb) return m_rootPath + "/" + std::string(name);
  return (std::filesystem::path(m_rootPath) / std::filesystem::path(name)).string();
}

// Gives direct dependencies only; the loads recurse to reach the deeper ones. The manifest is
// asked once for a path, and an empty answer is cached too.
const std::vector<std::string>& AbLoader::GetDepends(const std::string& abPath) {
  auto it = dependsCache.find(abPath);
  if (it != dependsCache.end()) return it->second;
  std::vector<std::string> depends;
  if (engine::AssetBundleManifest* manifest = m_manifest.get()) {
    for (std::string& dep : manifest->GetDirectDependencies(abPath)) {
      // A package that held a reference on its own record would keep itself loaded. With the
      // duplicate test below, a manifest list of a, b, c, b for package a becomes b, c, in
      // manifest order, so b is referenced once.
      if (dep == abPath) continue;
      bool seen = false;
      for (const std::string& d : depends) seen = seen || d == dep;
      if (!seen) depends.push_back(std::move(dep));
    }
  }
  return dependsCache.emplace(abPath, std::move(depends)).first->second;
}

std::vector<std::string> AbLoader::GetAllAssetBundles() const {
  engine::AssetBundleManifest* manifest = m_manifest.get();
  return manifest ? manifest->GetAllAssetBundles() : std::vector<std::string>{};
}

// Answers from the bundle map alone and does not look for the package file. An entry with an empty
// package name counts as absent.
bool AbLoader::ContainAsset(std::string_view assetPath) const {
  const std::string* abPath = m_bundleMap.GetBundle(assetPath);
  return abPath && !abPath->empty();
}

bool AbLoader::GetAbPath(std::string_view assetPath, std::string& abPath,
                         std::string& assetName) const {
  return m_bundleMap.GetAbPath(assetPath, abPath, assetName);
}

std::vector<std::string> AbLoader::ScenePathsOf(const engine::Object* package) const {
  // The cast gives null both for a null object and for an object that is no package, so either
  // yields an empty list.
  auto* bundle = dynamic_cast<const engine::AssetBundle*>(package);
  return bundle ? bundle->GetAllScenePaths() : std::vector<std::string>{};
}

// A package still loading in the background is not in this table and gives null. The pointer is
// borrowed from the record, so don't keep it across calls that may unload packages.
const AbLoader::AbInfo* AbLoader::GetLoadedAb(const std::string& abPath) const {
  auto it = loadedAbs.find(abPath);
  return it == loadedAbs.end() ? nullptr : it->second.get();
}

int AbLoader::LoadingAssetCount(const std::string& abPath) const {
  auto it = loadingAssetAbs.find(abPath);
  return it == loadingAssetAbs.end() ? 0 : it->second;
}

// --- Synchronous loads -------------------------------------------------------------------------

engine::AssetBundle* AbLoader::LoadAb(const std::string& abPath) {
  // A download cannot be finished inside this call. A package whose download is under way is
  // refused too, because it enters loadedAbs only at the end.
  if (m_IsLoadFromWeb && loadedAbs.find(abPath) == loadedAbs.end()) {
    engine::Debug::LogError("can not load sync from web:" + abPath);
    return nullptr;
  }
  AbInfoPtr record = LoadAbWithDepends(abPath, 0);
  return record ? record->package() : nullptr;
}

AbLoader::AbInfoPtr AbLoader::LoadAbWithDepends(const std::string& abPath, int depth) {
  bool alreadyLoaded = false;
  AbInfoPtr record = OpenAb(abPath, depth, alreadyLoaded);
  // The load that put the record in the table takes care of its dependencies; walking them again
  // would reference them a second time.
  if (!record || alreadyLoaded) return record;
  // The reference stays valid while the cache grows (its entries are never removed).
  const std::vector<std::string>& depends = GetDepends(abPath);
  for (const std::string& dep : depends) {
    AbInfoPtr depRecord = LoadAbWithDepends(dep, depth + 1);
    // A dependency that cannot be opened is left out and the package is still returned.
    if (!depRecord || !depRecord->package()) continue;
    if (!record->dependRefs) record->dependRefs = std::make_unique<AssetRefList>();
    record->dependRefs->AddRef(m_bundleRefManager->GetOrCreateRef(depRecord->package()));
  }
  return record;
}

// Has three outcomes: the record already in the table, the package taken over from a background
// load, or a fresh open. Only the first sets alreadyLoaded; after the other two the caller goes on
// to load the dependencies.
AbLoader::AbInfoPtr AbLoader::OpenAb(const std::string& abPath, int depth, bool& alreadyLoaded) {
  const int frame = CurrentFrame();
  auto it = loadedAbs.find(abPath);
  if (it != loadedAbs.end()) {
    it->second->lastUseFrame = frame;
    // Takes back the unloader's idle mark, as the package is in use again.
    it->second->idleSinceFrame = 0;
    alreadyLoaded = true;
    return it->second;
  }
  alreadyLoaded = false;
  // Counts attempts, failed ones and dependencies included: a package with two unopened
  // dependencies adds 3. LoadFromAbAsync compares the count with fastAsyncLoadAbCountPerFrame and
  // sets it back to 0 when it sees a new frame.
  ++syncOpenCount;

  auto inFlight = asyncLoadingAbs.find(abPath);
  if (inFlight != asyncLoadingAbs.end()) {
    // Take the package from the background open, which finishes it at once. A load that is still
    // queued is started first. The record enters loadedAbs when the whole load (dependencies
    // included) has finished.
    InternalLoadPtr load = inFlight->second;
    // This can finish the load within the call, for example when the file is missing, and so erase
    // its table entry. The shared pointer copied above stays good; the inFlight iterator must not
    // be used from here on.
    StartAbLoad(load);
    std::shared_ptr<engine::AssetBundleCreateRequest> operation = load->operation;
    // The completion callback makes the same test, so whichever comes first sets the package and
    // the other leaves it.
    if (operation && !load->record->package()) load->record->set_package(operation->assetBundle());
    return load->record->package() ? load->record : nullptr;
  }

  std::string fullPath = GetAbFullPath(abPath);
  engine::AssetBundle* package = nullptr;
  std::shared_ptr<engine::Stream> stream;
  if (!fullPath.empty()) {
    try {
      // With a creator set there is no falling back to a plain open: a null or failed stream means
      // no package.
      if (encyptFileStreamCtor) {
        stream = encyptFileStreamCtor(fullPath);
        if (stream && !stream->status().ok()) {
          engine::Debug::LogError(stream->status().message());
          stream.reset();
        }
        if (stream) package = engine::AssetBundle::LoadFromStream(stream);
      } else {
        package = engine::AssetBundle::LoadFromFile(fullPath);
      }
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    }
    // No record will take over this stream, so it is closed here. This also covers an open that
    // threw after the stream was made.
    if (!package && stream) {
      stream->Close();
      stream.reset();
    }
  }
  // Stands before the null test, so failed opens are logged as well. Depth 0 is the package asked
  // for, anything deeper a dependency.
  if (OUTPUT_LOG) {
    if (depth == 0) {
      engine::Debug::Log("<color='green'>Load Ab:" + abPath + ". " + std::to_string(frame) +
                         "</color>");
    } else {
      engine::Debug::Log("<color='blue'>-" + detail::Dashes(depth) + ">Load dep Ab:" + abPath +
                         ".</color>");
    }
  }
  // A failure leaves no record, so the next request for the path tries again.
  if (!package) return nullptr;

  auto record = std::make_shared<AbInfo>();
  record->set_package(package);
  record->stream = std::move(stream);
  record->lastUseFrame = frame;
  // Entered before the caller visits the dependencies. In a cycle of freshly opened packages, a to
  // b to a, the second visit to a finds this record and the recursion ends.
  loadedAbs.insert_or_assign(abPath, record);
  // Without a checkCache function every package may enter the cache.
  if (MayCache(abPath)) m_lruCache->Put(abPath);
  return record;
}

// Each asset handed out passes through here. The link makes holding the asset hold its package,
// and the table entry lets TryGetLoaded find the asset later without loading.
AssetRefPtr AbLoader::LinkAssetRef(const std::string& assetName, engine::Object* asset,
                                   engine::AssetBundle* package) {
  AssetRefPtr ref = m_assetRefManager->GetOrCreateRef(asset);
  ref->linkRef = m_bundleRefManager->GetOrCreateRef(package);
  // Found by the package's own name, which must equal the path used as the key in loadedAbs. If it
  // does not, the reference is still returned, but TryGetLoaded will not find the asset.
  auto it = loadedAbs.find(package->name());
  if (it != loadedAbs.end()) {
    AbInfo& record = *it->second;
    if (!record.loadedAssets) record.loadedAssets = std::make_unique<AssetTable>();
    record.loadedAssets->insert_or_assign(assetName, engine::Handle<engine::Object>(asset));
  }
  return ref;
}

// The package must not be null; the callers test for that first.
AssetHandle AbLoader::PackageHandle(engine::AssetBundle* package) {
  return AssetHandle(package, m_bundleRefManager->GetOrCreateRef(package));
}

AssetHandle AbLoader::LoadAssetBundle(const std::string& abPath) {
  engine::AssetBundle* package = LoadAb(abPath);
  return package ? PackageHandle(package) : AssetHandle::invalid;
}

AssetHandle AbLoader::LoadFromAb(const std::string& abPath, const std::string& assetName,
                                 const std::type_info* type) {
  // For an empty name the type is ignored. The template overload skips this test and goes straight
  // to LoadAssetAs.
  if (assetName.empty()) return LoadAssetBundle(abPath);
  return LoadAssetAs(abPath, assetName, type);
}

AssetHandle AbLoader::LoadAssetAs(const std::string& abPath, const std::string& assetName,
                                  const std::type_info* type) {
  // Opened before the type is looked at, so the package stays loaded even when the type is
  // unsupported or the asset is not found.
  engine::AssetBundle* package = LoadAb(abPath);
  if (!package) return AssetHandle::invalid;
  const engine::AssetType* assetType = nullptr;
  if (type) {
    // A type the packages cannot hold: nothing of it is in any package.
    assetType = detail::ToAssetType(*type);
    // Null must not be passed on, because to LoadAsset it means any type: a request for an
    // unsupported type would then return whatever the entry holds.
    if (!assetType) return AssetHandle::invalid;
  }
  engine::Object* asset = package->LoadAsset(assetName, assetType);
  if (!asset) return AssetHandle::invalid;
  return AssetHandle(asset, LinkAssetRef(assetName, asset, package));
}

bool AbLoader::TryGetLoaded(const std::string& abPath, const std::string& assetName,
                            AssetHandle& assetHandle) {
  // Cleared first, so each return of false leaves the caller with the invalid handle.
  assetHandle = AssetHandle::invalid;
  auto it = loadedAbs.find(abPath);
  if (it == loadedAbs.end()) return false;
  AbInfo& record = *it->second;
  engine::AssetBundle* package = record.package();
  if (!package) return false;
  if (assetName.empty()) {
    assetHandle = PackageHandle(package);
    return true;
  }
  if (!record.loadedAssets) return false;
  auto asset = record.loadedAssets->find(assetName);
  // The table does not keep assets alive. An entry whose object is gone counts as not loaded, and
  // the caller has to load the asset again.
  if (asset == record.loadedAssets->end() || !asset->second) return false;
  engine::Object* object = asset->second.get();
  // Only an asset hit refreshes the cache position; asking for the package itself returns earlier.
  if (MayCache(abPath)) m_lruCache->Put(abPath);
  assetHandle = AssetHandle(object, LinkAssetRef(assetName, object, package));
  return true;
}

// A record whose package is gone counts as unreferenced, and the manager is not asked about null.
bool AbLoader::HasAbRef(const AbInfo& info) const {
  engine::AssetBundle* package = info.package();
  return package && m_bundleRefManager->HasRef(package);
}

bool AbLoader::HasBundleRef(const std::string& abPath) const {
  auto it = loadedAbs.find(abPath);
  return it != loadedAbs.end() && HasAbRef(*it->second);
}

std::vector<AssetHandle> AbLoader::LoadAllShaders() {
  std::vector<AssetHandle> shaders;
  engine::AssetBundle* package = LoadAb(AssetConst::ShaderBundleName());
  if (!package) return shaders;
  for (const std::string& name : package->GetAllAssetNames()) {
    // Other assets in the package are passed over. The comparison is case-sensitive.
    if (!name.ends_with(AssetConst::ShaderExtensions)) continue;
    auto* shader = package->LoadAsset<engine::Shader>(name);
    if (!shader) continue;
    // The record is filed under the full name the package lists, so TryGetLoaded finds the shader
    // only by that name.
    shaders.emplace_back(shader, LinkAssetRef(name, shader, package));
  }
  return shaders;
}

// The order matters. The unloader spares packages that are referenced or have asset loads in
// flight, so both kinds of record are cleared before it runs. An asset load that completes later
// finds no count in EndAssetLoad, which then does nothing.
void AbLoader::Release() {
  released = true;
  loadingAssetAbs.clear();
  m_assetRefManager->ClearRefs();
  m_bundleRefManager->ClearRefs();
  UnloadUnusedTotal();
  if (engine::AssetBundle* manifestPackage = m_manifestPackage.get()) manifestPackage->Unload(true);
  m_manifestPackage = nullptr;
  m_manifest = nullptr;
  // UnloadUnusedTotal stops after a limited number of steps, so records may be left; they are
  // dropped here.
  loadedAbs.clear();
}

}  // namespace assets
