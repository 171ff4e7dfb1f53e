// ILuaBundleSource: what the Lua host needs of the content-package layer to load script bundles.
//
// In bundle mode the Lua host loads the packages listed in "ab_files.txt" as one load batch and
// registers each loaded package with its script loader. The asset layer sits above this one, so
// it implements this interface and registers it (LuaBundleSource::Register) when it starts; with
// nothing registered every package of a batch fails (and is registered empty), as when the files
// cannot be loaded. (The remote bundle list is fetched by the Lua host itself, with the engine's
// web requests.)
//
// Main thread only. Batches and text requests are shared with the Lua host until it has read them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bridge/script_loader.h"
#include "engine/seam.h"

namespace app {

// One package of a batch: its full path, and the entry of the list it came from (the request's
// attached data "filePath").
struct LuaBundleRequest {
  std::string path;
  std::string filePath;
};

// A started load batch. Requests keep the order they were given in.
class ILuaBundleBatch {
 public:
  virtual ~ILuaBundleBatch() = default;
  // True once every request has completed (loaded or failed).
  virtual bool IsDone() const = 0;
  virtual std::size_t Count() const = 0;
  // The attached "filePath" of request `index`.
  virtual std::string FilePath(std::size_t index) const = 0;
  // The loaded content package of request `index` as a script package; null when the request
  // failed or loaded something that is not a package.
  virtual std::shared_ptr<const bridge::IScriptPackage> Package(std::size_t index) const = 0;
};

class ILuaBundleSource {
 public:
  virtual ~ILuaBundleSource() = default;
  // Starts one load batch of content packages. When the batch completes, every loaded package is
  // cached by the asset manager, so the packages stay referenced after the batch is gone.
  virtual std::shared_ptr<ILuaBundleBatch> StartBatch(std::vector<LuaBundleRequest> requests) = 0;
};

// The registration point of the source: the asset facade registers its own while it lives.
class LuaBundleSource {
 public:
  // Installs the source (null empties the seam); returns the previous one.
  static std::shared_ptr<ILuaBundleSource> Register(std::shared_ptr<ILuaBundleSource> source);
  static ILuaBundleSource* Get();

  // What the Lua host uses when nothing is registered: every batch completes at once with every
  // request failed.
  static std::shared_ptr<ILuaBundleBatch> FailedBatch(std::vector<LuaBundleRequest> requests);

 private:
  // The registered source; filled by the asset facade (Register).
  static inline engine::Seam<std::shared_ptr<ILuaBundleSource>> current{"LuaBundleSource.current"};
};

}  // namespace app
