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

namespace app {
namespace {

// The platform's writable root and its package folder name.
std::string LocalPath() {
  using engine::RuntimePlatform;
  switch (engine::Application::platform()) {
    case RuntimePlatform::WindowsPlayer:
      return engine::Application::dataPath() + "/../";
    case RuntimePlatform::OSXPlayer:
      return "./";
    case RuntimePlatform::WebGLPlayer:
      return engine::Application::streamingAssetsPath() + "/";
    default:
      return engine::Application::persistentDataPath() + "/";
  }
}

const char* BundleFolder() {
  using engine::RuntimePlatform;
  switch (engine::Application::platform()) {
    case RuntimePlatform::OSXPlayer:
      return "DataMAC";
    case RuntimePlatform::IPhonePlayer:
      return "DataIOS";
    case RuntimePlatform::Android:
      return "DataAndroid";
    case RuntimePlatform::WebGLPlayer:
      return "DataWeb";
    default:
      return "DataPC";
  }
}

}  // namespace

bool LuaHostSettings::LuaBundleMode() {
  return engine::Application::ProfileBool("AppConst.LuaBundleMode", true);
}

bool LuaHostSettings::LuaByteMode() {
  return engine::Application::ProfileBool("AppConst.LuaByteMode", true);
}

std::string LuaHostSettings::LocalBundlePath() { return LocalPath() + BundleFolder() + "/"; }

}  // namespace app
