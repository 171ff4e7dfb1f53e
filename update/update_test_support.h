// Shared set-up of the update flow's tests: a device whose persistent and packaged folders are
// fresh temporary folders, the settings store opened there, and helpers to write and read the
// files of an installed version. Test code only; main thread.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/player_prefs.h"
#include "testing/temp_dir.h"

namespace update::test_support {

namespace fs = std::filesystem;

// Points the application's folders at `data` (persistent) and `app` (packaged), platform
// LinuxPlayer (bundle folder "DataPC"), and opens the settings store in `data`.
inline void UseDevice(const fs::path& data, const fs::path& app) {
  engine::PlayerPrefs::Close();
  engine::Application::Reset();
  app::ResourcesSetting::Reset();
  app::ResourcesPath::Reset();
  engine::ApplicationFacts facts;
  facts.platform = engine::RuntimePlatform::LinuxPlayer;
  facts.dataPath = app.string();
  facts.persistentDataPath = data.string();
  engine::Application::Configure(facts);
  app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  engine::PlayerPrefs::Open(data.string());
}

inline void ForgetDevice() {
  engine::PlayerPrefs::Close();
  engine::Application::Reset();
  app::ResourcesSetting::Reset();
  app::ResourcesPath::Reset();
}

inline void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Every regular file under `root` with its content, by path relative to `root`.
inline std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (!fs::exists(root, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(root).generic_string()] = ReadFile(entry.path());
    }
  }
  return files;
}

// Copies the whole folder `from` into `to` (what a killed process leaves on disk).
inline void CopyTree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace update::test_support
