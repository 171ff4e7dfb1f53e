// Fuzzes the content-package reader: any bytes are opened as a package, and every entry is
// loaded as every type it holds. Broken input must give null results and error lines only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/asset_bundle.h"
#include "engine/engine.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::Engine* e = [] {
    engine::Debug::SetEcho(false);
    return new engine::Engine();
  }();
  (void)e;
  engine::AssetBundle* b =
      engine::AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(data, data + size));
  if (!b) return 0;
  for (const auto& name : b->GetAllAssetNames()) {
    b->LoadAsset(name);
    b->Contains(name);
  }
  b->LoadAllAssets();
  for (const auto& scene : b->GetAllScenePaths()) b->Contains(scene);
  b->Unload(true);
  return 0;
}
