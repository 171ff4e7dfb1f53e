#include "engine/player_prefs.h"

#include <sqlite3.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <future>
#include <limits>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <variant>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/result.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Stamped into the file header so another program's SQLite file is never taken for ours.
constexpr int kApplicationId = 0x506b5354;
constexpr int kStoreVersion = 1;
constexpr int kBusyTimeoutMs = 100;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";
constexpr const char* kPut = "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)";
constexpr const char* kRemove = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kClear = "DELETE FROM prefs";

enum ValueType : int { kInt = 0, kFloat = 1, kString = 2 };
using Value = std::variant<int, float, std::string>;  // alternatives in ValueType order
static_assert(std::variant_size_v<Value> == 3);

struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

// The outcome of one SQLite call is a Status holding SQLite's result code (the store's codes are
// SQLite's, with its texts) and message; `rc` is a failure, never SQLITE_OK.
Status Failure(sqlite3* db, int rc) {
  return Status(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// Codes that say "not now" rather than "this file is broken": the file is left alone.
bool IsPassing(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { Reset(); }

  Status Prepare(sqlite3* db, const char* sql, unsigned flags = 0) {
    Reset();
    int rc = sqlite3_prepare_v3(db, sql, -1, flags, &m_stmt, nullptr);
    return rc == SQLITE_OK ? Status() : Failure(db, rc);
  }
  void Reset() {
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
  }
  sqlite3_stmt* get() const { return m_stmt; }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

struct Connection {
  sqlite3* db = nullptr;
  Statement put;
  Statement remove;
  Statement clear;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Close(); }

  void Close() {
    put.Reset();
    remove.Reset();
    clear.Reset();
    sqlite3_close_v2(db);  // the last connection also checkpoints and removes the journal
    db = nullptr;
  }
};

Status Exec(sqlite3* db, const char* sql) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Status() : Failure(db, rc);
}

// Runs a one-row query and hands its first column to `read`.
template <class Read>
Status QueryOne(sqlite3* db, const char* sql, Read read) {
  Statement stmt;
  if (Status s = stmt.Prepare(db, sql); !s.ok()) return s;
  int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    read(stmt.get());
    return {};
  }
  if (rc == SQLITE_DONE) return {};
  return Failure(db, rc);
}

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  int bytes = sqlite3_column_bytes(stmt, column);
  return text ? std::string_view(text, static_cast<size_t>(bytes)) : std::string_view();
}

// One stored row, or none when it does not hold a valid typed value.
bool ReadRow(sqlite3_stmt* stmt, std::string& key, Value& value) {
  if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) return false;
  if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return false;
  key = std::string(ColumnText(stmt, 0));
  int valueType = sqlite3_column_type(stmt, 2);
  switch (sqlite3_column_int64(stmt, 1)) {
    case kInt: {
      if (valueType != SQLITE_INTEGER) return false;
      sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
      value = static_cast<int>(v);
      return true;
    }
    case kFloat: {
      if (valueType == SQLITE_NULL) {  // SQLite keeps a NaN as NULL
        value = std::numeric_limits<float>::quiet_NaN();
        return true;
      }
      if (valueType != SQLITE_FLOAT && valueType != SQLITE_INTEGER) return false;
      double d = sqlite3_column_double(stmt, 2);
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return false;
      value = static_cast<float>(d);
      return true;
    }
    case kString:
      if (valueType != SQLITE_TEXT) return false;
      value = std::string(ColumnText(stmt, 2));
      return true;
    default:
      return false;
  }
}

Status PutRow(sqlite3* db, sqlite3_stmt* put, std::string_view key, const Value& value) {
  sqlite3_bind_text64(put, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  sqlite3_bind_int(put, 2, static_cast<int>(value.index()));
  if (const int* i = std::get_if<int>(&value)) {
    sqlite3_bind_int(put, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_double(put, 3, static_cast<double>(*f));
  } else {
    const auto& s = std::get<std::string>(value);
    sqlite3_bind_text64(put, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  int rc = sqlite3_step(put);
  Status status = rc == SQLITE_DONE ? Status() : Failure(db, rc);
  sqlite3_reset(put);
  sqlite3_clear_bindings(put);
  return status;
}

Status RemoveRow(sqlite3* db, sqlite3_stmt* remove, std::string_view key) {
  sqlite3_bind_text64(remove, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  int rc = sqlite3_step(remove);
  Status status = rc == SQLITE_DONE ? Status() : Failure(db, rc);
  sqlite3_reset(remove);
  sqlite3_clear_bindings(remove);
  return status;
}

Status StepOnce(sqlite3* db, sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  Status status = rc == SQLITE_DONE ? Status() : Failure(db, rc);
  sqlite3_reset(stmt);
  return status;
}

// Replaces the file's rows by `values` in one transaction.
Status RewriteAll(Connection& conn, const ValueMap& values) {
  if (Status s = Exec(conn.db, "BEGIN IMMEDIATE"); !s.ok()) return s;
  Status status = StepOnce(conn.db, conn.clear.get());
  for (auto it = values.begin(); status.ok() && it != values.end(); ++it)
    status = PutRow(conn.db, conn.put.get(), it->first, it->second);
  if (status.ok()) status = Exec(conn.db, "COMMIT");
  if (!status.ok()) sqlite3_exec(conn.db, "ROLLBACK", nullptr, nullptr, nullptr);
  return status;
}

// Codes that say "this file (or its folder) cannot be written by us" rather than "this is not a
// settings file": the file may well be intact and readable.
bool IsNotWritable(int rc) {
  switch (rc & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return true;
    default:
      return false;
  }
}

enum class OpenResult { kOk, kBroken, kUnavailable, kNotWritable };

struct OpenOutcome {
  OpenResult result = OpenResult::kOk;
  std::string reason;
  int skippedRows = 0;
  int code = SQLITE_OK;  // SQLite's code when SQLite gave the failure
};

OpenOutcome FromStatus(const Status& s) {
  OpenResult result = IsNotWritable(s.code()) ? OpenResult::kNotWritable
                      : IsPassing(s.code())   ? OpenResult::kUnavailable
                                              : OpenResult::kBroken;
  return {result, s.message(), 0, s.code()};
}

OpenOutcome Broken(std::string reason) { return {OpenResult::kBroken, std::move(reason), 0}; }

// How a file is opened: for use, or only to read what it holds when it cannot be written.
// kImmutable reads the main file without locks or journal files (nothing is created beside it);
// it is only used when no write-ahead journal exists, so no connection has the file open and
// nothing is missed.
enum class Access { kReadWrite, kReadOnly, kImmutable };

// "file:" URI of a path (for the read-only modes), with the characters a URI reserves escaped.
std::string FileUri(const std::string& file, Access access) {
  std::string uri = "file:";
  for (unsigned char c : file) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xf];
    }
  }
  uri += access == Access::kImmutable ? "?immutable=1" : "?mode=ro";
  return uri;
}

// Reads every row of the prepared `select` into `values`, counting the rows that hold no valid
// value.
OpenOutcome ReadRows(sqlite3* db, sqlite3_stmt* select, ValueMap& values) {
  OpenOutcome out;
  std::string key;
  Value value;
  int rc;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    if (ReadRow(select, key, value)) {
      values.insert_or_assign(std::move(key), std::move(value));
    } else {
      ++out.skippedRows;
    }
  }
  if (rc != SQLITE_DONE) return FromStatus(Failure(db, rc));
  return out;
}

// sqlite takes page buffers one at a time as a cache fills, instead of a block for twenty pages
// with the first read: a preferences file holds a few. Set before sqlite's first use in the
// process (a later call changes nothing).
void TakePagesOneAtATime() {
  static const int configured = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
  static_cast<void>(configured);
}

// Opens and checks the file, and reads its rows into `values`. kReadWrite creates a missing file,
// sets up the journal and prepares the statements that write; the read-only modes write nothing.
OpenOutcome OpenFile(const std::string& file, Connection& conn, ValueMap& values,
                     Access access = Access::kReadWrite) {
  TakePagesOneAtATime();
  std::error_code ec;
  if (fs::is_directory(file, ec)) return Broken("a folder is in its place");
  const bool writable = access == Access::kReadWrite;
  int rc = writable ? sqlite3_open_v2(
                          file.c_str(), &conn.db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
                    : sqlite3_open_v2(FileUri(file, access).c_str(), &conn.db,
                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                      nullptr);
  if (rc != SQLITE_OK) {
    OpenOutcome out = FromStatus(Failure(conn.db, rc));
    conn.Close();
    return out;
  }
  sqlite3_busy_timeout(conn.db, kBusyTimeoutMs);
  if (writable && sqlite3_db_readonly(conn.db, "main") == 1)
    return {OpenResult::kNotWritable, "it is read-only", 0, SQLITE_READONLY};

  sqlite3* db = conn.db;
  int applicationId = 0;
  int version = 0;
  int objects = 0;
  auto readInt = [](int& target) {
    return [&target](sqlite3_stmt* stmt) { target = sqlite3_column_int(stmt, 0); };
  };
  if (Status s = QueryOne(db, "PRAGMA application_id", readInt(applicationId)); !s.ok())
    return FromStatus(s);
  if (Status s = QueryOne(db, "PRAGMA user_version", readInt(version)); !s.ok())
    return FromStatus(s);
  if (Status s = QueryOne(db, "SELECT count(*) FROM sqlite_schema", readInt(objects)); !s.ok())
    return FromStatus(s);

  bool fresh = applicationId == 0 && objects == 0;  // an empty or new file
  if (!fresh) {
    if (applicationId != kApplicationId) return Broken("it holds another program's data");
    if (version != kStoreVersion)
      return Broken("unknown settings file version " + std::to_string(version));
    std::string check;
    Status s = QueryOne(db, "PRAGMA quick_check",
                        [&check](sqlite3_stmt* stmt) { check = std::string(ColumnText(stmt, 0)); });
    if (!s.ok()) return FromStatus(s);
    if (check != "ok") return Broken("integrity check failed: " + check);
  }

  // Nothing is written to a file before it is known to be ours.
  Statement select;
  if (!fresh) {
    if (Status s = select.Prepare(db, kSelectAll); !s.ok()) return FromStatus(s);
  }
  if (!writable) return fresh ? OpenOutcome{} : ReadRows(db, select.get(), values);
  if (Status s = QueryOne(db, "PRAGMA journal_mode=WAL", [](sqlite3_stmt*) {}); !s.ok())
    return FromStatus(s);
  if (Status s = Exec(db, "PRAGMA synchronous=NORMAL"); !s.ok()) return FromStatus(s);
  if (fresh) {
    std::string init = std::string("BEGIN IMMEDIATE;") + kCreateTable +
                       ";PRAGMA application_id=" + std::to_string(kApplicationId) +
                       ";PRAGMA user_version=" + std::to_string(kStoreVersion) + ";COMMIT;";
    if (Status s = Exec(db, init.c_str()); !s.ok()) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return FromStatus(s);
    }
  }

  if (fresh) {
    if (Status s = select.Prepare(db, kSelectAll); !s.ok()) return FromStatus(s);
  }
  OpenOutcome out = ReadRows(db, select.get(), values);
  if (out.result != OpenResult::kOk) return out;

  for (auto [stmt, sql] : {std::pair{&conn.put, kPut}, std::pair{&conn.remove, kRemove},
                           std::pair{&conn.clear, kClear}}) {
    if (Status s = stmt->Prepare(db, sql, SQLITE_PREPARE_PERSISTENT); !s.ok()) return FromStatus(s);
  }
  return out;
}

// Whether a file the read-write open could not use may still be read: it exists, and the failure
// was not a lock another connection holds (reading around it could see a half-written state).
bool MayReadInstead(const OpenOutcome& outcome, const std::string& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return false;
  if (outcome.result == OpenResult::kNotWritable) return true;
  int code = outcome.code & 0xff;
  return outcome.result == OpenResult::kUnavailable && code != SQLITE_BUSY && code != SQLITE_LOCKED;
}

// Reads the store's values without writing anything: through its write-ahead journal when one is
// left, otherwise from the main file alone.
OpenOutcome ReadWithoutWriting(const std::string& file, ValueMap& values) {
  std::error_code ec;
  Access access = fs::exists(file + "-wal", ec) ? Access::kReadOnly : Access::kImmutable;
  Connection conn;
  return OpenFile(file, conn, values, access);
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  size_t n = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return std::string(text, n);
}

constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

// Renames the file and its journal files out of the way. Returns the new name; fails
// (SQLITE_CANTOPEN) saying why not. A journal that cannot be moved is removed, since it must never
// be applied to the fresh file.
Result<std::string> SetAside(const std::string& file) {
  std::error_code ec;
  std::string base = file + ".corrupt-" + TimeStamp();
  std::string aside = base;
  for (int n = 1; fs::exists(aside, ec) || fs::exists(aside + "-wal", ec); ++n)
    aside = base + "-" + std::to_string(n);
  fs::rename(file, aside, ec);
  if (ec) return Status(SQLITE_CANTOPEN, ec.message());
  for (const char* suffix : kSideFiles) {
    std::string side = file + suffix;
    if (!fs::exists(side, ec)) continue;
    fs::rename(side, aside + suffix, ec);
    if (ec) fs::remove(side, ec);
    if (fs::exists(side, ec))
      return Status(SQLITE_CANTOPEN, "its journal " + side + " could not be moved or removed");
  }
  return aside;
}

class Store {
 public:
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store() { Close(); }  // at exit: a last try for writes a locked file held back

  bool Open(const std::string& folder) {
    Close();
    m_open = true;
    if (folder.empty()) {
      Debug::LogError(
          "PlayerPrefs: no persistent data folder is set; settings are kept in memory only");
      return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      Debug::LogError("PlayerPrefs: the folder " + folder + " cannot be created (" + ec.message() +
                      "); settings are kept in memory only");
      return false;
    }
    m_file = (fs::path(folder) / PlayerPrefs::kFileName).string();
    OpenOutcome outcome = OpenFile(m_file, m_conn, m_values);
    if (outcome.result != OpenResult::kOk && outcome.result != OpenResult::kBroken &&
        MayReadInstead(outcome, m_file)) {
      // An intact store that cannot be written is read and left as it is.
      m_conn.Close();
      m_values.clear();
      OpenOutcome read = ReadWithoutWriting(m_file, m_values);
      if (read.result == OpenResult::kOk) {
        Debug::LogWarning("PlayerPrefs: " + m_file + " cannot be written (" + outcome.reason +
                          "); its settings are read, but changes are kept in memory only and "
                          "will not be saved");
        ReportSkipped(read.skippedRows);
        return MemoryOnly();
      }
      m_values.clear();
      if (read.result == OpenResult::kBroken) outcome = std::move(read);
    }
    if (outcome.result == OpenResult::kBroken) {
      m_conn.Close();
      m_values.clear();
      Result<std::string> setAside = SetAside(m_file);
      if (!setAside) {
        Debug::LogError("PlayerPrefs: " + m_file + " is not a usable settings file (" +
                        outcome.reason + ") and could not be moved aside (" + setAside.message() +
                        "); settings are kept in memory only");
        return MemoryOnly();
      }
      const std::string& aside = *setAside;
      OpenOutcome fresh = OpenFile(m_file, m_conn, m_values);
      if (fresh.result != OpenResult::kOk) {
        Debug::LogError("PlayerPrefs: " + m_file + " is not a usable settings file (" +
                        outcome.reason + "); it was moved to " + aside +
                        ", but a new file cannot be started (" + fresh.reason +
                        "); settings are kept in memory only");
        return MemoryOnly();
      }
      Debug::LogError("PlayerPrefs: " + m_file + " is not a usable settings file (" +
                      outcome.reason + "); it was moved to " + aside +
                      " and a new settings file was started");
      return true;
    }
    if (outcome.result != OpenResult::kOk) {
      Debug::LogError("PlayerPrefs: " + m_file + " cannot be opened now (" + outcome.reason +
                      "); settings are kept in memory only");
      m_values.clear();
      return MemoryOnly();
    }
    ReportSkipped(outcome.skippedRows);
    return true;
  }

  void Close() {
    if (m_conn.db && m_behind) Flush();
    CloseCheckpointer();
    m_conn.Close();
    m_values.clear();
    m_file.clear();
    m_open = m_behind = m_failing = m_unsaved = false;
  }

  bool IsOpen() const { return m_open; }
  std::string FilePath() const { return m_conn.db ? m_file : std::string(); }

  const Value* Find(std::string_view key) {
    EnsureOpen();
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
  }

  void Put(std::string_view key, Value value) {
    EnsureOpen();
    auto it = m_values.find(key);
    if (it == m_values.end()) {
      it = m_values.emplace(std::string(key), std::move(value)).first;
    } else {
      it->second = std::move(value);
    }
    if (!m_conn.db) return;
    if (m_behind) return Flush();
    Written(PutRow(m_conn.db, m_conn.put.get(), it->first, it->second));
  }

  void Remove(std::string_view key) {
    EnsureOpen();
    auto it = m_values.find(key);
    if (it != m_values.end()) m_values.erase(it);
    if (!m_conn.db) return;
    if (m_behind) return Flush();
    Written(RemoveRow(m_conn.db, m_conn.remove.get(), key));
  }

  void RemoveAll() {
    EnsureOpen();
    m_values.clear();
    if (!m_conn.db) return;
    if (m_behind) return Flush();
    Written(StepOnce(m_conn.db, m_conn.clear.get()));
  }

  bool Save() {
    EnsureOpen();
    if (m_conn.db && m_behind) Flush();
    if (!m_conn.db || m_behind) return false;
    if (m_unsaved) {
      // The checkpoint and its syncs run on a worker with a connection of its own, so the caller's
      // frame does not wait for the disk; a checkpoint still under way is finished first. Passive:
      // never waits for readers or writers; whatever it cannot copy stays safe in the journal.
      m_unsaved = false;
      try {
        m_checkpoint = std::async(std::launch::async, [this, before = m_checkpoint] {
                         if (before.valid()) before.wait();
                         Checkpoint();
                       }).share();
      } catch (const std::system_error&) {
        WaitForCheckpoint();  // no worker: the caller waits instead
        Checkpoint();
      }
    }
    return true;
  }

  std::shared_future<void> Saved() {
    if (!m_checkpoint.valid()) {
      std::promise<void> done;
      done.set_value();
      return done.get_future().share();
    }
    return m_checkpoint;
  }

 private:
  void EnsureOpen() {
    if (!m_open) Open(Application::persistentDataPath());
  }

  void ReportSkipped(int skippedRows) {
    if (skippedRows > 0) {
      Debug::LogError("PlayerPrefs: " + std::to_string(skippedRows) + " unreadable entries in " +
                      m_file + " were skipped");
    }
  }

  // The checkpoint worker's file: its connection opened on first use, on the worker, and only
  // ever used by one worker at a time (each waits for the one before).
  void Checkpoint() {
    if (!m_checkpointer.db) {
      // A connection learns that the file keeps a write-ahead journal when it first reads it;
      // until then a checkpoint does nothing.
      if (sqlite3_open_v2(m_file.c_str(), &m_checkpointer.db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK ||
          !QueryOne(m_checkpointer.db, "PRAGMA journal_mode", [](sqlite3_stmt*) {}).ok()) {
        m_checkpointer.Close();
        return;  // what is not copied stays safe in the journal; Close checkpoints it
      }
    }
    sqlite3_wal_checkpoint_v2(m_checkpointer.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                              nullptr);
  }

  void WaitForCheckpoint() {
    if (m_checkpoint.valid()) m_checkpoint.wait();
  }

  // Waits for a checkpoint under way and closes its connection, before the store's own connection
  // closes (the last one checkpoints and removes the journal) or its file is set aside.
  void CloseCheckpointer() {
    WaitForCheckpoint();
    m_checkpoint = {};
    m_checkpointer.Close();
  }

  bool MemoryOnly() {
    CloseCheckpointer();
    m_conn.Close();
    m_file.clear();
    m_behind = m_failing = m_unsaved = false;
    return false;
  }

  // Writes every value again, after a failed write.
  void Flush() { Written(RewriteAll(m_conn, m_values), /*wasFlush=*/true); }

  void Written(const Status& status, bool wasFlush = false) {
    if (status.ok()) {
      m_unsaved = true;
      m_failing = false;
      if (wasFlush) m_behind = false;
      return;
    }
    if (IsPassing(status.code())) {
      m_behind = true;
      if (!m_failing) {
        m_failing = true;
        Debug::LogError("PlayerPrefs: could not write " + m_file + " (" + status.message() +
                        "); the values are kept and written again at the next change or Save");
      }
      return;
    }
    ReplaceBrokenFile(status.message());
  }

  // The file broke while open: move it aside and write everything into a fresh one.
  void ReplaceBrokenFile(const std::string& reason) {
    CloseCheckpointer();
    m_conn.Close();
    Result<std::string> setAside = SetAside(m_file);
    if (!setAside) {
      Debug::LogError("PlayerPrefs: " + m_file + " broke while in use (" + reason +
                      ") and could not be moved aside (" + setAside.message() +
                      "); settings are kept in memory only");
      MemoryOnly();
      return;
    }
    const std::string& aside = *setAside;
    ValueMap none;
    OpenOutcome fresh = OpenFile(m_file, m_conn, none);
    Status written = fresh.result == OpenResult::kOk ? RewriteAll(m_conn, m_values)
                                                     : Status(SQLITE_CANTOPEN, fresh.reason);
    if (!written.ok()) {
      Debug::LogError("PlayerPrefs: " + m_file + " broke while in use (" + reason +
                      "); it was moved to " + aside + ", but a new file cannot be written (" +
                      written.message() + "); settings are kept in memory only");
      MemoryOnly();
      return;
    }
    Debug::LogError("PlayerPrefs: " + m_file + " broke while in use (" + reason +
                    "); it was moved to " + aside +
                    " and a new settings file holds the current values");
    m_behind = m_failing = false;
    m_unsaved = true;
  }

  bool m_open = false;
  std::string m_file;
  Connection m_conn;
  ValueMap m_values;
  bool m_behind = false;                  // the file lacks changes since a failed write
  bool m_failing = false;                 // the failed write has been reported
  bool m_unsaved = false;                 // written since the last Save
  Connection m_checkpointer;              // the checkpoint worker's connection
  std::shared_future<void> m_checkpoint;  // the last Save's checkpoint
};

Store& TheStore() {
  static Store store;
  return store;
}

}  // namespace

void PlayerPrefs::SetInt(std::string_view key, int value) { TheStore().Put(key, value); }

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
  const Value* v = TheStore().Find(key);
  const int* i = v ? std::get_if<int>(v) : nullptr;
  return i ? *i : defaultValue;
}

void PlayerPrefs::SetFloat(std::string_view key, float value) { TheStore().Put(key, value); }

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  const Value* v = TheStore().Find(key);
  const float* f = v ? std::get_if<float>(v) : nullptr;
  return f ? *f : defaultValue;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  TheStore().Put(key, std::string(value));
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  const Value* v = TheStore().Find(key);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string(defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) { return TheStore().Find(key) != nullptr; }
void PlayerPrefs::DeleteKey(std::string_view key) { TheStore().Remove(key); }
void PlayerPrefs::DeleteAll() { TheStore().RemoveAll(); }
bool PlayerPrefs::Save() { return TheStore().Save(); }
std::shared_future<void> PlayerPrefs::Saved() { return TheStore().Saved(); }
bool PlayerPrefs::Open(const std::string& folder) { return TheStore().Open(folder); }
void PlayerPrefs::Close() { TheStore().Close(); }
bool PlayerPrefs::IsOpen() { return TheStore().IsOpen(); }
std::string PlayerPrefs::FilePath() { return TheStore().FilePath(); }

}  // namespace engine
