// AssetVelotra: the host's asset facade over AssetManager (see assets/basic_asset_velotra.h). Its
// package loader reads the "AssetBundle" root under the local package path, preloads the
// shaders, starts no package load in the frame it is asked for, keeps 25 packages in its
// recent-use cache and reads scrambled package files when AppConst::BundleEncyptMode is set.
// Main thread only; a component singleton ("!_AssetVelotra").
#pragma once

#include <memory>
#include <string>

#include "assets/ab_loader.h"
#include "assets/asset_manager.h"
#include "assets/basic_asset_velotra.h"

namespace assets {

class AssetVelotra final : public BasicAssetVelotra<AssetManager, AssetVelotra> {
 public:
  // The recent-use cache size of the host's package loader.
  static constexpr int kLruSize = 25;

  static std::unique_ptr<AbLoader> CreateLoader(const std::string& root);
};

}  // namespace assets
