// AssetBundleMap: the bundle map of a package root, telling for each asset path which package
// holds the asset and which extension its name carries inside the package.
//
// File "bundle_map.txt" in the root: one "{asset path}:{package path}" line per asset, "/"
// separators, line feed or carriage return + line feed line ends. A package path that would
// leave the package root (absolute, "..", a NUL byte) is refused with an error line, so callers
// may join every stored package path to the root.
//
// Main thread only (the static forceLower switch is shared). The map owns its entries; the
// look-ups hand out borrowed references that stay valid until the map changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/routine.h"

namespace assets {

class AssetBundleMap {
 public:
  struct AssetPathInfo {
    // Path of the package relative to the package root, "/" separators, as written in the map.
    std::string abPath;
    // Extension of the asset's file name with its dot (".png"), as written; empty without one.
    std::string extension;
  };

  // Stem of the map file; the file is FILE_NAME + ".txt".
  static constexpr std::string_view FILE_NAME = "bundle_map";
  // When set, keys and looked-up paths are lower-cased (the asset facade sets it at start-up).
  static inline bool forceLower = false;

  AssetBundleMap() = default;

  // Reads the map file of `root` into `map` line by line (bad lines are logged and skipped).
  // A file that cannot be opened throws std::system_error to the caller. Returns true.
  static bool LoadTxt(std::string_view root, AssetBundleMap& map);
  // Parses map text received as a whole (a web response): split at every line feed and carriage
  // return, each part parsed as a line.
  static void ParseText(std::string_view text, AssetBundleMap& map);
  // Fetches "<root>/bundle_map.txt" with a GET and parses the body as with ParseText. A request
  // that fails (no answer, or an HTTP error status) logs its error text and adds nothing: an error
  // page is not read as map lines. The routine keeps `map` alive until it ends.
  static engine::Routine LoadFromWeb(std::string root, std::shared_ptr<AssetBundleMap> map);
  // Writes one "{0}:{1}" line per entry of `table` (pairs of asset path and package path), with
  // backslashes turned into "/" in both fields. Creates or truncates the file; false (error line)
  // when it cannot be written.
  template <class Table>
  static bool SaveTxt(std::string_view root, const Table& table) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& [asset, package] : table) lines.emplace_back(asset, package);
    return SaveLines(root, lines);
  }

  // Found: the package path and the asset name (the looked-up key, lower-cased under forceLower,
  // followed by the stored extension), true. Not found: both outputs emptied, false.
  // `assetPath` is the asset path without its extension.
  bool GetAbPath(std::string_view assetPath, std::string& abPath, std::string& assetName) const;
  // The package path of the asset, or null when the map does not know it.
  const std::string* GetBundle(std::string_view assetPath) const;

  // True when `relPath` names a place inside a root it is joined to: not empty, not absolute, no
  // NUL byte, and no ".." segment climbing above the start ("/" and "\" both separate).
  static bool IsPathInsideRoot(std::string_view relPath);

  const auto& entries() const { return map; }
  int Count() const { return static_cast<int>(map.size()); }

 private:
  static void ParseLine(std::string_view line, AssetBundleMap& map);
  static bool SaveLines(std::string_view root,
                        const std::vector<std::pair<std::string, std::string>>& lines);
  static std::string Lower(std::string_view text);

  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };
  using Table = std::unordered_map<std::string, AssetPathInfo, KeyHash, std::equal_to<>>;

  Table map;
};

}  // namespace assets
