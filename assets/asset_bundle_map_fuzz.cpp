// Fuzz target of the bundle-map reader: any text parses without a crash, and every stored package
// path stays inside the package root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/asset_bundle_map.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    engine::Debug::SetEcho(false);
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool lower : {false, true}) {
    assets::AssetBundleMap::forceLower = lower;
    assets::AssetBundleMap map;
    assets::AssetBundleMap::ParseText(text, map);
    if (static_cast<std::size_t>(map.Count()) > size) std::abort();
    for (const auto& [key, info] : map.entries()) {
      if (!assets::AssetBundleMap::IsPathInsideRoot(info.abPath)) std::abort();
      std::string abPath, assetName;
      if (!map.GetAbPath(key, abPath, assetName) || abPath != info.abPath) std::abort();
    }
  }
  assets::AssetBundleMap::forceLower = false;
  return 0;
}
