// Persisted key-value settings: integers, floats and texts by key, kept in the SQLite file
// "settings.sqlite" in the persistent folder, surviving restarts.
//
// Main thread only (a static facade over process-wide state; no locks). Values are answered from
// memory; the file is only read when the store opens.
//
// Writes are write-through: every Set/Delete is committed to the file at once (WAL journal,
// synchronous=NORMAL), so a value survives the process dying right after the call; a power loss
// may lose the latest commits. Save() is the durability point: it writes again whatever a failed
// write left behind and checkpoints the journal into the file with a sync, so saved values also
// survive a power loss. The checkpoint and its syncs run on a worker: Save answers at once (a
// checkpoint still under way is followed by the new one), what it saved is in the file once
// Saved() is ready, and Close waits for every checkpoint under way.
//
// Each key holds one typed value; reading it as another type answers the caller's default, and a
// Set of another type replaces the value and its type. Keys and values are arbitrary byte strings
// and always reach SQLite as bound parameters.
//
// Failures never throw and never lose what the caller set:
// - a store that reads but cannot be opened for writing (a read-only file, folder or mount,
//   another user's file, no room for its journal) is never set aside: its values are read, one
//   warning line says that changes are kept in memory only and will not be saved, and the file and
//   its journal are left as they were;
// - a file that is not a settings store (garbage, another program's SQLite file, a failed integrity
//   check, a folder in the way, an unknown store version) is set aside: renamed to
//   "settings.sqlite.corrupt-YYYYMMDD-HHMMSS" (with its journal files), one error line names both
//   files, and a fresh store starts;
// - single rows that cannot be read are skipped with one error line; the other keys load;
// - a write that fails for a passing reason (file locked by another process, disk full, I/O error)
//   keeps the value in memory, logs one error line for the streak, and the whole store is written
//   again at the next Set/Delete or Save;
// - a store that breaks while open (its table gone, corruption found) is set aside and replaced by
//   a fresh file holding everything in memory, with one error line;
// - when no file can be used at all (no persistent folder, a folder that cannot be created, a
//   locked file at open, a file that cannot be read) the store works in memory only for the
//   session, with one error line.
//
// Opening: Open(folder) explicitly (tests use temporary folders), or lazily on first use from
// Application::persistentDataPath(). Close() writes anything pending, closes the file and forgets
// the values; the next use opens again.
#pragma once

#include <future>
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
 public:
  static constexpr std::string_view kFileName = "settings.sqlite";

  static void SetInt(std::string_view key, int value);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetFloat(std::string_view key, float value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static void SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // True when every value is in the file (false while the store is memory-only or the file cannot
  // be written; the values stay in memory).
  static bool Save();
  // Ready once the last Save's checkpoint, and every one before it, is done (at once when none is
  // under way). The future
  // may be waited on from any thread; the call itself is the main thread's.
  static std::shared_future<void> Saved();

  // Opens the store in `folder` (created when missing), closing any open one first. True when it
  // is backed by a file, false when it works in memory only (also when it read a file it cannot
  // write).
  static bool Open(const std::string& folder);
  static void Close();
  static bool IsOpen();
  // The file backing the store; empty when closed or memory-only.
  static std::string FilePath();
};

}  // namespace engine
