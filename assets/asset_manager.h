// AssetManager: the host's asset manager, over the package loader of assets/ab_loader.h (see
// assets/basic_asset_manager.h for what it does). A component singleton ("!_AssetManager").
// Main thread only.
#pragma once

#include "assets/ab_loader.h"
#include "assets/basic_asset_manager.h"

namespace assets {

class AssetManager final : public BasicAssetManager<AbLoader, AssetManager> {};

}  // namespace assets
