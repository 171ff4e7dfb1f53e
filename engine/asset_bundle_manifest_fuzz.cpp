// Fuzzes the manifest reader: any text is read as a manifest and, when it reads, every package's
// dependencies and hash are asked for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/asset_bundle_manifest.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    engine::Debug::SetEcho(false);
    return true;
  }();
  (void)quiet;
  auto parsed = engine::AssetBundleManifest::Parse(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  const auto& m = *parsed;
  for (const auto& name : m->GetAllAssetBundles()) {
    m->GetDirectDependencies(name);
    m->GetAllDependencies(name);
    m->GetAssetBundleHash(name).ToString();
  }
  (void)engine::AssetBundleManifest::Parse(m->ToJson());
  return 0;
}
