#include "tools/pack/packer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/asset_bundle_manifest.h"
#include "engine/texture.h"

namespace pack {
namespace fs = std::filesystem;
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

struct Asset {
  std::string path;  // as written, relative to the source folder
  std::string package;
  std::vector<std::uint8_t> bytes;
  std::string ext;  // lower case, with the dot
  std::vector<std::string> deps;
};

struct Package {
  std::string name;
  std::vector<std::string> assets;  // asset paths in order
  std::set<std::string> deps;       // package names
  std::vector<std::string> extraDeps;
  bool lua = false;
};

bool IsImage(const std::string& ext) {
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp";
}

std::string JoinDeps(const std::vector<std::string>& deps) {
  std::string s;
  for (std::size_t i = 0; i < deps.size(); ++i) s += deps[i] + (i + 1 < deps.size() ? "," : "");
  return s;
}

}  // namespace

Result Pack(const Options& o) {
  Result r;
  auto error = [&](std::string text) { r.errors.push_back(std::move(text)); };
  std::vector<std::uint8_t> descBytes;
  if (!ReadFile(o.description, &descBytes)) {
    error("cannot read the package description " + o.description);
    return r;
  }
  auto desc = nlohmann::json::parse(descBytes.begin(), descBytes.end(), nullptr, false);
  if (!desc.is_object()) {
    error("the package description is not a JSON object: " + o.description);
    return r;
  }
  const fs::path src(o.source);
  const fs::path out(o.out);
  std::string rootName = out.filename().string();
  if (rootName.empty()) rootName = out.parent_path().filename().string();

  std::vector<Package> packages;
  std::map<std::string, Asset> assets;        // by lower-case path
  std::map<std::string, std::string> byStem;  // lower-case path without extension -> key
  std::vector<std::string> assetOrder;
  auto addAsset = [&](Package& pkg, const std::string& rel) {
    std::string key = Lower(rel);
    if (assets.count(key)) {
      error("asset " + rel + " is in two packages: " + assets[key].package + " and " + pkg.name);
      return;
    }
    Asset a;
    a.path = rel;
    a.package = pkg.name;
    a.ext = Lower(fs::path(rel).extension().string());
    if (!ReadFile(src / rel, &a.bytes)) {
      error("cannot read asset " + rel);
      return;
    }
    byStem.emplace(StripExtension(key), key);
    assets.emplace(key, std::move(a));
    assetOrder.push_back(key);
    pkg.assets.push_back(key);
  };

  if (auto list = desc.find("packages"); list != desc.end()) {
    if (!list->is_array()) {
      error("\"packages\" is not a list");
      return r;
    }
    for (const auto& p : *list) {
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
        error("a package without a \"name\"");
        continue;
      }
      Package pkg;
      pkg.name = Slashes(p["name"].get<std::string>());
      if (pkg.name.empty() || pkg.name.find("..") != std::string::npos || pkg.name[0] == '/') {
        error("package name " + pkg.name + " leaves the package root");
        continue;
      }
      if (auto d = p.find("dependencies"); d != p.end() && d->is_array())
        for (const auto& dep : *d)
          if (dep.is_string()) pkg.extraDeps.push_back(Slashes(dep.get<std::string>()));
      packages.push_back(std::move(pkg));
      Package& ref = packages.back();
      if (auto a = p.find("assets"); a != p.end() && a->is_array()) {
        for (const auto& item : *a) {
          if (!item.is_string()) continue;
          std::string rel = Slashes(item.get<std::string>());
          std::error_code ec;
          if (fs::is_directory(src / rel, ec)) {
            std::vector<std::string> files;
            for (const auto& f : fs::recursive_directory_iterator(src / rel, ec))
              if (f.is_regular_file())
                files.push_back(Slashes(fs::relative(f.path(), src).generic_string()));
            std::sort(files.begin(), files.end());
            for (const auto& f : files) addAsset(ref, f);
          } else {
            addAsset(ref, rel);
          }
        }
      }
    }
  }

  // Lua packages.
  std::vector<std::string> luaFolders;
  std::map<std::string, std::vector<std::string>> luaGroups;  // package stem -> asset keys
  if (auto lua = desc.find("lua"); lua != desc.end() && lua->is_object()) {
    std::string luaSource = Slashes(lua->value("source", std::string("Lua")));
    if (auto f = lua->find("folders"); f != lua->end() && f->is_array()) {
      for (const auto& v : *f)
        if (v.is_string()) luaFolders.push_back(v.get<std::string>());
    } else {
      luaFolders = {"lua"};
    }
    for (const auto& folder : luaFolders)
      if (folder != "lua" && folder != "lua32" && folder != "lua64")
        error("unknown Lua folder " + folder + " (lua, lua32 or lua64)");
    std::error_code ec;
    std::vector<std::string> scripts;
    for (const auto& f : fs::recursive_directory_iterator(src / luaSource, ec))
      if (f.is_regular_file() && Lower(f.path().extension().string()) == ".lua")
        scripts.push_back(Slashes(fs::relative(f.path(), src).generic_string()));
    if (ec) error("cannot read the Lua folder " + luaSource);
    std::sort(scripts.begin(), scripts.end());
    for (const auto& rel : scripts) {
      std::string inside = Slashes(fs::relative(src / rel, src / luaSource).generic_string());
      std::string folder = fs::path(inside).parent_path().generic_string();
      std::string stem = "lua";
      if (!folder.empty()) {
        std::replace(folder.begin(), folder.end(), '/', '_');
        stem += "_" + Lower(folder);
      }
      std::string key = Lower(rel);
      Asset a;
      a.path = rel;
      a.ext = ".lua";
      if (!ReadFile(src / rel, &a.bytes)) {
        error("cannot read script " + rel);
        continue;
      }
      assets.emplace(key, std::move(a));
      luaGroups[stem].push_back(key);
    }
    for (const auto& folder : luaFolders) {
      for (const auto& [stem, keys] : luaGroups) {
        Package pkg;
        pkg.name = folder + "/" + stem + ".bundle";
        pkg.assets = keys;
        pkg.lua = true;
        packages.push_back(std::move(pkg));
      }
    }
  }

  std::set<std::string> names;
  for (const auto& p : packages)
    if (!names.insert(p.name).second) error("package " + p.name + " is described twice");
  if (names.count(rootName)) error("a package may not be named like the root: " + rootName);

  // Dependencies of templates and scenes on other packed assets.
  for (auto& key : assetOrder) {
    Asset& a = assets[key];
    if (a.ext != ".prefab" && a.ext != ".scene") continue;
    auto doc = nlohmann::json::parse(a.bytes.begin(), a.bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
      error((a.ext == ".scene" ? "scene " : "object template ") + a.path + " is not a JSON object");
      continue;
    }
    if (a.ext == ".scene" && (!doc.contains("roots") || !doc["roots"].is_array()))
      error("scene " + a.path + " has no \"roots\" list");
    std::vector<std::string> strings;
    CollectStrings(doc, strings);
    std::set<std::string> seen;
    for (const auto& s : strings) {
      std::string k = Lower(Slashes(s));
      if (!assets.count(k)) {
        auto it = byStem.find(k);
        if (it == byStem.end()) continue;
        k = it->second;
      }
      if (k == key || !seen.insert(k).second || assets[k].package.empty()) continue;
      a.deps.push_back(assets[k].path);
    }
  }
  for (auto& p : packages) {
    for (const auto& key : p.assets)
      for (const auto& dep : assets[key].deps) {
        const std::string& other = assets[Lower(dep)].package;
        if (other != p.name) p.deps.insert(other);
      }
    for (const auto& d : p.extraDeps) {
      if (!names.count(d))
        error("package " + p.name + " depends on " + d + ", which is not described");
      else if (d != p.name)
        p.deps.insert(d);
    }
  }
  if (!r.errors.empty()) return r;

  // Package files.
  engine::AssetBundleManifest manifest;
  for (const auto& p : packages) {
    PackageWriter w(p.name);
    for (const auto& key : p.assets) {
      const Asset& a = assets[key];
      if (IsImage(a.ext)) {
        engine::Texture2D check(0, 0);
        if (!check.LoadImage(a.bytes)) {
          error("image " + a.path + " cannot be decoded");
          continue;
        }
        w.AddObject(key, ObjectType::Texture2D, a.bytes);
        std::string sprite = "{}";
        w.AddObject(key, ObjectType::Sprite, {sprite.begin(), sprite.end()});
      } else if (a.ext == ".prefab") {
        w.AddObject(key, ObjectType::GameObject, a.bytes);
      } else if (a.ext == ".scene") {
        w.AddScene(a.path);
        w.AddObject(key, ObjectType::Scene, a.bytes);
      } else if (a.ext == ".shader") {
        w.AddObject(key, ObjectType::Shader, a.bytes);
      } else {
        w.AddObject(key, ObjectType::TextAsset, a.bytes);
      }
    }
    std::vector<std::uint8_t> bytes = w.Build();
    engine::AssetBundleManifest::BundleInfo info;
    info.name = p.name;
    info.hash = engine::Hash128::Compute(bytes);
    info.dependencies.assign(p.deps.begin(), p.deps.end());
    manifest.AddBundle(std::move(info));
    engine::package::Scramble(bytes, o.key);
    if (!WriteFile(out / p.name, bytes.data(), bytes.size())) error("cannot write " + p.name);
    r.packages.push_back(p.name);
  }
  {
    PackageWriter w(rootName);
    std::string json = manifest.ToJson();
    w.AddObject(Lower(std::string(engine::package::kManifestAssetName)), ObjectType::Manifest,
                {json.begin(), json.end()});
    auto bytes = w.Build();
    if (!WriteFile(out / rootName, bytes.data(), bytes.size())) error("cannot write the manifest");
  }

  // Maps and lists.
  std::string bundleMap;
  for (const auto& key : assetOrder)
    bundleMap += assets[key].path + ":" + assets[key].package + "\n";
  if (!luaFolders.empty())
    for (const auto& [stem, keys] : luaGroups)
      for (const auto& key : keys)
        bundleMap += assets[key].path + ":" + luaFolders.front() + "/" + stem + ".bundle\n";
  std::string assetDeps;
  int i = 0;
  for (const auto& key : assetOrder) {
    const Asset& a = assets[key];
    assetDeps += std::to_string(i++) + "\t" + a.path + "\t" + std::to_string(a.deps.size()) + "\t" +
                 JoinDeps(a.deps) + "\n";
  }
  std::string bundleDeps;
  i = 0;
  for (const auto& name : manifest.GetAllAssetBundles()) {
    auto deps = manifest.GetAllDependencies(name);
    bundleDeps += std::to_string(i++) + "\t" + name + "\t" + std::to_string(deps.size()) + "\t" +
                  JoinDeps(deps) + "\n";
  }
  bool written = WriteText(out / "bundle_map.txt", bundleMap) &&
                 WriteText(out / "asset_dep_map.txt", assetDeps) &&
                 WriteText(out / "bundle_dep_map.txt", bundleDeps);
  for (const auto& folder : luaFolders) {
    std::string list;
    for (const auto& [stem, keys] : luaGroups) list += folder + "/" + stem + ".bundle\n";
    written = WriteText(out / folder / "ab_files.txt", list) && written;
  }
  if (!written) error("cannot write the maps into " + o.out);
  r.ok = r.errors.empty();
  return r;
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
  Result r = Pack(o);
  for (const auto& e : r.errors) std::cerr << "pack: " << e << "\n";
  if (!r.ok) return 1;
  std::cout << "pack: " << r.packages.size() << " packages written to " << o.out << "\n";
  return 0;
}

}  // namespace pack
