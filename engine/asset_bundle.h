// AssetBundle: an open content package (engine/package_format.h), and the requests that open
// packages and load their assets in the background.
//
//   AssetBundle* b = AssetBundle::LoadFromFile(root + "/ui/login.bundle");
//   Texture2D* t = b->LoadAsset<Texture2D>("assets/arts/ui/login.png");
//   auto req = AssetBundle::LoadFromStreamAsync(stream);
//   req->set_priority(10000 - 1000);
//   req->completed += [](AsyncOperation* op) { ... };
//
// Opening reads only the header and the entry table; an asset's bytes are read when it is
// loaded. Asset names are the entries' paths (lower case); a load also finds an entry by its
// file name with or without extension ("login.png", "login"), all case-insensitively. One entry
// may hold several objects: a load with a type takes the first object of that type (a subclass
// counts), a load without a type the entry's first object. While the package is open, loading
// the same name and type again gives the same object.
//
// Asynchronous work: each open or load started in one frame is done in a later frame by the
// package loader's per-frame pass (a kept game object "AssetBundle.Loader" that the first
// asynchronous request makes), higher priority first, first come first served among equals,
// at least one request a frame and more while less than asyncReadBytesPerFrame() bytes have been
// read in that frame. Reading the result of an unfinished request (assetBundle(), asset())
// does the work at once; its completed callbacks still run exactly once. Without a current
// engine the work is done inside the call. Requests still queued when the engine goes away are
// dropped (they never complete unless their result is read).
//
// Ownership: the engine keeps every open package; the pointers handed out are borrowed until
// Unload. Plain objects loaded from a package (textures, sprites, texts, shaders, the manifest)
// are owned by the package; Unload(true) destroys them (they read as destroyed, handles read
// null), Unload(false) leaves them alive, owned by the engine. Object templates (GameObject
// assets) are game objects under the kept, inactive "AssetBundle.Templates" object, so they get
// no callbacks; copies made with Object::Instantiate are ordinary objects of the active scene.
// Unload(true) destroys the templates too. Requests are shared (std::shared_ptr) between their
// caller and the loader's queue.
//
// Main thread only. A broken package (truncated, bad header, wrong first byte, objects beyond
// its end) is refused with an error line: the open yields null, never a crash, and no allocation
// larger than the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset_type.h"
#include "engine/async_operation.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace engine {

class Stream;
class AssetBundleCreateRequest;
class AssetBundleRequest;
namespace detail {
struct BundleData;
}

class AssetBundle final : public Object {
 public:
  ~AssetBundle() override;

  // Open synchronously; null with an error line when the package cannot be opened.
  static AssetBundle* LoadFromFile(const std::string& path);
  static AssetBundle* LoadFromMemory(std::vector<std::uint8_t> bytes);
  // The package shares the stream and reads assets through it while it is open; the stream's
  // first read is at position 0 into the start of a buffer.
  static AssetBundle* LoadFromStream(std::shared_ptr<Stream> stream);

  // Open in the background (see above); the request's assetBundle() is null on failure.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(
      std::vector<std::uint8_t> bytes);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromStreamAsync(
      std::shared_ptr<Stream> stream);

  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  // Bytes the per-frame pass reads before it stops starting requests (default 8 MiB).
  static std::int64_t asyncReadBytesPerFrame();
  static void set_asyncReadBytesPerFrame(std::int64_t bytes);

  // The package's name relative to its package root, as stored in its header (the object's
  // name starts as this and may be changed with set_name).
  const std::string& packageName() const;
  // A package that holds scenes.
  bool isStreamedSceneAssetBundle() const;
  bool Contains(std::string_view name) const;
  std::vector<std::string> GetAllAssetNames() const;
  std::vector<std::string> GetAllScenePaths() const;

  // Null when the package lacks the name (or an object of that type), when the object's data
  // is broken (error line), or after Unload.
  Object* LoadAsset(std::string_view name, const AssetType* type = nullptr);
  template <class T>
  T* LoadAsset(std::string_view name) {
    return dynamic_cast<T*>(LoadAsset(name, &AssetTypeOf<T>()));
  }
  // Every object (of the type) of every entry, in entry order.
  std::vector<Object*> LoadAllAssets(const AssetType* type = nullptr);

  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name,
                                                     const AssetType* type = nullptr);
  template <class T>
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name) {
    return LoadAssetAsync(name, &AssetTypeOf<T>());
  }
  std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(const AssetType* type = nullptr);

  // Closes the package; with `unloadAllLoadedObjects` its loaded objects are destroyed too.
  // The bundle itself reads as destroyed afterwards. Asset requests still queued complete with
  // null.
  void Unload(bool unloadAllLoadedObjects);

  // Internal: the stored bytes of the scene `scenePath` (one of GetAllScenePaths, any case),
  // or nothing.
  [[nodiscard]] bool ReadSceneData(std::string_view scenePath, std::vector<std::uint8_t>* out);

 private:
  friend struct detail::BundleData;
  friend class AssetBundleRequest;
  friend class Resources;
  explicit AssetBundle(std::unique_ptr<detail::BundleData> data);
  std::unique_ptr<detail::BundleData> m_data;
};

// Operations on loaded assets as a whole.
class Resources {
 public:
  // Destroys one plain object loaded from a package (also one left alive by Unload(false)); a
  // later load of its name from a package that is still open makes a new object. Game objects
  // (templates) are refused with an error line: they go with Unload(true) or Object::Destroy.
  // Objects that no package made are left alone.
  static void UnloadAsset(Object* asset);
  // The unloading of unused assets as an operation that completes in the next frame (at once
  // without a current engine). The engine keeps no record of who uses a loaded object, so this
  // stand-in unloads nothing: it counts the calls (unloadUnusedAssetsCalls). The operation is the
  // engine's until the next call.
  static AsyncOperation* UnloadUnusedAssets();
  static int unloadUnusedAssetsCalls();
};

// The open of a package in the background.
class AssetBundleCreateRequest final : public AsyncOperation {
 public:
  // The package (null when it could not be opened); finishes the open at once when it is not
  // done yet.
  AssetBundle* assetBundle();

  // Internal.
  struct Work;
  explicit AssetBundleCreateRequest(std::unique_ptr<Work> work);
  ~AssetBundleCreateRequest() override;
  void Run();
  std::int64_t cost() const;

 private:
  std::unique_ptr<Work> m_work;
  Handle<AssetBundle> m_bundle;
  bool m_ran = false;
};

// The load of one asset (or all assets) of an open package in the background.
class AssetBundleRequest final : public AsyncOperation {
 public:
  // The loaded object (null when missing); finishes the load at once when it is not done yet.
  Object* asset();
  std::vector<Object*> allAssets();

  // Internal.
  AssetBundleRequest(AssetBundle* bundle, std::string name, const AssetType* type, bool all);
  void Run();
  std::int64_t cost() const;

 private:
  Handle<AssetBundle> m_bundle;
  std::string m_name;
  const AssetType* m_type;
  bool m_all;
  bool m_ran = false;
  std::vector<Handle<Object>> m_assets;
};

}  // namespace engine
