// LoadHandle: how the asset manager loads a path it has resolved. AbHandle names an asset (or,
// with an empty asset name, the package itself) of one package loader; InvalidLoadHandle stands
// for a path that no package loader knows.
//
// Main thread only. Handles borrow their loader, which outlives the asset manager's table of
// resolved paths. What the loads hand out is described in assets/asset_ref.h.
#pragma once

#include <functional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "assets/asset_load_request.h"
#include "assets/asset_ref.h"
#include "assets/asset_request_host.h"
#include "engine/async_operation.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/scene_manager.h"

namespace assets {

namespace detail {
// The scene load of a package handle (kept out of the template: routines are compiled once,
// here). Waits until `isDone`, then, when `scenesOf` the loaded object lists a scene, puts the
// package on the weak list and loads its first scene with `mode`; else logs
// "load scene failed." + assetName.
engine::Routine LoadPackageScene(std::function<bool()> isDone, std::function<AssetHandle()> result,
                                 std::function<std::vector<std::string>(engine::Object*)> scenesOf,
                                 std::string assetName, engine::LoadSceneMode mode);
}  // namespace detail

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

// An asset of a package loader. Loader is the package loader class; it provides
//   bool TryGetLoaded(const std::string& abPath, const std::string& assetName, AssetHandle& out);
//   AssetHandle LoadFromAb(const std::string& abPath, const std::string& assetName,
//                          const std::type_info* type);
//   AssetHandle LoadAssetBundle(const std::string& abPath);
//   bool LoadFromAbAsync(const std::string& abPath, const std::string& assetName,
//                        AssetLoadRequest* req);
//   LoadAssetBundleAsync(abPath, completed (may be null), priority) -> a pointer-like request
//     with isDone() and assetHandle(), kept alive by what it returns;
//   type Loader::Package: the engine's content-package class, with GetAllScenePaths().
template <class Loader>
class BasicAbHandle final : public LoadHandle {
 public:
  BasicAbHandle(Loader* loader, std::string abPath, std::string assetName)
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
  engine::Routine LoadScene(engine::LoadSceneMode mode) override {
    return LoadSceneRoutine(loader, abPath, assetName, mode);
  }

  Loader* loader;
  // Package path relative to the loader's root.
  std::string abPath;
  // Asset name inside the package; empty when the handle names the package itself.
  std::string assetName;

 protected:
  AssetHandle LoadNowAs(const std::type_info& type) override {
    // A typed load always asks for an asset by name; an empty name names no asset.
    if (assetName.empty()) {
      loader->LoadAssetBundle(abPath);
      return AssetHandle::invalid;
    }
    return loader->LoadFromAb(abPath, assetName, &type);
  }

 private:
  // Loads the package asynchronously; the shared routine keeps it on the weak list and loads
  // its first scene.
  static engine::Routine LoadSceneRoutine(Loader* loader, std::string abPath, std::string assetName,
                                          engine::LoadSceneMode mode) {
    auto req = loader->LoadAssetBundleAsync(abPath, nullptr, AssetLoadRequest::Priority_Common);
    return detail::LoadPackageScene(
        [req] { return req->isDone(); }, [req] { return req->assetHandle(); },
        [](engine::Object* asset) {
          auto* package = dynamic_cast<typename Loader::Package*>(asset);
          return package ? package->GetAllScenePaths() : std::vector<std::string>{};
        },
        std::move(assetName), mode);
  }
};

// The package loader's handle (the loader is declared in assets/ab_loader.h).
class AbLoader;
using AbHandle = BasicAbHandle<AbLoader>;

}  // namespace assets
