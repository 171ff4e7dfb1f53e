// AssetDepMap and BundleDepMap: the build-side dependency maps of a package root (asset to the
// names it depends on, package to all packages it depends on). The running client reads neither;
// the package build writes them beside the bundle map.
//
// Line format of both files: "{index}\t{name}\t{count}\t" followed by the dependency names
// separated by "," (no trailing comma); an entry without dependencies ends with the third tab.
//
// Main thread only (or a build tool's single thread). The maps own their entries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace assets {

// Names with their dependency names, in the order they are written.
using DepEntries = std::vector<std::pair<std::string, std::vector<std::string>>>;

class AssetDepMap {
 public:
  static constexpr std::string_view FILE_NAME = "asset_dep_map";

  // Asset path to its dependency names; the array may be absent.
  std::unordered_map<std::string, std::optional<std::vector<std::string>>> map;

  // Writes "asset_dep_map.txt" in `root`. A null table logs an error and gives false; a file
  // that cannot be written logs an error and gives false.
  static bool SaveTxt(std::string_view root, const AssetDepMap* assetDeps);
  // Writes "asset_dep_map.txt" in `root` with one line per entry in the entries' order (the map
  // above has none; the package build writes its assets in the order it packed them). A file
  // that cannot be written logs an error and gives false.
  static bool SaveTxt(std::string_view root, const DepEntries& entries);
  // Reads "asset_dep_map.txt" of `root` into the map; lines with fewer than two fields are logged
  // and skipped. A file that cannot be opened throws std::system_error. Returns true.
  static bool LoadTxt(std::string_view root, AssetDepMap& assetDdepMap);
};

class BundleDepMap {
 public:
  static constexpr std::string_view FILE_NAME = "bundle_dep_map";

  // Package name to the names of the packages it depends on.
  std::unordered_map<std::string, std::vector<std::string>> map;

  // Writes "bundle_dep_map.txt" in `root` from a package manifest: every package in the
  // manifest's order with all its dependencies, direct and indirect. `Manifest` offers
  // GetAllAssetBundles() and GetAllDependencies(name), both giving ranges of names. A null
  // manifest logs "BundleDepMap.SaveTxt false manifest is null." and gives false.
  template <class Manifest>
  static bool SaveTxt(std::string_view root, const Manifest* manifest) {
    if (!manifest) {
      engine::Debug::LogError("BundleDepMap.SaveTxt false manifest is null.");
      return false;
    }
    DepEntries entries;
    for (const auto& name : manifest->GetAllAssetBundles()) {
      std::vector<std::string> deps;
      for (const auto& dep : manifest->GetAllDependencies(name)) deps.emplace_back(dep);
      entries.emplace_back(std::string(name), std::move(deps));
    }
    return SaveEntries(root, entries);
  }
  // Reads "bundle_dep_map.txt" of `root`; as AssetDepMap::LoadTxt, with the error
  // "BundleDepMap.LoadTxt line error, strs.Length < 2 " + line.
  static bool LoadTxt(std::string_view root, BundleDepMap& depMap);

 private:
  static bool SaveEntries(std::string_view root, const DepEntries& entries);
};

}  // namespace assets
