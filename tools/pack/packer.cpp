#include "tools/pack/packer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "assets/asset_bundle_map.h"
#include "assets/asset_dep_map.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/texture.h"

namespace pack {
namespace fs = std::filesystem;

std::string_view CodeText(PackCode code) {
  switch (code) {
    case kPackOk:
      return "packed";
    case kDescriptionUnreadable:
      return "the package description cannot be read";
    case kDescriptionInvalid:
      return "the package description is invalid";
    case kSourceUnreadable:
      return "a source file cannot be read";
    case kSourceInvalid:
      return "a source file is malformed";
    case kWriteFailed:
      return "the package root cannot be written";
  }
  return "unknown packer error";
}

namespace {

using engine::package::ObjectType;
using engine::package::PackageWriter;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string StripExtension(const std::string& path) {
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

bool ReadFile(const fs::path& p, std::vector<std::uint8_t>* out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool WriteFile(const fs::path& p, const void* data, std::size_t size) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

bool WriteText(const fs::path& p, const std::string& text) {
  return WriteFile(p, text.data(), text.size());
}

void CollectStrings(const nlohmann::json& j, std::vector<std::string>& out) {
  if (j.is_string()) {
    out.push_back(j.get<std::string>());
  } else if (j.is_array() || j.is_object()) {
    for (const auto& v : j) CollectStrings(v, out);
  }
}

bool IsImage(const std::string& ext) { return engine::package::IsImageExtension(ext); }

// Every problem found on the way, in order; the first one's code is the result's code.
class Problems {
 public:
  void Add(PackCode code, std::string text) {
    if (m_lines.empty()) m_code = code;
    m_lines.push_back(std::move(text));
  }
  bool empty() const { return m_lines.empty(); }
  engine::Status ToStatus() const {
    if (m_lines.empty()) return engine::Status::Ok();
    std::string message;
    for (const auto& line : m_lines) message += (message.empty() ? "" : "\n") + line;
    return engine::Status(m_code, std::move(message));
  }

 private:
  PackCode m_code = kPackOk;
  std::vector<std::string> m_lines;
};

struct Asset {
  std::string path;     // as written, relative to the source folder
  std::string package;  // empty for a Lua script
  std::vector<std::uint8_t> bytes;
  std::string ext;                         // lower case, with the dot
  std::vector<std::string> deps;           // paths of the packed assets it names
  std::vector<std::uint8_t> atlasTexture;  // a sprite atlas's image file
};

struct Package {
  std::string name;
  std::vector<std::string> assets;  // asset keys in order
  std::set<std::string> deps;       // package names
  std::vector<std::string> extraDeps;
};

// What the description asks for, read from the source folder.
struct Plan {
  std::vector<Package> packages;
  std::map<std::string, Asset> assets;        // by lower-case path
  std::map<std::string, std::string> byStem;  // lower-case path without extension -> key
  std::vector<std::string> assetOrder;        // keys of the described assets, as packed
  std::set<std::string> names;                // package names
  std::vector<std::string> luaFolders;
  std::map<std::string, std::vector<std::string>> luaGroups;  // package stem -> script keys
};

// ---- reading and checking ----

engine::Result<nlohmann::json> ReadDescription(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(path, &bytes))
    return engine::Status(kDescriptionUnreadable, "cannot read the package description " + path);
  auto desc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!desc.is_object())
    return engine::Status(kDescriptionUnreadable,
                          "the package description is not a JSON object: " + path);
  return desc;
}

// A sprite atlas's description names its sprites and its texture (a path relative to the source
// folder, which it may not leave); the texture's bytes go with the atlas.
bool ReadAtlasTexture(const fs::path& src, Asset& a, Problems& problems) {
  auto doc = nlohmann::json::parse(a.bytes.begin(), a.bytes.end(), nullptr, false);
  if (!doc.is_object() || !doc.contains("sprites") || !doc["sprites"].is_array() ||
      !doc.contains("texture") || !doc["texture"].is_string()) {
    problems.Add(kSourceInvalid, "sprite atlas " + a.path +
                                     " is not a JSON object with a \"texture\" and \"sprites\"");
    return false;
  }
  const std::string texture = Slashes(doc["texture"].get<std::string>());
  const fs::path rel(texture);
  const bool leaves =
      texture.empty() || rel.is_absolute() ||
      std::any_of(rel.begin(), rel.end(), [](const fs::path& p) { return p == ".."; });
  if (leaves) {
    problems.Add(kSourceInvalid, "sprite atlas " + a.path + " names the texture " + texture +
                                     " outside the source folder");
    return false;
  }
  if (!ReadFile(src / rel, &a.atlasTexture)) {
    problems.Add(kSourceUnreadable,
                 "cannot read the texture " + texture + " of sprite atlas " + a.path);
    return false;
  }
  return true;
}

void AddAsset(Plan& plan, Package& pkg, const fs::path& src, const std::string& rel,
              Problems& problems) {
  std::string key = Lower(rel);
  if (auto it = plan.assets.find(key); it != plan.assets.end()) {
    problems.Add(kDescriptionInvalid, "asset " + rel + " is in two packages: " +
                                          it->second.package + " and " + pkg.name);
    return;
  }
  Asset a;
  a.path = rel;
  a.package = pkg.name;
  a.ext = Lower(fs::path(rel).extension().string());
  if (!ReadFile(src / rel, &a.bytes)) {
    problems.Add(kSourceUnreadable, "cannot read asset " + rel);
    return;
  }
  if (a.ext == engine::package::kSpriteAtlasFileExtension && !ReadAtlasTexture(src, a, problems))
    return;
  plan.byStem.emplace(StripExtension(key), key);
  plan.assets.emplace(key, std::move(a));
  plan.assetOrder.push_back(key);
  pkg.assets.push_back(key);
}

// The described packages and their assets (a folder stands for every file under it, sorted).
// False when the package list itself is unusable.
bool GatherPackages(const nlohmann::json& desc, const fs::path& src, Plan& plan,
                    Problems& problems) {
  auto list = desc.find("packages");
  if (list == desc.end()) return true;
  if (!list->is_array()) {
    problems.Add(kDescriptionInvalid, "\"packages\" is not a list");
    return false;
  }
  for (const auto& p : *list) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
      problems.Add(kDescriptionInvalid, "a package without a \"name\"");
      continue;
    }
    Package pkg;
    pkg.name = Slashes(p["name"].get<std::string>());
    if (pkg.name.empty() || pkg.name.find("..") != std::string::npos || pkg.name[0] == '/') {
      problems.Add(kDescriptionInvalid, "package name " + pkg.name + " leaves the package root");
      continue;
    }
    if (auto d = p.find("dependencies"); d != p.end() && d->is_array())
      for (const auto& dep : *d)
        if (dep.is_string()) pkg.extraDeps.push_back(Slashes(dep.get<std::string>()));
    Package& ref = plan.packages.emplace_back(std::move(pkg));
    auto assets = p.find("assets");
    if (assets == p.end() || !assets->is_array()) continue;
    for (const auto& item : *assets) {
      if (!item.is_string()) continue;
      std::string rel = Slashes(item.get<std::string>());
      std::error_code ec;
      if (!fs::is_directory(src / rel, ec)) {
        AddAsset(plan, ref, src, rel, problems);
        continue;
      }
      std::vector<std::string> files;
      for (const auto& f : fs::recursive_directory_iterator(src / rel, ec))
        if (f.is_regular_file())
          files.push_back(Slashes(fs::relative(f.path(), src).generic_string()));
      std::sort(files.begin(), files.end());
      for (const auto& f : files) AddAsset(plan, ref, src, f, problems);
    }
  }
  return true;
}

// The Lua scripts under the description's Lua source, grouped by folder, and one package per
// group and Lua folder.
void GatherLuaScripts(const nlohmann::json& desc, const fs::path& src, Plan& plan,
                      Problems& problems) {
  auto lua = desc.find("lua");
  if (lua == desc.end() || !lua->is_object()) return;
  std::string luaSource = Slashes(lua->value("source", std::string("Lua")));
  if (auto f = lua->find("folders"); f != lua->end() && f->is_array()) {
    for (const auto& v : *f)
      if (v.is_string()) plan.luaFolders.push_back(v.get<std::string>());
  } else {
    plan.luaFolders = {"lua"};
  }
  for (const auto& folder : plan.luaFolders)
    if (folder != "lua" && folder != "lua32" && folder != "lua64")
      problems.Add(kDescriptionInvalid, "unknown Lua folder " + folder + " (lua, lua32 or lua64)");
  std::error_code ec;
  std::vector<std::string> scripts;
  for (const auto& f : fs::recursive_directory_iterator(src / luaSource, ec))
    if (f.is_regular_file() && Lower(f.path().extension().string()) == ".lua")
      scripts.push_back(Slashes(fs::relative(f.path(), src).generic_string()));
  if (ec) problems.Add(kSourceUnreadable, "cannot read the Lua folder " + luaSource);
  std::sort(scripts.begin(), scripts.end());
  for (const auto& rel : scripts) {
    std::string inside = Slashes(fs::relative(src / rel, src / luaSource).generic_string());
    std::string folder = fs::path(inside).parent_path().generic_string();
    std::string stem = "lua";
    if (!folder.empty()) {
      std::replace(folder.begin(), folder.end(), '/', '_');
      stem += "_" + Lower(folder);
    }
    Asset a;
    a.path = rel;
    a.ext = ".lua";
    if (!ReadFile(src / rel, &a.bytes)) {
      problems.Add(kSourceUnreadable, "cannot read script " + rel);
      continue;
    }
    std::string key = Lower(rel);
    plan.assets.emplace(key, std::move(a));
    plan.luaGroups[stem].push_back(key);
  }
  for (const auto& folder : plan.luaFolders) {
    for (const auto& [stem, keys] : plan.luaGroups) {
      Package pkg;
      pkg.name = folder + "/" + stem + ".bundle";
      pkg.assets = keys;
      plan.packages.push_back(std::move(pkg));
    }
  }
}

// Package names are unique and none is the manifest package's.
void CheckPackageNames(Plan& plan, const std::string& rootName, Problems& problems) {
  for (const auto& p : plan.packages)
    if (!plan.names.insert(p.name).second)
      problems.Add(kDescriptionInvalid, "package " + p.name + " is described twice");
  if (plan.names.count(rootName))
    problems.Add(kDescriptionInvalid, "a package may not be named like the root: " + rootName);
}

// Every image decodes (the client would fail on it later, far from its cause).
void CheckImages(const Plan& plan, Problems& problems) {
  for (const auto& key : plan.assetOrder) {
    const Asset& a = plan.assets.at(key);
    const bool atlas = a.ext == engine::package::kSpriteAtlasFileExtension;
    if (!IsImage(a.ext) && !atlas) continue;
    engine::Texture2D check(0, 0);
    if (!check.LoadImage(atlas ? a.atlasTexture : a.bytes))
      problems.Add(kSourceInvalid, (atlas ? "the texture of sprite atlas " : "image ") + a.path +
                                       " cannot be decoded");
  }
}

// The assets each template or scene names (by path, with or without extension), then the
// packages each package depends on: those of its assets' dependencies and its hand-made list.
void ResolveDependencies(Plan& plan, Problems& problems) {
  for (const auto& key : plan.assetOrder) {
    Asset& a = plan.assets[key];
    if (a.ext != ".prefab" && a.ext != ".scene") continue;
    auto doc = nlohmann::json::parse(a.bytes.begin(), a.bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      problems.Add(kSourceInvalid, (a.ext == ".scene" ? "scene " : "object template ") + a.path +
                                       " is not a JSON object");
      continue;
    }
    if (a.ext == ".scene" && (!doc.contains("roots") || !doc["roots"].is_array()))
      problems.Add(kSourceInvalid, "scene " + a.path + " has no \"roots\" list");
    std::vector<std::string> strings;
    CollectStrings(doc, strings);
    std::set<std::string> seen;
    for (const auto& s : strings) {
      std::string k = Lower(Slashes(s));
      if (!plan.assets.count(k)) {
        auto it = plan.byStem.find(k);
        if (it == plan.byStem.end()) continue;
        k = it->second;
      }
      if (k == key || !seen.insert(k).second || plan.assets[k].package.empty()) continue;
      a.deps.push_back(plan.assets[k].path);
    }
  }
  for (auto& p : plan.packages) {
    for (const auto& key : p.assets)
      for (const auto& dep : plan.assets[key].deps) {
        const std::string& other = plan.assets[Lower(dep)].package;
        if (other != p.name) p.deps.insert(other);
      }
    for (const auto& d : p.extraDeps) {
      if (!plan.names.count(d))
        problems.Add(kDescriptionInvalid,
                     "package " + p.name + " depends on " + d + ", which is not described");
      else if (d != p.name)
        p.deps.insert(d);
    }
  }
}

// ---- writing ----

void AddObjects(PackageWriter& w, const std::string& key, const Asset& a) {
  if (a.ext == engine::package::kSpriteAtlasFileExtension) {
    engine::package::AddSpriteAtlasObjects(w, key, a.atlasTexture, a.bytes);
    return;
  }
  engine::package::AddFileObjects(w, key, a.path, a.ext, a.bytes);
}

// The package files, scrambled with the key; each is recorded in the manifest with the hash of
// its plain bytes and its dependencies.
void WritePackages(const Plan& plan, const fs::path& out, std::uint8_t key,
                   engine::AssetBundleManifest& manifest, Packed& packed, Problems& problems) {
  for (const auto& p : plan.packages) {
    PackageWriter w(p.name);
    for (const auto& assetKey : p.assets) AddObjects(w, assetKey, plan.assets.at(assetKey));
    std::vector<std::uint8_t> bytes = w.Build();
    engine::AssetBundleManifest::BundleInfo info;
    info.name = p.name;
    info.hash = engine::Hash128::Compute(bytes);
    info.dependencies.assign(p.deps.begin(), p.deps.end());
    manifest.AddBundle(std::move(info));
    engine::package::Scramble(bytes, key);
    if (!WriteFile(out / p.name, bytes.data(), bytes.size()))
      problems.Add(kWriteFailed, "cannot write " + p.name);
    packed.packages.push_back(p.name);
  }
}

// The manifest package, named like the root and stored plain.
void WriteManifest(const engine::AssetBundleManifest& manifest, const fs::path& out,
                   const std::string& rootName, Problems& problems) {
  PackageWriter w(rootName);
  std::string json = manifest.ToJson();
  w.AddObject(Lower(std::string(engine::package::kManifestAssetName)), ObjectType::Manifest,
              {json.begin(), json.end()});
  auto bytes = w.Build();
  if (!WriteFile(out / rootName, bytes.data(), bytes.size()))
    problems.Add(kWriteFailed, "cannot write the manifest");
}

// The asset layer's maps: the bundle map (described assets, then every script under its package
// of the first Lua folder), the asset dependency map in packing order, and the package
// dependency map from the manifest.
bool WriteMaps(const Plan& plan, const engine::AssetBundleManifest& manifest,
               const std::string& root) {
  std::vector<std::pair<std::string, std::string>> bundleMap;
  assets::DepEntries assetDeps;
  for (const auto& key : plan.assetOrder) {
    const Asset& a = plan.assets.at(key);
    bundleMap.emplace_back(a.path, a.package);
    assetDeps.emplace_back(a.path, a.deps);
  }
  if (!plan.luaFolders.empty())
    for (const auto& [stem, keys] : plan.luaGroups)
      for (const auto& key : keys)
        bundleMap.emplace_back(plan.assets.at(key).path,
                               plan.luaFolders.front() + "/" + stem + ".bundle");
  return assets::AssetBundleMap::SaveTxt(root, bundleMap) &&
         assets::AssetDepMap::SaveTxt(root, assetDeps) &&
         assets::BundleDepMap::SaveTxt(root, &manifest);
}

// Per Lua folder, "ab_files.txt": the folder's script packages, one a line.
bool WriteLuaLists(const Plan& plan, const fs::path& out) {
  bool written = true;
  for (const auto& folder : plan.luaFolders) {
    std::string list;
    for (const auto& [stem, keys] : plan.luaGroups) list += folder + "/" + stem + ".bundle\n";
    written = WriteText(out / folder / "ab_files.txt", list) && written;
  }
  return written;
}

}  // namespace

engine::Result<Packed> Pack(const Options& o) {
  auto desc = ReadDescription(o.description);
  if (!desc) return desc.status();
  const fs::path src(o.source);
  const fs::path out(o.out);
  std::string rootName = out.filename().string();
  if (rootName.empty()) rootName = out.parent_path().filename().string();

  Plan plan;
  Problems problems;
  if (!GatherPackages(*desc, src, plan, problems)) return problems.ToStatus();
  GatherLuaScripts(*desc, src, plan, problems);
  CheckPackageNames(plan, rootName, problems);
  CheckImages(plan, problems);
  ResolveDependencies(plan, problems);
  if (!problems.empty()) return problems.ToStatus();

  Packed packed;
  engine::AssetBundleManifest manifest;
  WritePackages(plan, out, o.key, manifest, packed, problems);
  WriteManifest(manifest, out, rootName, problems);
  bool maps = WriteMaps(plan, manifest, o.out);
  if (!(WriteLuaLists(plan, out) && maps))
    problems.Add(kWriteFailed, "cannot write the maps into " + o.out);
  if (!problems.empty()) return problems.ToStatus();
  return packed;
}

int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (arg == "--source") {
      o.source = value();
    } else if (arg == "--description") {
      o.description = value();
    } else if (arg == "--out") {
      o.out = value();
    } else if (arg == "--key") {
      std::string v = value();
      char* end = nullptr;
      unsigned long k = std::strtoul(v.c_str(), &end, 0);
      if (v.empty() || *end || k > 255) {
        std::cerr << "pack: --key takes a byte (0..255, decimal or 0x..)\n";
        return 2;
      }
      o.key = static_cast<std::uint8_t>(k);
    } else {
      std::cerr << "pack: unknown option " << arg << "\n";
      return 2;
    }
  }
  if (o.source.empty() || o.description.empty() || o.out.empty()) {
    std::cerr << "usage: pack --source DIR --description FILE --out DIR [--key N]\n";
    return 2;
  }
  auto packed = Pack(o);
  if (!packed) {
    std::size_t start = 0;
    const std::string& message = packed.message();
    while (start <= message.size()) {
      std::size_t end = message.find('\n', start);
      if (end == std::string::npos) end = message.size();
      std::cerr << "pack: " << message.substr(start, end - start) << "\n";
      start = end + 1;
    }
    return 1;
  }
  std::cout << "pack: " << packed->packages.size() << " packages written to " << o.out << "\n";
  return 0;
}

}  // namespace pack
