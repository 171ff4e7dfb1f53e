// LuaConst: the Lua host's folder settings and debugger switches; LuaHostSettings: what the Lua
// host reads of the application constants and the resource paths.
//
// The folders are computed from the application's current folders at each read (the program
// configures them at start-up, after static initialisation). Main thread only.
#pragma once

#include <string>

namespace app {

class LuaConst {
 public:
  // application data folder + "/client-code/LuaFramework/Lua"
  static std::string luaDir();
  // application data folder + "/client-code/LuaFramework/ToLua/Lua"
  static std::string toluaDir();
  static constexpr const char* osDir = "Android";
  // "{0}/{1}/Lua" with the persistent data folder and osDir
  static std::string luaResDir();
  // luaResDir() + "/mobdebug/"
  static std::string zbsDir();

  static inline bool openLuaSocket = true;
  static inline bool openZbsDebugger = false;
};

// The application constants and resource paths the Lua host reads, in one place. They follow
// `AppConst` (switches `LuaBundleMode` and `LuaByteMode`, true by default and overridable from the
// device profile as "AppConst.LuaBundleMode" and "AppConst.LuaByteMode"), `ResourcesPath`
// (`localBundlePath`) and `ResourcesSetting` (`BundleExtensions`, the package folder name).
class LuaHostSettings {
 public:
  static bool LuaBundleMode();
  static bool LuaByteMode();
  // The writable package folder, ending in '/' (the persistent data folder followed by the
  // platform's package folder, e.g. ".../DataAndroid/").
  static std::string LocalBundlePath();
  static std::string BundleExtensions() { return ".bundle"; }
  // The package root inside the package folder.
  static constexpr const char* AssetBundleFolder = "AssetBundle";
  // The Lua folders: plain sources, and byte code for 64-bit and 32-bit processes.
  static constexpr const char* LuaFolder = "lua";
  static constexpr const char* Lua64Folder = "lua64";
  static constexpr const char* Lua32Folder = "lua32";
};

}  // namespace app
