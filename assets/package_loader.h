// IPackageLoader: what the asset manager (assets/asset_manager.h) and its path handles
// (assets/load_handle.h) ask of a package loader. The loader of assets/ab_loader.h implements it
// over package files or downloads; tests and benchmarks use the in-memory loader of
// assets/fake_package_loader.h.
//
// Main thread only. The asset manager owns the loaders registered with it; the handles it makes
// borrow them. What the loads hand out is described in assets/asset_ref.h.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "assets/asset_ref.h"
#include "engine/routine.h"

namespace engine {
class Object;
}

namespace assets {

class AssetLoadRequest;

class IPackageLoader {
 public:
  // The background open of one package, as the asset manager waits for it.
  class PackageRequest {
   public:
    virtual ~PackageRequest() = default;
    virtual bool isDone() const = 0;
    // The package and its record once done; the invalid handle before, or when it failed.
    virtual const AssetHandle& assetHandle() const = 0;
  };

  virtual ~IPackageLoader() = default;

  // --- Look-up ----------------------------------------------------------------------------
  virtual const std::string& rootPath() const = 0;
  // The bundle map names a package for `assetPath`.
  virtual bool ContainAsset(std::string_view assetPath) const = 0;
  // The package and asset name of `assetPath`; false when the bundle map has none.
  virtual bool GetAbPath(std::string_view assetPath, std::string& abPath,
                         std::string& assetName) const = 0;

  // --- Loading ----------------------------------------------------------------------------
  // The package (empty assetName) or an asset already handed out from it, without loading.
  virtual bool TryGetLoaded(const std::string& abPath, const std::string& assetName,
                            AssetHandle& assetHandle) = 0;
  // The asset of the package loaded as `type` (null = whatever the entry holds); the package
  // itself when assetName is empty. Invalid on failure.
  virtual AssetHandle LoadFromAb(const std::string& abPath, const std::string& assetName,
                                 const std::type_info* type) = 0;
  // The package opened synchronously; invalid when it cannot be opened.
  virtual AssetHandle LoadAssetBundle(const std::string& abPath) = 0;
  // Loads the asset (or the package, for an empty name) for `req`, which is completed exactly
  // once, now or later. True when a load was started or done; false when nothing was started
  // (a package that could not be opened at once): the asset manager's frame budget counts only
  // the true ones.
  virtual bool LoadFromAbAsync(const std::string& abPath, const std::string& assetName,
                               AssetLoadRequest* req) = 0;
  // Opens the package in the background (possibly done at once).
  virtual std::shared_ptr<const PackageRequest> LoadPackageAsync(const std::string& abPath,
                                                                 int priority) = 0;
  // The scenes a package object of this loader lists (none for another object or null).
  virtual std::vector<std::string> ScenePathsOf(const engine::Object* package) const = 0;

  // --- Shaders ----------------------------------------------------------------------------
  // Whether the asset manager preloads this loader's shaders when it is registered.
  virtual bool PreloadsShaders() const = 0;
  virtual std::vector<AssetHandle> LoadAllShaders() = 0;

  // --- Routines and unloading -------------------------------------------------------------
  // The gradual unloading routine and the package-queue routine; both run forever on the asset
  // manager's component.
  virtual engine::Routine AutoClear() = 0;
  virtual engine::Routine ProcessAsyncLoadAb() = 0;
  virtual bool UnloadUnused(int maxUnload, float autoBreakTime) = 0;
  virtual void UnloadUnusedTotal() = 0;
  // Forgets every reference and unloads everything (the asset manager is going).
  virtual void Release() = 0;
};

}  // namespace assets
