// LoadHandle: how the asset manager loads a path it has resolved. AbHandle names an asset (or,
// with an empty asset name, the package itself) of one package loader; InvalidLoadHandle stands
// for a path that no package loader knows.
//
// Main thread only. Handles borrow their loader (assets/package_loader.h), which outlives the
// asset manager's table of resolved paths. What the loads hand out is described in
// assets/asset_ref.h.
#pragma once

#include <string>
#include <typeinfo>
#include <utility>

#include "assets/asset_load_request.h"
#include "assets/asset_ref.h"
#include "assets/package_loader.h"
#include "engine/routine.h"
#include "engine/scene_manager.h"

namespace assets {

class LoadHandle {
 public:
  virtual ~LoadHandle() = default;

  // The object is loaded already: hand it out without loading.
  virtual bool TryGetLoaded(AssetHandle& assetHandle) = 0;
  // Loads synchronously as `type` (null = whatever is stored under the name).
  virtual AssetHandle LoadNow(const std::type_info* type) = 0;
  // Loads synchronously as T: always an asset by name, never the package itself.
  template <class T>
  AssetHandle LoadNow() {
    return LoadNowAs(typeid(T));
  }
  // Starts an asynchronous load that completes req exactly once (at once or later); true when
  // a load was started that counts against the per-frame budget.
  virtual bool BeginLoad(AssetLoadRequest* req) = 0;
  // Loads the scene the path names.
  virtual engine::Routine LoadScene(engine::LoadSceneMode mode) = 0;

 protected:
  virtual AssetHandle LoadNowAs(const std::type_info& type) = 0;
};

class InvalidLoadHandle final : public LoadHandle {
 public:
  using LoadHandle::LoadNow;
  bool TryGetLoaded(AssetHandle& assetHandle) override {
    assetHandle = AssetHandle::invalid;
    return false;
  }
  AssetHandle LoadNow(const std::type_info*) override { return AssetHandle::invalid; }
  // Completes the request at once with the invalid handle.
  bool BeginLoad(AssetLoadRequest* req) override {
    if (req) {
      req->set_assetHandle(AssetHandle::invalid);
      req->Complete();
    }
    return false;
  }
  // Ends at once.
  engine::Routine LoadScene(engine::LoadSceneMode) override;

 protected:
  AssetHandle LoadNowAs(const std::type_info&) override { return AssetHandle::invalid; }
};

// An asset (or, with an empty asset name, the package itself) of one package loader.
class AbHandle final : public LoadHandle {
 public:
  AbHandle(IPackageLoader* loader, std::string abPath, std::string assetName)
      : loader(loader), abPath(std::move(abPath)), assetName(std::move(assetName)) {}

  using LoadHandle::LoadNow;

  bool TryGetLoaded(AssetHandle& assetHandle) override {
    return loader->TryGetLoaded(abPath, assetName, assetHandle);
  }
  AssetHandle LoadNow(const std::type_info* type) override {
    return loader->LoadFromAb(abPath, assetName, type);
  }
  bool BeginLoad(AssetLoadRequest* req) override {
    return loader->LoadFromAbAsync(abPath, assetName, req);
  }
  // Opens the package in the background; once it is there and lists a scene, puts it on the
  // weak list and loads its first scene with `mode`; else logs "load scene failed." + assetName.
  engine::Routine LoadScene(engine::LoadSceneMode mode) override;

  IPackageLoader* loader;
  // Package path relative to the loader's root.
  std::string abPath;
  // Asset name inside the package; empty when the handle names the package itself.
  std::string assetName;

 protected:
  AssetHandle LoadNowAs(const std::type_info& type) override;
};

}  // namespace assets
