#include "app/lua_const.h"

#include "engine/application.h"

namespace app {

std::string LuaConst::luaDir() {
  return engine::Application::dataPath() + "/client-code/LuaFramework/Lua";
}

std::string LuaConst::toluaDir() {
  return engine::Application::dataPath() + "/client-code/LuaFramework/ToLua/Lua";
}

std::string LuaConst::luaResDir() {
  return engine::Application::persistentDataPath() + "/" + osDir + "/Lua";
}

std::string LuaConst::zbsDir() { return luaResDir() + "/mobdebug/"; }

}  // namespace app
