#include "app/lua_loader.h"

#include <cctype>

#include "app/app_const.h"
#include "app/resources_setting.h"

namespace app {
namespace {

void EraseAll(std::string& text, std::string_view what) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
    text.erase(at, what.size());
}

}  // namespace

LuaLoader::LuaLoader() : LuaLoader(AppConst::LuaBundleMode) {}

LuaLoader::LuaLoader(bool bundleMode) : bridge::ScriptLoader(true) { SetBundleMode(bundleMode); }

std::string LuaLoader::BundleKey(std::string_view bundleName, std::string_view p_lua_name) {
  std::string name(bundleName);
  EraseAll(name, std::string(p_lua_name) + "/");
  EraseAll(name, ResourcesSetting::BundleExtensions);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void LuaLoader::AddBundle(std::shared_ptr<const bridge::IScriptPackage> bundle,
                          std::string_view bundleName, std::string_view p_lua_name) {
  AddSearchBundle(BundleKey(bundleName, p_lua_name), std::move(bundle));
}

}  // namespace app
