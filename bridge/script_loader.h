// ScriptLoader: where the bridge reads Lua scripts from (the script file utility).
//
// A script is looked up first in the registered script packages (the search-bundle table: package
// name to loaded package), then in the search paths, in the order they were added. A module name
// "Logic/Game" (or "Logic.Game") is the file "Logic/Game.lua"; in a package it is the entry
// "Game.lua" of the package registered as "lua_logic" (the folder path in lower case, slashes as
// underscores, after "lua"); a script at the root ("Main.lua") lives in the package "lua".
//
// Main thread only. The most recently constructed loader is the current one (Current()) until it
// is destroyed; a LuaState without an explicit loader reads through the current one.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

// A loaded package of scripts (a content package of the asset layer, or a test double).
class IScriptPackage {
 public:
  virtual ~IScriptPackage() = default;
  // The bytes of the entry `entryName` ("Game.lua"), or nothing when the package lacks it.
  virtual std::optional<std::string> ReadScript(std::string_view entryName) const = 0;
};

class ScriptLoader {
 public:
  // A loader becomes the current one unless `makeCurrent` is false.
  explicit ScriptLoader(bool makeCurrent = true);
  virtual ~ScriptLoader();
  ScriptLoader(const ScriptLoader&) = delete;
  ScriptLoader& operator=(const ScriptLoader&) = delete;

  static ScriptLoader* Current();

  // Whether scripts are expected in packages (the search paths are still consulted after them).
  bool BundleMode() const { return m_BundleMode; }
  void SetBundleMode(bool bundleMode) { m_BundleMode = bundleMode; }

  // Registers a package under a name (kept as given; lookups use lower case names). A null
  // package is kept as registered but finds nothing. A second registration replaces the first.
  void AddSearchBundle(std::string name, std::shared_ptr<const IScriptPackage> package);
  bool HasSearchBundle(std::string_view name) const;
  // Adds a folder to search (a trailing slash is optional); duplicates are ignored.
  void AddSearchPath(std::string dir);
  const std::vector<std::string>& SearchPaths() const { return m_SearchPaths; }

  // The file name of a module name: "Logic.Game" -> "Logic/Game.lua"; names ending in ".lua"
  // are kept.
  static std::string ModuleFileName(std::string_view moduleName);

  // The script's bytes and the name it was found under (for chunk names), or nothing.
  struct Script {
    std::string bytes;
    std::string origin;  // "lua_logic/Game.lua" or the file's path
  };
  virtual std::optional<Script> ReadFile(std::string_view fileName) const;

 private:
  bool m_BundleMode = false;
  std::map<std::string, std::shared_ptr<const IScriptPackage>, std::less<>> m_Bundles;
  std::vector<std::string> m_SearchPaths;
  ScriptLoader* m_Previous = nullptr;
  bool m_IsCurrent = false;
};

}  // namespace bridge
