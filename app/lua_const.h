// LuaConst: the Lua host's folder settings and debugger switches.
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

}  // namespace app
