/*
 * Exercises the settings store through its static facade, mostly against real files in a temporary
 * folder, and checks both the values it answers and the log lines it leaves. Tests typically set
 * values, close and open the store again, then read, so the answers come from the file and not
 * from memory. A second plain SQLite connection, raw byte writes, forked children and changed file
 * permissions put the file into states the store must cope with. The store is process-wide, so the
 * fixture closes it after each test, and a RawDb that holds a lock lives in a scope that ends
 * before the store is expected to write again.
 */
#include "engine/player_prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/application_facts.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A second, plain connection to a settings file, as another process would hold it.
class RawDb {
 public:
  // Uses EXPECT because ASSERT returns from the function, which a constructor does not allow. The
  // busy timeout makes this connection wait up to 2000 ms for a lock held by the store instead of
  // failing at once.
  explicit RawDb(const std::string& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &m_db), SQLITE_OK);
    sqlite3_busy_timeout(m_db, 2000);
  }
  // Closing rolls back a transaction that is still open, so a lock taken with BEGIN IMMEDIATE
  // cannot outlive the object.
  ~RawDb() { sqlite3_close(m_db); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs one or more statements separated by semicolons; a failure is reported with the SQL and
  // SQLite's message, and the test goes on.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
    // The message is allocated by SQLite and must go back through its own free function, which
    // accepts null when there was no error.
    sqlite3_free(error);
  }
  // The first column of the first row, as text ("" when there is none).
  std::string Text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      // A NULL column gives a null pointer, which must not be assigned to a string. The text is
      // copied here because the pointer dies with the statement.
      if (text) out = text;
    }
    // Runs on every path: after a failed prepare the statement is still null, and finalizing null
    // does nothing.
    sqlite3_finalize(stmt);
    return out;
  }

 private:
  sqlite3* m_db = nullptr;
};

// A file that cannot be opened reads as an empty string. The unwritable-store test relies on this
// when it compares a journal that does not exist before and after.
std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Gives each test its own folder and log capture around the one process-wide store.
class PlayerPrefsTest : public ::testing::Test {
 protected:
  // Clears application facts left by an earlier test, so a lazy open finds a persistent folder
  // only if the test configures one.
  void SetUp() override { Application::Reset(); }
  // Runs before the members are destroyed, so the store lets go of its files while the temporary
  // folder still exists, and the next test starts with a closed store.
  void TearDown() override { PlayerPrefs::Close(); }

  std::string File() const { return m_folder + "/settings.sqlite"; }

  // Drops the values held in memory and loads them from the file again, which turns the reads that
  // follow into a check of what was written. Open must answer true, so a fallback to memory-only
  // fails here.
  void Reopen() {
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  }

  // The set-aside copies of the settings file (without their journal files).
  std::vector<std::string> AsideFiles() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
      std::string name = entry.path().filename().string();
      // A set-aside store may bring its journal files along under the same prefix; leaving them
      // out makes the result one entry per replaced store. A set-aside folder counts as one entry
      // too.
      if (name.starts_with("settings.sqlite.corrupt-") && !name.ends_with("-wal") &&
          !name.ends_with("-shm"))
        out.push_back(entry.path().string());
    }
    return out;
  }

  std::vector<std::string> Errors() const { return m_log.Messages(LogType::Error); }

  testing_support::LogCapture m_log;
  testing_support::TempDir m_temp{"player_prefs_test"};
  // Initialized from m_temp, so it must stay declared after it.
  std::string m_folder = m_temp.str();
};

TEST_F(PlayerPrefsTest, ValuesSurviveCloseAndReopenWithoutSave) {
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  EXPECT_EQ(PlayerPrefs::FilePath(), File());
  PlayerPrefs::SetInt("ClientVersionKey", 1002);
  // The smallest int checks that the sign and the full 32-bit range survive the trip through
  // SQLite's 64-bit integers.
  PlayerPrefs::SetInt("negative", std::numeric_limits<int>::min());
  PlayerPrefs::SetFloat("MusicVolume", 0.75f);
  PlayerPrefs::SetString("LAST_LOGIN_IP_PORT", "127.0.0.1:9000");
  PlayerPrefs::SetInt("ClientVersionKey", 1003);  // overwrite

  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("ClientVersionKey"), 1003);
  EXPECT_EQ(PlayerPrefs::GetInt("negative"), std::numeric_limits<int>::min());
  EXPECT_EQ(PlayerPrefs::GetFloat("MusicVolume"), 0.75f);
  EXPECT_EQ(PlayerPrefs::GetString("LAST_LOGIN_IP_PORT"), "127.0.0.1:9000");
  EXPECT_EQ(PlayerPrefs::GetInt("absent", 42), 42);
  EXPECT_EQ(PlayerPrefs::GetString("absent", "fallback"), "fallback");
  EXPECT_TRUE(Errors().empty());
}

// An open store takes page buffers as its reads need them, not a block for twenty pages with the
// first read: a preferences file holds a few pages. Run in a fresh process, whose first use of
// sqlite is the store's.
TEST_F(PlayerPrefsTest, AnOpenStoreHoldsOnlyThePagesItRead) {
  // The threadsafe style starts the test program anew for the child instead of only forking, so
  // memory that SQLite took in earlier tests is not counted.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child writes twenty values, closes, then measures after a reopen and one read, so only the
  // loading of an existing file counts. The limit is 48 * 1024 = 49152 bytes; a block of twenty
  // 4096-byte pages would take 81920 and exceed it. A failed open or a wrong value also exits with
  // 1.
  EXPECT_EXIT(
      {
        bool ok = PlayerPrefs::Open(m_folder);
        for (int i = 0; i < 20; ++i) PlayerPrefs::SetString("key" + std::to_string(i), "value");
        PlayerPrefs::Close();
        ok = ok && PlayerPrefs::Open(m_folder) && PlayerPrefs::GetString("key19") == "value";
        std::fprintf(stderr, "sqlite holds %lld bytes\n",
                     static_cast<long long>(sqlite3_memory_used()));
        std::exit(ok && sqlite3_memory_used() < 48 * 1024 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(PlayerPrefsTest, AValueSetJustBeforeTheProcessDiesIsKept) {
  // The fork comes before this process opens the store, since an SQLite connection must not be
  // carried across a fork.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlayerPrefs::Open(m_folder);
    PlayerPrefs::SetString("ReceiptKey", "order-1");
    PlayerPrefs::SetInt("ResVersionKey", 10020003);
    _exit(0);  // no Save, no Close, no static destructors
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checks that the child ended by itself and not by a signal; otherwise the values might be
  // absent because the child crashed before setting them.
  ASSERT_TRUE(WIFEXITED(status));

  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  EXPECT_EQ(PlayerPrefs::GetString("ReceiptKey"), "order-1");
  EXPECT_EQ(PlayerPrefs::GetInt("ResVersionKey"), 10020003);
  EXPECT_TRUE(Errors().empty());
}

// Save's checkpoint runs on a worker: what every Save so far saved is in the main file once
// Saved() is ready, also when a Save comes while the checkpoint before it is under way.
TEST_F(PlayerPrefsTest, SaveLeavesEveryValueInTheMainFile) {
  // Each inner list is one run with a Save after every value. The run of three issues its Saves
  // back to back, so a later one can arrive while an earlier checkpoint is still running.
  const std::vector<std::vector<std::string>> cases = {
      {"adult"},
      {"adult", "child", "teen"},
  };
  for (const std::vector<std::string>& saves : cases) {
    SCOPED_TRACE(saves.size());
    ASSERT_TRUE(PlayerPrefs::Open(m_folder));
    for (std::size_t i = 0; i < saves.size(); ++i) {
      PlayerPrefs::SetString("AgeGate_Mode" + std::to_string(i), saves[i]);
      ASSERT_TRUE(PlayerPrefs::Save());
    }
    // Without this wait the copy below could be taken while the values are still only in the
    // journal.
    PlayerPrefs::Saved().wait();
    // A copy of the main file alone (no journal) holds every value.
    std::string copy = m_folder + "/copy.sqlite";
    // copy_file refuses to overwrite an existing target, and the first run leaves its copy behind.
    fs::remove(copy);
    fs::copy_file(File(), copy);
    {
      RawDb raw(copy);
      for (std::size_t i = 0; i < saves.size(); ++i) {
        EXPECT_EQ(
            raw.Text("SELECT value FROM prefs WHERE key = 'AgeGate_Mode" + std::to_string(i) + "'"),
            saves[i]);
      }
    }
    PlayerPrefs::Close();
    // Both runs store "adult" under AgeGate_Mode0, so a file left from the first run could hide a
    // value the second one failed to save.
    fs::remove(File());
  }
}

TEST_F(PlayerPrefsTest, ReadingAnotherTypeGivesTheDefaultAndSetChangesTheType) {
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  PlayerPrefs::SetInt("i", 7);
  PlayerPrefs::SetFloat("f", 2.5f);
  PlayerPrefs::SetString("s", "12");

  // The Reopen at the end of the body is what separates the passes: pass 0 reads the values as
  // just set, pass 1 reads them after loading. Each getter gets a default that differs from the
  // stored value, so a default cannot be mistaken for a hit.
  for (int pass = 0; pass < 2; ++pass) {  // from memory, then from the file
    SCOPED_TRACE(pass == 0 ? "memory" : "reopened");
    EXPECT_EQ(PlayerPrefs::GetInt("i", -1), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("f", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("f", -1.0f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("f", "d"), "d");
    EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);  // "12" is a text, not an integer
    EXPECT_EQ(PlayerPrefs::GetFloat("s", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("s", "d"), "12");
    Reopen();
  }

  // Swaps the types of two existing keys, integer to text and text to integer. After the reopen
  // the old type must answer the default, which shows that the stored type was replaced along with
  // the value.
  PlayerPrefs::SetString("i", "now text");
  PlayerPrefs::SetInt("s", 3);
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("i", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("i"), "now text");
  EXPECT_EQ(PlayerPrefs::GetInt("s"), 3);
  EXPECT_EQ(PlayerPrefs::GetString("s", "d"), "d");
}

TEST_F(PlayerPrefsTest, HasKeyDeleteKeyAndDeleteAllPersist) {
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetFloat("b", 2.0f);
  PlayerPrefs::SetString("c", "3");
  EXPECT_TRUE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("z"));

  PlayerPrefs::DeleteKey("b");
  // Deleting an absent key must be harmless; the check for no errors at the end covers this call
  // too.
  PlayerPrefs::DeleteKey("never set");
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  Reopen();
  EXPECT_TRUE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_EQ(PlayerPrefs::GetFloat("b", 9.0f), 9.0f);
  EXPECT_TRUE(PlayerPrefs::HasKey("c"));

  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(PlayerPrefs::HasKey("c"));

  // The store must stay usable after being emptied, so a new value is written and read back from
  // the same file.
  PlayerPrefs::SetInt("after", 5);
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("after"), 5);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PlayerPrefsTest, HostileKeysAndValuesAreStoredVerbatim) {
  // Covers the empty key, quotes and SQL text, the LIKE wildcards, multi-byte UTF-8, a 5000-byte
  // key and an embedded NUL. The last one needs its explicit length, 8 + 1 + 3 = 12 bytes, because
  // a plain literal would end at the NUL.
  const std::vector<std::string> keys = {
      "",
      "'",
      "'; DROP TABLE prefs; --",
      "\"double\" and 'single' quotes",
      "back\\slash",
      "%",
      "_",
      "a%",
      "key with\nnew line\tand tab",
      "ключ",
      "键值",
      "🂡 ace",
      "QN.user.1",
      "velotra.Marvane.level",
      std::string(5000, 'k'),
      std::string("embedded\0nul", 12),
  };
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  for (const auto& key : keys) PlayerPrefs::SetString(key, "value of " + key);
  Reopen();
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(PlayerPrefs::HasKey(key));
    EXPECT_EQ(PlayerPrefs::GetString(key), "value of " + key);
  }
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));  // no pattern matching: "a%" does not answer "a"
  // A key cut off at its NUL would be stored as this shorter one.
  EXPECT_FALSE(PlayerPrefs::HasKey("embedded"));
  // If the delete matched by pattern, "%" would remove every row; the checks after the reopen
  // prove that its neighbours "a%" and "_" remain.
  PlayerPrefs::DeleteKey("%");
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("%"));
  EXPECT_TRUE(PlayerPrefs::HasKey("a%"));
  EXPECT_TRUE(PlayerPrefs::HasKey("_"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PlayerPrefsTest, SpecialFloatsSurviveReopen) {
  // The finite values sit at the edges of float, and 1/3 shows rounding: a float survives widening
  // to SQLite's double and back exactly, but not a short decimal text. NaN is special because
  // SQLite stores a bound NaN as NULL.
  const std::vector<float> values = {0.0f,
                                     -0.0f,
                                     1.0f / 3.0f,
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  for (size_t i = 0; i < values.size(); ++i) PlayerPrefs::SetFloat(std::to_string(i), values[i]);
  Reopen();
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    ASSERT_TRUE(PlayerPrefs::HasKey(std::to_string(i)));
    // The default 123 equals none of the values, so a value read as the wrong type shows up as a
    // mismatch.
    float got = PlayerPrefs::GetFloat(std::to_string(i), 123.0f);
    // NaN compares unequal to itself, so it needs its own check.
    if (std::isnan(values[i])) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      EXPECT_EQ(got, values[i]);
      // -0.0f == 0.0f is true, so only the sign bit tells whether the negative zero was kept.
      EXPECT_EQ(std::signbit(got), std::signbit(values[i]));
    }
  }
  EXPECT_TRUE(Errors().empty());
}

// One way to spoil the settings path. `make` receives the full path of the settings file and runs
// while the store is closed and the path is still free.
struct BadFileCase {
  const char* name;
  std::function<void(const std::string& file)> make;
};

// Names the case in test output (instead of its bytes).
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

// Fills 4096 bytes with a fixed pattern, so each run sees the same file: i = 0 gives 7, i = 1
// gives 138, i = 2 gives 269 % 251 = 18. The first byte already differs from the "SQLite format 3"
// header.
void Garbage(const std::string& file) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 251));
  WriteBytes(file, bytes);
}

// A healthy SQLite file that carries neither the application id nor a prefs table, so being
// readable by SQLite is not enough to be accepted.
void ForeignDatabase(const std::string& file) {
  RawDb raw(file);
  raw.Exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('x', 1)");
}

// Carries the same application id and version as TruncatedStore but no prefs table, so the store
// has to look past the header marks.
void OursWithoutTable(const std::string& file) {
  RawDb raw(file);
  raw.Exec("PRAGMA application_id=" + std::to_string(0x506b5354) +
           "; PRAGMA user_version=1; CREATE TABLE other(x)");
}

// Here the table name fits too and only the columns differ; a check for the name alone would
// accept it.
void OursWithOtherColumns(const std::string& file) {
  RawDb raw(file);
  raw.Exec("PRAGMA application_id=" + std::to_string(0x506b5354) +
           "; PRAGMA user_version=1; CREATE TABLE prefs(k TEXT, v TEXT)");
}

// The id is the usual one and the table has the expected column names, which leaves version 7 in
// place of 1 as the telling difference.
void OursUnknownVersion(const std::string& file) {
  RawDb raw(file);
  raw.Exec("PRAGMA application_id=" + std::to_string(0x506b5354) +
           "; PRAGMA user_version=7; CREATE TABLE prefs(key TEXT PRIMARY KEY, type, value)");
}

// Builds a well-formed store and cuts it in half. The values alone take 2000 * 200 = 400000 bytes,
// so the cut removes many pages while the header and the first page stay intact. The inner scope
// closes the connection first, so the bytes are read from a finished file.
void TruncatedStore(const std::string& file) {
  {
    RawDb raw(file);
    raw.Exec("PRAGMA application_id=" + std::to_string(0x506b5354) +
             "; PRAGMA user_version=1; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type "
             "INTEGER NOT NULL, value) WITHOUT ROWID");
    raw.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO prefs SELECT 'key' || i, 2, printf('%.200c', 'v') FROM n");
  }
  std::string bytes = ReadBytes(file);
  bytes.resize(bytes.size() / 2);
  WriteBytes(file, bytes);
}

// Puts a folder that is not empty where the file belongs. The note inside lets the test prove that
// the folder was moved whole and not deleted.
void FolderInTheWay(const std::string& file) {
  fs::create_directories(file + "/inside");
  WriteBytes(file + "/inside/note.txt", "keep me");
}

class PlayerPrefsBadFileTest : public PlayerPrefsTest,
                               public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(PlayerPrefsBadFileTest, IsSetAsideWithOneErrorLineAndAFreshStoreWorks) {
  GetParam().make(File());
  bool wasFolder = fs::is_directory(File());
  // Taken before Open, as the reference for the set-aside copy. A folder has no bytes of its own
  // and is checked through its note instead.
  std::string original = wasFolder ? std::string() : ReadBytes(File());

  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0], HasSubstr(File()));
  EXPECT_THAT(Errors()[0], HasSubstr("moved to " + File() + ".corrupt-"));

  std::vector<std::string> aside = AsideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_THAT(Errors()[0], HasSubstr(aside[0]));
  if (wasFolder) {
    EXPECT_EQ(ReadBytes(aside[0] + "/inside/note.txt"), "keep me");
  } else {
    // Compares inside EXPECT_TRUE so that a failure prints the short message and not two binary
    // files.
    EXPECT_TRUE(ReadBytes(aside[0]) == original) << "the set-aside file was changed";
  }

  // Only the truncated store ever held "key1"; a fresh store must start empty and not with rows
  // salvaged from the damaged file.
  EXPECT_FALSE(PlayerPrefs::HasKey("key1"));
  PlayerPrefs::SetString("fresh", "works");
  EXPECT_TRUE(PlayerPrefs::Save());
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetString("fresh"), "works");
  // The count includes the first open, so still 1 means that neither the save nor the reopen
  // logged anything.
  EXPECT_EQ(Errors().size(), 1u);  // the new file opens cleanly
  EXPECT_EQ(AsideFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, PlayerPrefsBadFileTest,
                         ::testing::Values(BadFileCase{"Garbage", Garbage},
                                           BadFileCase{"ForeignDatabase", ForeignDatabase},
                                           BadFileCase{"OursWithoutTable", OursWithoutTable},
                                           BadFileCase{"OursWithOtherColumns",
                                                       OursWithOtherColumns},
                                           BadFileCase{"OursUnknownVersion", OursUnknownVersion},
                                           BadFileCase{"TruncatedStore", TruncatedStore},
                                           BadFileCase{"FolderInTheWay", FolderInTheWay}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerPrefsTest, TwoBadFilesInOneSecondGetDistinctAsideNames) {
  Garbage(File());
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  // The first open has put a fresh store at this path, which must be closed before garbage is
  // written over it. The stamp in the set-aside name counts whole seconds, so two quick rounds
  // usually get the same stamp and the second name must still not replace the first file.
  PlayerPrefs::Close();
  Garbage(File());
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  EXPECT_EQ(AsideFiles().size(), 2u);
  EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(PlayerPrefsTest, UnreadableRowsAreSkippedAndTheOtherKeysLoad) {
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  PlayerPrefs::SetInt("good int", 1);
  PlayerPrefs::SetString("good text", "t");
  PlayerPrefs::Close();
  {
    // Each row breaks one rule of the type codes 0 (integer), 1 (float) and 2 (text): an unknown
    // code 9, text under 0, 2^32 under 0, a number above float's maximum of about 3.4e38, and a
    // blob under 2. Cut to 32 bits, 4294967296 would read as 0, so it has to be rejected and not
    // narrowed.
    RawDb raw(File());
    raw.Exec("INSERT INTO prefs VALUES('bad type', 9, 1)");
    raw.Exec("INSERT INTO prefs VALUES('int as text', 0, 'x')");
    raw.Exec("INSERT INTO prefs VALUES('int too big', 0, 4294967296)");
    raw.Exec("INSERT INTO prefs VALUES('float too big', 1, 1e300)");
    raw.Exec("INSERT INTO prefs VALUES('text as blob', 2, x'00ff')");
  }
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0], HasSubstr("5 unreadable entries"));
  EXPECT_EQ(PlayerPrefs::GetInt("good int"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("good text"), "t");
  EXPECT_FALSE(PlayerPrefs::HasKey("bad type"));
  EXPECT_FALSE(PlayerPrefs::HasKey("int too big"));
  // Bad rows alone must not condemn the file, or the good keys would be lost with it.
  EXPECT_TRUE(AsideFiles().empty());

  PlayerPrefs::SetInt("bad type", 2);  // a set repairs the entry
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("bad type"), 2);
  // The reopen logs a second line, hence back(): one of the five rows was overwritten, so 5 - 1 =
  // 4 remain.
  EXPECT_THAT(Errors().back(), HasSubstr("4 unreadable entries"));
}

TEST_F(PlayerPrefsTest, WritesBlockedByAnotherProcessAreKeptAndWrittenLater) {
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  PlayerPrefs::SetInt("before", 1);
  {
    RawDb other(File());
    other.Exec("BEGIN IMMEDIATE");  // holds the write lock
    PlayerPrefs::SetInt("during", 2);
    // Changes the type as well as the value, so the later write has to replace the old integer row
    // and not merely add new keys.
    PlayerPrefs::SetString("before", "changed");
    PlayerPrefs::DeleteKey("nothing");
    ASSERT_EQ(Errors().size(), 1u);  // one line for the whole streak
    EXPECT_THAT(Errors()[0], HasSubstr("could not write " + File()));
    EXPECT_EQ(PlayerPrefs::GetInt("during"), 2);  // answered from memory
    EXPECT_EQ(PlayerPrefs::GetString("before"), "changed");
    // Save retries the pending write, fails on the same lock and reports it by its result alone;
    // the error count stays at one for the streak.
    EXPECT_FALSE(PlayerPrefs::Save());
    EXPECT_EQ(Errors().size(), 1u);
    // Only releases the lock, as this connection changed nothing. Save outside the scope is then
    // the first call that can write the kept values.
    other.Exec("ROLLBACK");
  }
  EXPECT_TRUE(PlayerPrefs::Save());
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("during"), 2);
  EXPECT_EQ(PlayerPrefs::GetString("before"), "changed");
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(PlayerPrefsTest, PendingWritesAreWrittenOnClose) {
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  {
    RawDb other(File());
    other.Exec("BEGIN IMMEDIATE");
    PlayerPrefs::SetInt("late", 3);
    // The lock is gone but no further Set or Save follows, so Close inside Reopen is the only
    // chance to write the value.
    other.Exec("ROLLBACK");
  }
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("late"), 3);
}

TEST_F(PlayerPrefsTest, AStoreBrokenWhileOpenIsReplacedWithEveryValue) {
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  PlayerPrefs::SetInt("one", 1);
  PlayerPrefs::SetString("two", "2");
  {
    RawDb other(File());
    // Another connection removes the table under the open store, which notices only when its next
    // write fails.
    other.Exec("DROP TABLE prefs");
  }
  PlayerPrefs::SetFloat("three", 3.0f);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0], HasSubstr("broke while in use"));
  EXPECT_EQ(AsideFiles().size(), 1u);

  // "one" and "two" were set before the table was dropped, so finding them after a reopen proves
  // that the replacement was filled from memory and not only with the value that met the failure.
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("one"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("two"), "2");
  EXPECT_EQ(PlayerPrefs::GetFloat("three"), 3.0f);
  EXPECT_EQ(Errors().size(), 1u);
}

// Tests often run as root, who may write any file whatever its permission bits. While one of these
// lives, root acts with the ids of "nobody", so the bits apply as they do to the program's user;
// for any other user nothing changes.
constexpr uid_t kNobody = 65534;

class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (geteuid() != 0) return;
    // The group goes first: once the user id is no longer root's, the process may not change its
    // group. The destructor goes the other way round for the same reason, and can do so because
    // only the effective ids were changed.
    if (setegid(kNobody) != 0) return;
    // If only the group could be switched, it is put back, so the process is never left half
    // switched; ok() then answers false.
    if (seteuid(kNobody) != 0) {
      (void)setegid(0);
      return;
    }
    m_switched = true;
  }
  ~AsOrdinaryUser() {
    if (!m_switched) return;
    (void)seteuid(0);
    (void)setegid(0);
  }
  // A copy would restore root's ids when it is destroyed, while the original still counts on the
  // ordinary user's.
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
  // Asks for the current id and not for m_switched, so it is also true for a user who was never
  // root.
  bool ok() const { return geteuid() != 0; }

 private:
  bool m_switched = false;
};

// Makes the ordinary user of AsOrdinaryUser the owner of `path` (only root can; for anyone else
// the path is theirs already).
void GiveToOrdinaryUser(const std::string& path) {
  if (geteuid() == 0) EXPECT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
}

// A set makes two listings comparable, since directory iteration has no fixed order.
std::set<std::string> FolderListing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// One way a store can be readable but not writable. `restrict` runs after the store is closed and
// ownership is handed over, and gets both paths because some cases limit the folder and others the
// files.
struct UnwritableCase {
  const char* name;
  bool lastSessionDied;  // its last values are still in the write-ahead journal
  bool needsRoot;        // the file stays root's, as a run under sudo leaves it
  std::function<void(const std::string& folder, const std::string& file)> restrict;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class PlayerPrefsUnwritableTest : public PlayerPrefsTest,
                                  public ::testing::WithParamInterface<UnwritableCase> {
 protected:
  // Also runs after a skip or a failed assertion in the middle of the test, when the folder may
  // still be read-only.
  void TearDown() override {
    PlayerPrefs::Close();
    fs::permissions(m_folder, fs::perms::owner_all);  // so that the folder can be removed
    PlayerPrefsTest::TearDown();
  }
};

// Prepares a store with known values, makes it unwritable, then runs a whole session on it as an
// ordinary user. Afterwards the bytes, the journal and the folder listing must equal the snapshots
// taken just before that session.
TEST_P(PlayerPrefsUnwritableTest, IsReadAndLeftAsItWasWithOneWarning) {
  const UnwritableCase& c = GetParam();
  if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "only root can leave a file of another user";
  ASSERT_TRUE(PlayerPrefs::Open(m_folder));
  PlayerPrefs::SetInt("kept int", 7);
  PlayerPrefs::SetString("kept text", "saved");
  PlayerPrefs::Close();
  if (c.lastSessionDied) {
    // A normal close of the last connection folds the journal into the file and removes it. Only a
    // process that ends without closing leaves one, hence the child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlayerPrefs::Open(m_folder);
      PlayerPrefs::SetString("journal only", "in the journal");
      _exit(0);  // no Close: the value stays in the journal
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Makes sure the case really tests a leftover journal.
    ASSERT_TRUE(fs::exists(File() + "-wal"));
  }
  GiveToOrdinaryUser(m_folder);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    // With needsRoot the folder changes hands but the files stay root's, and that difference is
    // what makes them unwritable.
    if (fs::exists(File() + suffix) && !c.needsRoot) GiveToOrdinaryUser(File() + suffix);
  }
  c.restrict(m_folder, File());
  // The snapshots come after restrict, so they describe exactly what the session finds.
  const std::string bytes = ReadBytes(File());
  const std::string journal = ReadBytes(File() + "-wal");
  const std::set<std::string> listing = FolderListing(m_folder);

  {
    // Close is called inside this scope, so that even a write attempted while closing would run
    // with the ordinary user's rights. The ids are restored before the checks below.
    AsOrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "cannot act as an ordinary user";
    EXPECT_FALSE(PlayerPrefs::Open(m_folder)) << "the store is not backed by a writable file";
    EXPECT_EQ(PlayerPrefs::GetInt("kept int"), 7);
    EXPECT_EQ(PlayerPrefs::GetString("kept text"), "saved");
    if (c.lastSessionDied) EXPECT_EQ(PlayerPrefs::GetString("journal only"), "in the journal");
    PlayerPrefs::SetInt("kept int", 8);
    PlayerPrefs::SetString("new", "only in memory");
    PlayerPrefs::DeleteKey("kept text");
    EXPECT_EQ(PlayerPrefs::GetInt("kept int"), 8);
    EXPECT_EQ(PlayerPrefs::GetString("new"), "only in memory");
    EXPECT_FALSE(PlayerPrefs::HasKey("kept text"));
    EXPECT_FALSE(PlayerPrefs::Save());
    PlayerPrefs::Close();
  }
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  const std::vector<std::string> warnings = m_log.Messages(LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr(File() + " cannot be written"));
  EXPECT_THAT(warnings[0], HasSubstr("will not be saved"));
  EXPECT_TRUE(ReadBytes(File()) == bytes) << "the file was changed";
  EXPECT_TRUE(ReadBytes(File() + "-wal") == journal) << "the journal was changed";
  EXPECT_EQ(FolderListing(m_folder), listing) << "nothing is moved, added or removed";

  // The folder comes first, because without access to it the file's mode could not be changed.
  fs::permissions(m_folder, fs::perms::owner_all);
  fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
  Reopen();  // as the file's owner again: what it held before the session
  EXPECT_EQ(PlayerPrefs::GetInt("kept int"), 7);
  EXPECT_EQ(PlayerPrefs::GetString("kept text"), "saved");
  EXPECT_FALSE(PlayerPrefs::HasKey("new"));
}

// Removes the write bits even for the owner. Root ignores them, which is why the session runs
// under AsOrdinaryUser.
void ReadOnlyFile(const std::string&, const std::string& file) {
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void ReadOnlyFileAndJournal(const std::string& folder, const std::string& file) {
  ReadOnlyFile(folder, file);
  ReadOnlyFile(folder, file + "-wal");
  ReadOnlyFile(folder, file + "-shm");
}

// Read and execute let files in the folder be opened, but none can be created, renamed or removed.
// The settings file keeps its own write bits, so the obstacle is that its journal files cannot be
// created.
void ReadOnlyFolder(const std::string& folder, const std::string&) {
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
}

void LeftByRoot(const std::string&, const std::string&) {}  // root's file in the user's folder

// The two flags are lastSessionDied and needsRoot, in that order: "LeftByRootAfterACrash" sets
// both, so it has a leftover journal and is skipped unless the tests run as root.
INSTANTIATE_TEST_SUITE_P(
    Stores, PlayerPrefsUnwritableTest,
    ::testing::Values(UnwritableCase{"ReadOnlyFile", false, false, ReadOnlyFile},
                      UnwritableCase{"ReadOnlyFileAfterACrash", true, false,
                                     ReadOnlyFileAndJournal},
                      UnwritableCase{"ReadOnlyFolder", false, false, ReadOnlyFolder},
                      UnwritableCase{"LeftByRoot", false, true, LeftByRoot},
                      UnwritableCase{"LeftByRootAfterACrash", true, true, LeftByRoot}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerPrefsTest, WithoutAUsableFolderTheStoreWorksInMemory) {
  WriteBytes(m_folder + "/plain-file", "x");
  // A path below a plain file can be created by no one, not even root, so this case needs no
  // change of user.
  EXPECT_FALSE(PlayerPrefs::Open(m_folder + "/plain-file/sub"));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0], HasSubstr("in memory only"));
  // Open answered false, yet the store counts as open: the result tells whether a file backs it,
  // not whether it can be used.
  EXPECT_TRUE(PlayerPrefs::IsOpen());
  EXPECT_EQ(PlayerPrefs::FilePath(), "");
  PlayerPrefs::SetInt("k", 4);
  EXPECT_EQ(PlayerPrefs::GetInt("k"), 4);
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(PlayerPrefsTest, OpensLazilyInThePersistentFolder) {
  ApplicationFacts facts;
  // This subfolder does not exist yet, so the first use has to create it as well as the file.
  facts.persistentDataPath = m_folder + "/persistent";
  Application::Configure(facts);
  // Asking whether the store is open must not open it; the SetInt that follows does.
  EXPECT_FALSE(PlayerPrefs::IsOpen());
  PlayerPrefs::SetInt("lazy", 1);
  EXPECT_EQ(PlayerPrefs::FilePath(), m_folder + "/persistent/settings.sqlite");
  EXPECT_TRUE(fs::exists(m_folder + "/persistent/settings.sqlite"));
  PlayerPrefs::Close();
  EXPECT_EQ(PlayerPrefs::GetInt("lazy"), 1);  // reopened on first use
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PlayerPrefsTest, WithoutAPersistentFolderTheLazyStoreIsMemoryOnly) {
  // The first read opens the store and logs the one error line; the calls after it work on the
  // same memory-only store and must add none.
  EXPECT_EQ(PlayerPrefs::GetInt("k", 5), 5);
  PlayerPrefs::SetInt("k", 6);
  EXPECT_EQ(PlayerPrefs::GetInt("k"), 6);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_THAT(Errors()[0], HasSubstr("no persistent data folder"));
}

}  // namespace
}  // namespace engine
