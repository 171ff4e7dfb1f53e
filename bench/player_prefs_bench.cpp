// The settings store's set and read of one key, beside a plain SQLite write and read of the same
// row (prepared statements, the same table, WAL journal and synchronous=NORMAL) in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/log.h"
#include "engine/player_prefs.h"

namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "player_prefs_bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!m_path.empty()) fs::remove_all(m_path, ec);
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

const std::string kReceipt(200, 'r');  // a purchase report waiting for the server's answer

// The store, opened in a fresh folder for each benchmark.
class OpenStore {
 public:
  OpenStore() {
    engine::Debug::SetEcho(false);
    engine::PlayerPrefs::Open(m_folder.path());
  }
  ~OpenStore() { engine::PlayerPrefs::Close(); }

 private:
  TempFolder m_folder;
};

void BM_PlayerPrefsSetInt(benchmark::State& state) {
  OpenStore store;
  int i = 0;
  for (auto _ : state) engine::PlayerPrefs::SetInt("MusicVolume", ++i);
}
BENCHMARK(BM_PlayerPrefsSetInt);

void BM_PlayerPrefsGetInt(benchmark::State& state) {
  OpenStore store;
  engine::PlayerPrefs::SetInt("MusicVolume", 80);
  for (auto _ : state) benchmark::DoNotOptimize(engine::PlayerPrefs::GetInt("MusicVolume"));
}
BENCHMARK(BM_PlayerPrefsGetInt);

void BM_PlayerPrefsSetStringAndSave(benchmark::State& state) {
  OpenStore store;
  for (auto _ : state) {
    engine::PlayerPrefs::SetString("ReceiptKey", kReceipt);
    engine::PlayerPrefs::Save();
  }
}
BENCHMARK(BM_PlayerPrefsSetStringAndSave);

// Plain SQLite with the store's file settings and table.
class PlainDb {
 public:
  PlainDb() {
    std::string file = m_folder.path() + "/plain.sqlite";
    sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(m_db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
                 " WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)",
                       -1, &m_put, nullptr);
    sqlite3_prepare_v2(m_db, "SELECT type, value FROM prefs WHERE key = ?1", -1, &m_get, nullptr);
  }
  ~PlainDb() {
    sqlite3_finalize(m_put);
    sqlite3_finalize(m_get);
    sqlite3_close(m_db);
  }

  void PutInt(const char* key, int value) {
    sqlite3_bind_text(m_put, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int(m_put, 2, 0);
    sqlite3_bind_int(m_put, 3, value);
    sqlite3_step(m_put);
    sqlite3_reset(m_put);
  }
  void PutText(const char* key, const std::string& value) {
    sqlite3_bind_text(m_put, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int(m_put, 2, 2);
    sqlite3_bind_text(m_put, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    sqlite3_step(m_put);
    sqlite3_reset(m_put);
  }
  int GetInt(const char* key) {
    sqlite3_bind_text(m_get, 1, key, -1, SQLITE_STATIC);
    int value = sqlite3_step(m_get) == SQLITE_ROW ? sqlite3_column_int(m_get, 1) : 0;
    sqlite3_reset(m_get);
    return value;
  }
  void Checkpoint() {
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

 private:
  TempFolder m_folder;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_put = nullptr;
  sqlite3_stmt* m_get = nullptr;
};

void BM_SqliteInsertReference(benchmark::State& state) {
  PlainDb db;
  int i = 0;
  for (auto _ : state) db.PutInt("MusicVolume", ++i);
}
BENCHMARK(BM_SqliteInsertReference);

void BM_SqliteSelectReference(benchmark::State& state) {
  PlainDb db;
  db.PutInt("MusicVolume", 80);
  for (auto _ : state) benchmark::DoNotOptimize(db.GetInt("MusicVolume"));
}
BENCHMARK(BM_SqliteSelectReference);

void BM_SqliteInsertAndCheckpointReference(benchmark::State& state) {
  PlainDb db;
  for (auto _ : state) {
    db.PutText("ReceiptKey", kReceipt);
    db.Checkpoint();
  }
}
BENCHMARK(BM_SqliteInsertAndCheckpointReference);

}  // namespace
