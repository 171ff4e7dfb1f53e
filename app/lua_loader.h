// LuaLoader: the host's script file utility. It becomes the bridge's current script loader when
// constructed, takes its bundle mode from the application constants, and registers the loaded
// Lua bundles under their normalised names.
//
// Main thread only. Owned by the Lua manager; registered packages are shared with it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/script_loader.h"

namespace app {

class LuaLoader : public bridge::ScriptLoader {
 public:
  // Bundle mode: `LuaBundleMode` of the application constants.
  LuaLoader();
  explicit LuaLoader(bool bundleMode);

  // Registers `bundle` (null for a bundle that failed to load) under `bundleName` with every
  // "<p_lua_name>/" and every bundle extension removed, in lower case: "lua/Lua_Logic.bundle"
  // with "lua" is registered as "lua_logic".
  void AddBundle(std::shared_ptr<const bridge::IScriptPackage> bundle, std::string_view bundleName,
                 std::string_view p_lua_name);
  static std::string BundleKey(std::string_view bundleName, std::string_view p_lua_name);

  // The script from the registered bundles (in bundle mode) or the search paths.
  std::optional<Script> ReadFile(std::string_view fileName) const override {
    return ScriptLoader::ReadFile(fileName);
  }
};

}  // namespace app
