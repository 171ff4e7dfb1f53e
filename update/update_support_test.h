// Shared set-up of the update flow's tests: a device whose persistent and packaged folders are
// fresh temporary folders, the settings store opened there, and helpers to write and read the
// files of an installed version. Test code only; main thread.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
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
#include "foundation/crc32.h"
#include "testing/temp_dir.h"
#include "update/data_list_info.h"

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

// Copies the whole folder `from` into `to` (what a killed process leaves on disk); a file that
// vanishes or changes while it is copied is taken as it is found.
inline void CopyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / it->path().lexically_relative(from);
    if (it->is_directory(ec)) {
      fs::create_directories(target, ec);
    } else {
      fs::create_directories(target.parent_path(), ec);
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
    }
    ec.clear();
  }
}

// Files as a 7z archive's bytes (libarchive's writer).
inline std::string SevenZipBytes(const std::map<std::string, std::string>& files) {
  std::string out;
  archive* w = archive_write_new();
  archive_write_set_format_7zip(w);
  archive_write_open(
      w, &out, nullptr,
      [](archive*, void* sink, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(sink)->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr);
  for (const auto& [name, data] : files) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_write_header(w, e);
    if (!data.empty()) archive_write_data(w, data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(w);
  archive_write_free(w);
  return out;
}

inline std::uint32_t Crc(const std::string& bytes) {
  foundation::CRC32 crc;
  crc.update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return crc.getValue();
}

// The file list of a version's files.
inline DataListInfo ListOf(const std::map<std::string, std::string>& files) {
  DataListInfo list;
  for (const auto& [path, data] : files) {
    list.AddDataInfo(path, Crc(data), static_cast<std::uint32_t>(data.size()));
  }
  return list;
}

}  // namespace update::test_support
