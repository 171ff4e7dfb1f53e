// AbTestRoot: writes a package root for the package loader's tests: package files (optionally
// scrambled), the manifest package named like the root folder, and the bundle map.
//
//   AbTestRoot root("mytest");
//   root.Add("ui/a.bundle", {"ui/b.bundle"}, {{"assets/ui/a.txt", "text a"}});
//   root.Add("ui/b.bundle", {}, {});
//   root.Write();
//   loader.Init(root.path(), 0);
//
// Test code only (main thread). The root folder is removed when the object goes.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/asset_bundle_manifest.h"
#include "engine/package_format.h"

namespace assets {

class AbTestRoot {
 public:
  struct Object {
    std::string entry;
    std::string bytes;
    engine::package::ObjectType type = engine::package::ObjectType::TextAsset;
  };
  struct Package {
    std::string name;
    std::vector<std::string> dependencies;
    std::vector<Object> objects;
  };

  explicit AbTestRoot(const std::string& testName) {
    m_base = std::filesystem::temp_directory_path() /
             ("abloader_" + std::to_string(::getpid()) + "_" + testName);
    std::filesystem::remove_all(m_base);
    m_root = m_base / "AssetBundle";
    std::filesystem::create_directories(m_root);
  }
  ~AbTestRoot() {
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  AbTestRoot(const AbTestRoot&) = delete;
  AbTestRoot& operator=(const AbTestRoot&) = delete;

  std::string path() const { return m_root.string(); }
  std::string FullPath(const std::string& abPath) const { return (m_root / abPath).string(); }

  // A package with text objects (entry -> text); each entry also goes into the bundle map.
  void Add(std::string name, std::vector<std::string> dependencies,
           std::vector<std::pair<std::string, std::string>> texts) {
    Package p{std::move(name), std::move(dependencies), {}};
    for (auto& [entry, text] : texts) p.objects.push_back({entry, text});
    m_packages.push_back(std::move(p));
  }
  void Add(Package package) { m_packages.push_back(std::move(package)); }

  // Writes every package, the manifest package and the bundle map. With `scrambled`, package
  // files get their first byte combined with `key` (the manifest package stays plain).
  void Write(bool scrambled = false, std::uint8_t key = engine::package::kDefaultKey) {
    engine::AssetBundleManifest manifest;
    std::string map;
    for (const Package& p : m_packages) {
      engine::package::PackageWriter w(p.name);
      for (const Object& o : p.objects) {
        w.AddObject(o.entry, o.type, {o.bytes.begin(), o.bytes.end()});
        map += o.entry + ":" + p.name + "\n";
      }
      std::vector<std::uint8_t> bytes = w.Build();
      if (scrambled) engine::package::Scramble(bytes, key);
      WriteFile(p.name, bytes);
      manifest.AddBundle({p.name, engine::Hash128::Compute(bytes), p.dependencies});
    }
    engine::package::PackageWriter mw("AssetBundle");
    std::string json = manifest.ToJson();
    mw.AddObject("assetbundlemanifest", engine::package::ObjectType::Manifest,
                 {json.begin(), json.end()});
    WriteFile("AssetBundle", mw.Build());
    WriteText("bundle_map.txt", map);
  }

  void WriteFile(const std::string& rel, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::path file = m_root / rel;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void WriteText(const std::string& rel, const std::string& text) const {
    WriteFile(rel, {text.begin(), text.end()});
  }
  void Remove(const std::string& rel) const { std::filesystem::remove(m_root / rel); }

 private:
  std::filesystem::path m_base;
  std::filesystem::path m_root;
  std::vector<Package> m_packages;
};

}  // namespace assets
