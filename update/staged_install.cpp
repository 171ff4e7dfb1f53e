#include "update/staged_install.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/resources_path.h"
#include "app/util.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/player_prefs.h"
#include "update/update_kill_point.h"

namespace update {
namespace fs = std::filesystem;

std::string_view CodeText(StagedInstallCode code) {
  switch (code) {
    case StagedInstallCode::kOk:
      return "success";
    case StagedInstallCode::kFolderError:
      return "staging folder error";
    case StagedInstallCode::kUnsafePath:
      return "file outside the bundle folder";
    case StagedInstallCode::kMissingFile:
      return "file of the new version missing";
    case StagedInstallCode::kBadFile:
      return "staged file does not match its list";
    case StagedInstallCode::kJournalWriteError:
      return "journal cannot be written";
    case StagedInstallCode::kJournalUnreadable:
      return "journal unreadable";
    case StagedInstallCode::kSwitchFailed:
      return "staged file cannot be switched in";
  }
  return "unknown staged install code";
}

namespace {

constexpr const char* kResVersionKey = "ResVersionKey";
constexpr const char* kClientVersionKey = "ClientVersionKey";
constexpr const char* kFileListName = "filelist.txt";
// A journal is a few dozen bytes; anything much larger is not one of ours.
constexpr std::uintmax_t kMaxJournalBytes = 4096;
// The staged files' check: at most this many threads, one per this many entries.
constexpr std::size_t kVerifyThreads = 4;
constexpr std::size_t kEntriesPerVerifyThread = 16;

std::string BundleFolderBase() {
  std::string folder = app::ResourcesPath::localBundlePath();
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

void Warn(const std::string& text) { engine::Debug::LogWarning("StagedInstall: " + text); }

// The failure `code` with `text`, logged.
engine::Status Fail(StagedInstallCode code, const std::string& text) {
  Warn(text);
  return engine::Failure(code, text);
}

// Writes `text` to `path` through a temporary file that is synced and renamed into place.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  std::size_t written = 0;
  while (ok && written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0)
      ok = false;
    else
      written += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  std::error_code ec;
  if (ok) fs::rename(temp, path, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<StagedVersions> ReadJournal(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || size > kMaxJournalBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, false);
  if (!doc.is_object() || !doc.contains(kResVersionKey) ||
      !doc[kResVersionKey].is_number_integer()) {
    return std::nullopt;
  }
  StagedVersions versions;
  versions.ResVersion = doc[kResVersionKey].get<int>();
  if (doc.contains(kClientVersionKey) && doc[kClientVersionKey].is_number_integer()) {
    versions.ClientVersion = doc[kClientVersionKey].get<int>();
  }
  return versions;
}

// The staged files relative to the staging folder, the file list last.
std::vector<fs::path> StagedFiles(const fs::path& staging) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) || it->is_symlink(ec)) {
      files.push_back(it->path().lexically_relative(staging));
    }
  }
  std::stable_partition(files.begin(), files.end(),
                        [](const fs::path& p) { return p != fs::path(kFileListName); });
  return files;
}

engine::Status WriteJournal(const std::string& path, const StagedVersions& versions) {
  nlohmann::json doc = {{kResVersionKey, versions.ResVersion}};
  if (versions.ClientVersion) doc[kClientVersionKey] = *versions.ClientVersion;
  if (!WriteFileAtomically(path, doc.dump())) {
    return Fail(StagedInstallCode::kJournalWriteError, "cannot write " + path);
  }
  return engine::Status::Ok();
}

// Renames every staged file over its place in the bundle folder, the file list last.
engine::Status SwitchFiles(const StagedFolders& folders) {
  const fs::path staging = folders.staging;
  const fs::path bundle = folders.bundle;
  const std::vector<fs::path> files = StagedFiles(staging);
  std::error_code ec;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path target = bundle / files[i];
    fs::create_directories(target.parent_path(), ec);
    // A folder in the way of a file of the new version goes.
    if (fs::is_directory(fs::symlink_status(target, ec))) fs::remove_all(target, ec);
    fs::rename(staging / files[i], target, ec);
    if (ec) {
      return Fail(StagedInstallCode::kSwitchFailed,
                  "cannot switch " + target.string() + ": " + ec.message());
    }
    if (i == 0 && files.size() > 1) KillPoint("switch");
  }
  return engine::Status::Ok();
}

}  // namespace

StagedFolders StagedFolders::Current() {
  return {.staging = StagedInstall::StagingFolder(),
          .bundle = app::ResourcesPath::localBundlePath(),
          .journal = StagedInstall::JournalPath()};
}

std::string StagedInstall::StagingFolder() { return BundleFolderBase() + ".staging/"; }

std::string StagedInstall::JournalPath() { return BundleFolderBase() + ".journal"; }

engine::Status StagedInstall::Prepare() {
  HOST_ASSERT_MAIN_THREAD("StagedInstall::Prepare");
  std::error_code ec;
  // A committed version is finished first: its staged files are the installed version's.
  if (fs::exists(JournalPath(), ec)) {
    if (engine::Status rolled = RollForward(); !rolled) return rolled;
  }
  fs::remove_all(StagingFolder(), ec);
  if (ec) {
    return Fail(StagedInstallCode::kFolderError,
                "cannot empty " + StagingFolder() + ": " + ec.message());
  }
  fs::create_directories(StagingFolder(), ec);
  if (ec) {
    return Fail(StagedInstallCode::kFolderError,
                "cannot create " + StagingFolder() + ": " + ec.message());
  }
  return engine::Status::Ok();
}

engine::Status StagedInstall::VerifyStaged(const DataListInfo& list) {
  HOST_ASSERT_MAIN_THREAD("StagedInstall::VerifyStaged");
  return VerifyStagedIn(list, StagedFolders::Current());
}

engine::Status StagedInstall::VerifyStagedIn(const DataListInfo& list,
                                             const StagedFolders& folders) {
  const fs::path staging = folders.staging;
  const fs::path bundle = folders.bundle;
  const std::vector<DataInfo>& entries = list.FileList;
  // The failure of entry i, if any; reads and hashes, logs nothing.
  auto check = [&](std::size_t i) -> std::optional<std::pair<StagedInstallCode, std::string>> {
    const DataInfo& entry = entries[i];
    if (entry.StreamFile || entry.DataPath.empty()) return std::nullopt;
    if (!DataListInfo::IsSafeDataPath(entry.DataPath)) {
      return std::pair{StagedInstallCode::kUnsafePath,
                       "the list names a file outside the bundle folder: " + entry.DataPath};
    }
    std::error_code ec;
    const fs::path staged = staging / entry.DataPath;
    if (!fs::is_regular_file(staged, ec)) {
      if (fs::exists(bundle / entry.DataPath, ec)) return std::nullopt;
      return std::pair{StagedInstallCode::kMissingFile, "the new version lacks " + entry.DataPath};
    }
    std::uint32_t crc = 0;
    try {
      crc = app::Util::ComputeCRC32(staged.string());
    } catch (const std::exception& e) {
      return std::pair{StagedInstallCode::kBadFile, std::string(e.what())};
    }
    if (crc != entry.CRC) {
      return std::pair{StagedInstallCode::kBadFile,
                       "the unpacked " + entry.DataPath + " does not match its CRC-32 in the list"};
    }
    return std::nullopt;
  };
  // The files are read and hashed by a few threads at once; the entry that fails first in the
  // list's order is the one named, as a single pass would name it.
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> firstFailed{entries.size()};
  std::vector<std::optional<std::pair<StagedInstallCode, std::string>>> failures(entries.size());
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < entries.size(); i = next.fetch_add(1)) {
      if (i > firstFailed.load(std::memory_order_relaxed)) break;
      failures[i] = check(i);
      if (!failures[i]) continue;
      std::size_t seen = firstFailed.load(std::memory_order_relaxed);
      while (i < seen && !firstFailed.compare_exchange_weak(seen, i)) {
      }
    }
  };
  const std::size_t helpers =
      std::min<std::size_t>(kVerifyThreads - 1, entries.size() / kEntriesPerVerifyThread);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: the caller's takes the rest
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  const std::size_t failed = firstFailed.load();
  if (failed < entries.size()) return Fail(failures[failed]->first, failures[failed]->second);
  return engine::Status::Ok();
}

engine::Status StagedInstall::Commit(const StagedVersions& versions) {
  HOST_ASSERT_MAIN_THREAD("StagedInstall::Commit");
  if (engine::Status written = WriteJournal(JournalPath(), versions); !written) return written;
  KillPoint("commit");
  return engine::Status::Ok();
}

engine::Status StagedInstall::RollForward() {
  HOST_ASSERT_MAIN_THREAD("StagedInstall::RollForward");
  const std::optional<StagedVersions> versions = ReadJournal(JournalPath());
  if (!versions) {
    engine::Status failure =
        Fail(StagedInstallCode::kJournalUnreadable,
             "unreadable journal " + JournalPath() + ", the staged version is dropped");
    Discard();
    return failure;
  }
  if (engine::Status switched = SwitchFiles(StagedFolders::Current()); !switched) return switched;
  Finish(*versions);
  return engine::Status::Ok();
}

engine::Status StagedInstall::CommitAndSwitch(const StagedVersions& versions,
                                              const StagedFolders& folders) {
  if (engine::Status written = WriteJournal(folders.journal, versions); !written) return written;
  KillPoint("commit");
  return SwitchFiles(folders);
}

void StagedInstall::Finish(const StagedVersions& versions) {
  RecordVersions(versions);
  // The journal goes once the recorded versions are in the settings file.
  engine::PlayerPrefs::Saved().wait();
  RemoveStaged(StagedFolders::Current());
}

void StagedInstall::RecordVersions(const StagedVersions& versions) {
  HOST_ASSERT_MAIN_THREAD("StagedInstall::RecordVersions");
  KillPoint("version");
  engine::PlayerPrefs::SetInt(kResVersionKey, versions.ResVersion);
  if (versions.ClientVersion)
    engine::PlayerPrefs::SetInt(kClientVersionKey, *versions.ClientVersion);
  engine::PlayerPrefs::Save();
  KillPoint("cleanup");
}

void StagedInstall::RemoveStaged(const StagedFolders& folders) {
  std::error_code ec;
  fs::remove_all(folders.staging, ec);
  fs::remove(folders.journal, ec);
}

std::unique_ptr<FileJob> StagedInstall::RemoveStagedOnceSaved(std::function<void()> after) {
  HOST_ASSERT_MAIN_THREAD("StagedInstall::RemoveStagedOnceSaved");
  auto job = std::make_unique<FileJob>();
  if (job->Start([folders = StagedFolders::Current(), saved = engine::PlayerPrefs::Saved(), after] {
        saved.wait();
        RemoveStaged(folders);
        if (after) after();
        return engine::Status::Ok();
      })) {
    return job;
  }
  engine::PlayerPrefs::Saved().wait();
  RemoveStaged(StagedFolders::Current());
  if (after) after();
  return nullptr;
}

void StagedInstall::Discard() {
  HOST_ASSERT_MAIN_THREAD("StagedInstall::Discard");
  std::error_code ec;
  fs::remove_all(StagingFolder(), ec);
  fs::remove(JournalPath(), ec);
  fs::remove(JournalPath() + ".tmp", ec);
}

engine::Result<bool> StagedInstall::Recover() {
  HOST_ASSERT_MAIN_THREAD("StagedInstall::Recover");
  std::error_code ec;
  if (fs::exists(JournalPath(), ec)) {
    engine::Debug::LogWarning("StagedInstall: finishing the install of " + StagingFolder());
    if (engine::Status rolled = RollForward(); !rolled) return rolled;
    return true;
  }
  if (fs::exists(StagingFolder(), ec) || fs::exists(JournalPath() + ".tmp", ec)) {
    engine::Debug::LogWarning("StagedInstall: dropping the unfinished " + StagingFolder());
    Discard();
  }
  return false;
}

}  // namespace update
