// LuaHotfixSettings: the settings of the script hot-reload tool (which scripts to reload, and the
// key combination that asks for it).
//
// `instance()` loads the record once by the name "LuaHotfixSettings" from the application's
// built-in resources; the headless host ships none, so the instance holds the defaults below.
// The keys are read through a key-state seam: the headless host has no keyboard, so no key is
// ever down unless a test (or a future input layer) fills the seam `keyInput`.
//
// Main thread only. The instance is owned by the process; GetReloadFiles returns a new list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/seam.h"

namespace app {

// The keys the tool can be bound to.
enum class KeyCode { None = 0, LeftControl, F5 };

class LuaHotfixSettings {
 public:
  // What the keyboard says about a key in this frame.
  struct KeyInput {
    std::function<bool(KeyCode)> getKey;      // held
    std::function<bool(KeyCode)> getKeyDown;  // went down in this frame
  };
  // The key-state seam (empty functions: no key is down).
  static inline engine::Seam<KeyInput> keyInput{"LuaHotfixSettings.keyInput"};

  // The record loaded once by the name "LuaHotfixSettings" (the defaults in the headless host).
  static LuaHotfixSettings& instance();

  KeyCode shortcut_1 = KeyCode::LeftControl;
  KeyCode shortcut_2 = KeyCode::F5;
  std::vector<std::string> searchFolders;
  bool reloadOnlySpecFiles = false;
  std::vector<std::string> specFiles;

  // The script files to reload: with reloadOnlySpecFiles, each entry of specFiles that starts
  // with "Assets/", its project prefix ("Assets/client-code/LuaFramework/Lua") turned into the
  // Lua folder (LuaConst::luaDir()); else every "*.lua" file under each search folder (relative
  // to the Lua folder, in folder order), or under the Lua folder when there is none. Files of one
  // folder come sorted by path; a folder that does not exist adds nothing (warning).
  std::vector<std::string> GetReloadFiles() const;
  // No key set: false; one key set: whether it went down in this frame; both: whether one is
  // held and the other went down in this frame.
  bool HasPressedHotfixKey() const;
};

}  // namespace app
