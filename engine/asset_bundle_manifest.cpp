#include "engine/asset_bundle_manifest.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <set>

#include "engine/json_parse.h"
#include "engine/log.h"

namespace engine {

std::string Hash128::ToString() const {
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(high),
                static_cast<unsigned long long>(low));
  return buf;
}

Hash128 Hash128::Parse(std::string_view text) {
  if (text.size() != 32) return {};
  Hash128 h;
  for (std::size_t i = 0; i < 32; ++i) {
    char c = text[i];
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) return {};
    std::uint64_t& part = i < 16 ? h.high : h.low;
    part = (part << 4) | static_cast<std::uint64_t>(v);
  }
  return h;
}

Hash128 Hash128::Compute(std::span<const std::uint8_t> bytes) {
  // Two FNV-1a lanes with different offsets; the second also mixes in the position.
  std::uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  const std::uint64_t prime = 0x100000001b3ull;
  std::uint64_t i = 0;
  for (std::uint8_t byte : bytes) {
    a = (a ^ byte) * prime;
    b = (b ^ (byte + (i++ & 0xFF))) * prime;
  }
  a ^= bytes.size();
  b ^= bytes.size() * 0x9e3779b97f4a7c15ull;
  return {a, b};
}

Result<std::unique_ptr<AssetBundleManifest>> AssetBundleManifest::Parse(std::string_view json) {
  auto fail = [](const char* text) { return Failure(ContentCode::kManifestMalformed, text); };
  Result<nlohmann::json> parsed = ParseJson(json, kContentJsonDepth);
  if (!parsed && CodeOf<JsonCode>(parsed.status()) == JsonCode::kTooDeep)
    return Failure(ContentCode::kManifestMalformed, "manifest " + parsed.message());
  if (!parsed || !parsed->is_object()) return fail("manifest is not a JSON object");
  const nlohmann::json& doc = *parsed;
  auto it = doc.find("bundles");
  if (it == doc.end() || !it->is_array()) return fail("manifest has no \"bundles\" list");
  auto manifest = std::make_unique<AssetBundleManifest>();
  std::vector<std::vector<std::string>> deps;
  for (const auto& b : *it) {
    if (!b.is_object()) return fail("manifest bundle is not an object");
    auto name = b.find("name");
    if (name == b.end() || !name->is_string()) return fail("manifest bundle has no name");
    BundleInfo info;
    info.name = name->get<std::string>();
    if (auto h = b.find("hash"); h != b.end() && h->is_string())
      info.hash = Hash128::Parse(h->get<std::string>());
    std::vector<std::string> d;
    if (auto list = b.find("dependencies"); list != b.end() && list->is_array())
      for (const auto& dep : *list)
        if (dep.is_string()) d.push_back(dep.get<std::string>());
    if (manifest->m_index.count(info.name)) continue;
    manifest->AddBundle(std::move(info));
    deps.push_back(std::move(d));
  }
  for (std::size_t i = 0; i < deps.size(); ++i) {
    for (auto& dep : deps[i]) {
      if (!manifest->m_index.count(dep)) {
        Debug::LogError("AssetBundleManifest: " + manifest->m_bundles[i].name + " depends on " +
                        dep + ", which the manifest does not list");
        continue;
      }
      manifest->m_bundles[i].dependencies.push_back(std::move(dep));
    }
  }
  return manifest;
}

std::string AssetBundleManifest::ToJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& b : m_bundles)
    list.push_back(
        {{"name", b.name}, {"hash", b.hash.ToString()}, {"dependencies", b.dependencies}});
  return nlohmann::json{{"bundles", list}}.dump(1);
}

void AssetBundleManifest::AddBundle(BundleInfo info) {
  if (m_index.count(info.name)) return;
  m_index.emplace(info.name, m_bundles.size());
  m_bundles.push_back(std::move(info));
}

const AssetBundleManifest::BundleInfo* AssetBundleManifest::Find(std::string_view bundle) const {
  auto it = m_index.find(bundle);
  return it == m_index.end() ? nullptr : &m_bundles[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  out.reserve(m_bundles.size());
  for (const auto& b : m_bundles) out.push_back(b.name);
  return out;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
  const BundleInfo* b = Find(bundle);
  return b ? b->dependencies : std::vector<std::string>{};
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  std::vector<std::string> out;
  const BundleInfo* root = Find(bundle);
  if (!root) return out;
  std::set<std::string_view> seen{root->name};
  // Depth first, children in listed order.
  struct Frame {
    const BundleInfo* info;
    std::size_t next;
  };
  std::vector<Frame> frames{{root, 0}};
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.next >= f.info->dependencies.size()) {
      frames.pop_back();
      continue;
    }
    const std::string& dep = f.info->dependencies[f.next++];
    if (!seen.insert(dep).second) continue;
    out.push_back(dep);
    if (const BundleInfo* d = Find(dep)) frames.push_back({d, 0});
  }
  return out;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
  const BundleInfo* b = Find(bundle);
  return b ? b->hash : Hash128{};
}

}  // namespace engine
