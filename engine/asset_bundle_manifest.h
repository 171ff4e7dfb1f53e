// AssetBundleManifest: the object that describes a package root: every package built together,
// each package's direct dependencies and a content hash per package. It is stored as the asset
// "AssetBundleManifest" of the manifest package (the package file named like the root folder)
// as a JSON document:
//   {"bundles": [{"name": "ui/login.bundle", "hash": "<32 hex digits>",
//                 "dependencies": ["ui/common.bundle"]}, ...]}
//
// Main thread only. A manifest loaded from a package is owned by that package; one made by Parse
// by its caller.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content_code.h"
#include "engine/object.h"
#include "engine/result.h"

namespace engine {

// A 128-bit content hash, written as 32 lower-case hex digits.
struct Hash128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  bool isValid() const { return high != 0 || low != 0; }
  std::string ToString() const;
  // The hash of 32 hex digits; the zero (invalid) hash for any other text.
  static Hash128 Parse(std::string_view text);
  // The hash of some bytes (not cryptographic: it tells versions apart).
  static Hash128 Compute(std::span<const std::uint8_t> bytes);
  friend bool operator==(const Hash128&, const Hash128&) = default;
};

class AssetBundleManifest final : public Object {
 public:
  struct BundleInfo {
    std::string name;
    Hash128 hash;
    std::vector<std::string> dependencies;
  };

  AssetBundleManifest() : Object(Kind::Plain, "AssetBundleManifest") {}

  // Reads the JSON document. Fails with ContentCode::kManifestMalformed for text that is not such
  // a document. A dependency that names a package the manifest does not list is logged as an
  // error and left out; a package listed twice keeps its first description.
  [[nodiscard]] static Result<std::unique_ptr<AssetBundleManifest>> Parse(std::string_view json);
  // The JSON document (the packer's side).
  std::string ToJson() const;
  void AddBundle(BundleInfo info);

  // Every package name, in the manifest's order.
  std::vector<std::string> GetAllAssetBundles() const;
  // Direct dependencies as listed; empty for an unknown package.
  std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
  // Direct and indirect dependencies, depth first in listed order, each once, without the
  // package itself (cycles end where they meet a package already listed).
  std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
  // The zero hash for an unknown package.
  Hash128 GetAssetBundleHash(std::string_view bundle) const;

 private:
  const BundleInfo* Find(std::string_view bundle) const;
  std::vector<BundleInfo> m_bundles;
  std::map<std::string, std::size_t, std::less<>> m_index;
};

}  // namespace engine
