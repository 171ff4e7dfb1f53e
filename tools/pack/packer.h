// The content packer: builds a package root ("AssetBundle") from a source folder and a package
// description, for the client's package loader.
//
// Description (JSON; paths relative to the source folder, "/" separators):
//   {"packages": [
//      {"name": "ui/login.bundle",
//       "assets": ["Assets/Arts/ui/panel/p_loginPanel.prefab", "Assets/Arts/ui/texture"],
//       "dependencies": ["ui/common.bundle"]},
//      {"name": "scene/login.bundle", "assets": ["Assets/Scenes/level_process/Login.scene"]}],
//    "lua": {"source": "Lua", "folders": ["lua", "lua32", "lua64"]}}
// An asset is a file or a folder (every file under it). By extension: .png .jpg .jpeg .tga
// .bmp give a Texture2D and a Sprite in one entry; .prefab an object template (JSON); .scene a
// scene (JSON {"roots": [...]}, listed as the package's scene); .shader a shader; .spriteatlas a
// sprite atlas (JSON {"tag", "texture": image path relative to the source folder, "sprites":
// [{"name", "x", "y", "width", "height", "pivotX", "pivotY"}]}: the texture and the atlas in one
// entry); anything else a text asset. A template or scene that names another packed asset's path in
// any of its texts depends on it, and its package on that asset's package; "dependencies" adds
// packages by hand. The Lua scripts under "source" go, per Lua folder F, into F/lua.bundle (scripts
// at the top), F/m_lua<folder>.bundle (scripts of one folder, "/" as "_", in lower case), with the
// list F/ab_files.txt; the scripts are stored as written (LuaJIT reads source and byte code alike).
//
// Output in the root: the package files with their first byte scrambled with the key, the
// manifest package named like the root folder (stored plain), and the maps of the asset layer
// ("bundle_map.txt", "asset_dep_map.txt", "bundle_dep_map.txt"), written by its own writers.
//
// Errors: Pack checks the whole description before it writes anything and reports every problem
// it found in one Status: the code of the first problem (PackCode) and one message line per
// problem. Single-threaded; no state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/package_format.h"
#include "engine/result.h"

namespace pack {

// The packer's failure codes (engine::Status::code()).
enum PackCode : int {
  kPackOk = 0,
  kDescriptionUnreadable = 1,  // the description file cannot be read or is not a JSON object
  kDescriptionInvalid = 2,     // a package is described wrongly (name, list, dependency, folder)
  kSourceUnreadable = 3,       // an asset, script or the Lua folder cannot be read
  kSourceInvalid = 4,          // a template, scene or image cannot be read as one
  kWriteFailed = 5,            // a package, the manifest or a map cannot be written
};
// The text of a code ("the package description is invalid", ...).
std::string_view CodeText(PackCode code);

struct Options {
  std::string source;       // the source folder
  std::string description;  // the package description file
  std::string out;          // the package root to write ("…/AssetBundle")
  std::uint8_t key = engine::package::kDefaultKey;
};

struct Packed {
  std::vector<std::string> packages;  // written package paths, relative to the root
};

engine::Result<Packed> Pack(const Options& options);

// Command line: pack --source DIR --description FILE --out DIR [--key N] (N decimal or 0x..).
int Main(int argc, char** argv);

}  // namespace pack
