#include "app/lua_hotfix_settings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/lua_const.h"
#include "engine/application.h"
#include "engine/log.h"

namespace app {
namespace {

const LuaHotfixSettings::KeyInput& Keys() { return *LuaHotfixSettings::keyInput; }

bool GetKey(KeyCode key) { return key != KeyCode::None && Keys().getKey && Keys().getKey(key); }
bool GetKeyDown(KeyCode key) {
  return key != KeyCode::None && Keys().getKeyDown && Keys().getKeyDown(key);
}

// Every "*.lua" file under `dir`, recursively, sorted by path.
void AddLuaFiles(const std::string& dir, std::vector<std::string>* out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    engine::Debug::LogWarning("LuaHotfixSettings: no folder " + dir);
    return;
  }
  std::vector<std::string> found;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".lua")
      found.push_back(it->path().generic_string());
  }
  if (ec) engine::Debug::LogWarning("LuaHotfixSettings: reading " + dir + ": " + ec.message());
  std::sort(found.begin(), found.end());
  out->insert(out->end(), found.begin(), found.end());
}

}  // namespace

LuaHotfixSettings& LuaHotfixSettings::instance() {
  // The application's built-in resources would provide the stored record; the host has none.
  static LuaHotfixSettings settings;
  return settings;
}

std::vector<std::string> LuaHotfixSettings::GetReloadFiles() const {
  const std::string luaDir = LuaConst::luaDir();
  std::vector<std::string> files;
  if (reloadOnlySpecFiles) {
    std::string prefix = luaDir;
    const std::string& dataPath = engine::Application::dataPath();
    if (prefix.compare(0, dataPath.size(), dataPath) == 0)
      prefix.replace(0, dataPath.size(), "Assets");
    for (const std::string& file : specFiles) {
      if (file.rfind("Assets/", 0) != 0) continue;
      if (file.rfind(prefix, 0) == 0)
        files.push_back(luaDir + file.substr(prefix.size()));
      else
        files.push_back(file);
    }
  } else if (!searchFolders.empty()) {
    for (const std::string& folder : searchFolders)
      AddLuaFiles((std::filesystem::path(luaDir) / folder).generic_string(), &files);
  } else {
    AddLuaFiles(luaDir, &files);
  }
  return files;
}

bool LuaHotfixSettings::HasPressedHotfixKey() const {
  bool has1 = shortcut_1 != KeyCode::None;
  bool has2 = shortcut_2 != KeyCode::None;
  if (has1 && has2)
    return (GetKey(shortcut_1) && GetKeyDown(shortcut_2)) ||
           (GetKey(shortcut_2) && GetKeyDown(shortcut_1));
  if (has1) return GetKeyDown(shortcut_1);
  if (has2) return GetKeyDown(shortcut_2);
  return false;
}

}  // namespace app
