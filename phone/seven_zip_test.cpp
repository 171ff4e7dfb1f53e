#include "phone/seven_zip.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace phone {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string name;
  mode_t type = AE_IFREG;
  std::string data;  // a file's bytes, or a symbolic link's target
};

// Writes the entries as a 7z archive (or another format) with libarchive's writer.
void WriteArchive(const fs::path& path, const std::vector<Entry>& entries,
                  int (*format)(archive*) = archive_write_set_format_7zip) {
  archive* w = archive_write_new();
  ASSERT_EQ(format(w), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(w, path.c_str()), ARCHIVE_OK);
  for (const Entry& in : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, in.name.c_str());
    archive_entry_set_filetype(e, in.type);
    archive_entry_set_perm(e, 06755);
    if (in.type == AE_IFLNK) {
      archive_entry_set_symlink(e, in.data.c_str());
    } else if (in.type == AE_IFREG) {
      archive_entry_set_size(e, static_cast<la_int64_t>(in.data.size()));
    }
    ASSERT_EQ(archive_write_header(w, e), ARCHIVE_OK) << in.name;
    if (in.type == AE_IFREG && !in.data.empty()) {
      ASSERT_EQ(archive_write_data(w, in.data.data(), in.data.size()),
                static_cast<la_ssize_t>(in.data.size()));
    }
    archive_entry_free(e);
  }
  ASSERT_EQ(archive_write_close(w), ARCHIVE_OK);
  archive_write_free(w);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything under a folder, as relative paths.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out.push_back(fs::relative(e.path(), dir).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

class SevenZipTest : public ::testing::Test {
 protected:
  // The archive and the target both lie in a sandbox folder, so an entry that escapes the
  // target shows up beside them.
  fs::path Zip() const { return m_dir / "DataPC.7z"; }
  fs::path Target() const { return m_dir / "out"; }

  testing_support::TempDir m_dir{"seven_zip"};
  testing_support::LogCapture m_log;
};

TEST_F(SevenZipTest, UnpacksNestedFoldersCountsFilesAndOverwrites) {
  WriteArchive(Zip(), {{"filelist.txt", AE_IFREG, "{}"},
                       {"lua", AE_IFDIR, ""},
                       {"lua/login/LoginPanel.lua", AE_IFREG, "print('new')"},
                       {"./conf/res_version.xml", AE_IFREG, "<v/>"},
                       {"empty.bin", AE_IFREG, ""},
                       {"lua/alias.lua", AE_IFLNK, "login/LoginPanel.lua"}});
  fs::create_directories(Target() / "lua/login");
  std::ofstream(Target() / "lua/login/LoginPanel.lua") << "print('old and longer')";
  std::ofstream(Target() / "kept.txt") << "kept";

  ASSERT_EQ(SevenZip::GetFileInfo(Zip().string()), 1);
  EXPECT_EQ(SevenZip::TotalFiles(), 5);
  std::atomic<int> progress[1] = {-7};
  ASSERT_EQ(SevenZip::Extract(Zip().string(), Target().string(), progress), 1);
  EXPECT_EQ(progress[0].load(), 5);

  EXPECT_EQ(ReadFile(Target() / "lua/login/LoginPanel.lua"), "print('new')");
  EXPECT_EQ(ReadFile(Target() / "conf/res_version.xml"), "<v/>");
  EXPECT_EQ(ReadFile(Target() / "filelist.txt"), "{}");
  EXPECT_EQ(ReadFile(Target() / "lua/alias.lua"), "print('new')");
  EXPECT_EQ(ReadFile(Target() / "kept.txt"), "kept");
  EXPECT_TRUE(fs::exists(Target() / "empty.bin"));
  // No set-id bits from the archive.
  const auto perms = fs::status(Target() / "filelist.txt").permissions();
  EXPECT_EQ(perms & (fs::perms::set_uid | fs::perms::set_gid | fs::perms::others_write),
            fs::perms::none);
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "7z"), 0);
}

TEST_F(SevenZipTest, RefusesTheWholeArchiveForOneEntryOutsideTheTarget) {
  struct Case {
    const char* what;
    Entry hostile;
  } cases[] = {
      {"parent folder", {"../evil.txt", AE_IFREG, "x"}},
      {"parent inside a path", {"lua/../../evil.txt", AE_IFREG, "x"}},
      {"back-slash parent", {"lua\\..\\..\\evil.txt", AE_IFREG, "x"}},
      {"absolute path", {(fs::path(m_dir.path()) / "evil.txt").string(), AE_IFREG, "x"}},
      {"drive letter", {"C:evil.txt", AE_IFREG, "x"}},
      {"the target itself", {"./", AE_IFREG, "x"}},
      {"link to a parent", {"evil", AE_IFLNK, ".."}},
      {"link to an absolute path", {"evil", AE_IFLNK, "/etc"}},
      {"link up and down again", {"lua/evil", AE_IFLNK, "../../out/x"}},
      {"device", {"tty", AE_IFCHR, ""}},
      {"pipe", {"fifo", AE_IFIFO, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Target());
    fs::remove(Zip());
    m_log.Clear();
    // The hostile entry comes last: the good ones before it must not be written either.
    WriteArchive(Zip(), {{"good.txt", AE_IFREG, "good"}, c.hostile});
    std::atomic<int> progress[1] = {0};
    EXPECT_EQ(SevenZip::Extract(Zip().string(), Target().string(), progress),
              static_cast<int>(SevenZipCode::kUnsafeEntry));
    EXPECT_EQ(progress[0].load(), 0);
    EXPECT_EQ(Listing(m_dir.path()), std::vector<std::string>{"DataPC.7z"});
    EXPECT_EQ(m_log.Count(engine::LogType::Error, "entry outside the target folder"), 1);
  }
}

TEST_F(SevenZipTest, NeverWritesThroughALinkInTheTarget) {
  // A link already in the target that points out must not carry a file out with it: the link is
  // replaced by a folder of the target.
  fs::create_directories(Target());
  fs::create_directories(m_dir / "outside");
  fs::create_directory_symlink(m_dir / "outside", Target() / "lua");
  WriteArchive(Zip(), {{"lua/new.lua", AE_IFREG, "x"}});
  EXPECT_EQ(SevenZip::Extract(Zip().string(), Target().string(), nullptr), 1);
  EXPECT_TRUE(fs::is_empty(m_dir / "outside"));
  EXPECT_FALSE(fs::is_symlink(Target() / "lua"));
  EXPECT_EQ(ReadFile(Target() / "lua/new.lua"), "x");
}

TEST_F(SevenZipTest, DamagedOrForeignArchivesFailWithoutZero) {
  WriteArchive(Zip(), {{"a.txt", AE_IFREG, std::string(5000, 'a')},
                       {"b.txt", AE_IFREG, std::string(5000, 'b')}});
  const std::string whole = ReadFile(Zip());
  const fs::path tar = m_dir / "data.tar";
  WriteArchive(tar, {{"a.txt", AE_IFREG, "a"}}, archive_write_set_format_pax_restricted);
  const fs::path text = m_dir / "text.7z";
  std::ofstream(text) << "not an archive at all";
  const fs::path truncated = m_dir / "truncated.7z";
  std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() / 2);
  const fs::path cut_header = m_dir / "cut_header.7z";
  std::ofstream(cut_header, std::ios::binary) << whole.substr(0, 20);
  const fs::path empty_file = m_dir / "empty_file.7z";
  { std::ofstream touch(empty_file); }

  struct Case {
    fs::path zip;
    SevenZipCode code;
  } cases[] = {
      {m_dir / "missing.7z", SevenZipCode::kOpenFailed},
      {tar, SevenZipCode::kOpenFailed},
      {text, SevenZipCode::kOpenFailed},
      {empty_file, SevenZipCode::kOpenFailed},
      {truncated, SevenZipCode::kBadArchive},
      {cut_header, SevenZipCode::kBadArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zip.filename().string());
    EXPECT_EQ(SevenZip::GetFileInfo(c.zip.string()), static_cast<int>(c.code));
    EXPECT_EQ(SevenZip::TotalFiles(), 0);
    std::atomic<int> progress[1] = {0};
    EXPECT_EQ(SevenZip::Extract(c.zip.string(), Target().string(), progress),
              static_cast<int>(c.code));
    EXPECT_EQ(progress[0].load(), 0);
  }
  EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(SevenZipTest, EmptyArchiveHasNoFilesAndUnpacksToNothing) {
  WriteArchive(Zip(), {});
  ASSERT_EQ(SevenZip::GetFileInfo(Zip().string()), 1);
  EXPECT_EQ(SevenZip::TotalFiles(), 0);
  EXPECT_EQ(SevenZip::Extract(Zip().string(), Target().string(), nullptr), 1);
  EXPECT_TRUE(fs::is_empty(Target()));
}

TEST_F(SevenZipTest, ProgressIsReadWhileAWorkerUnpacks) {
  std::vector<Entry> entries;
  for (int i = 0; i < 200; ++i) {
    entries.push_back({"res/f" + std::to_string(i), AE_IFREG, std::string(100, 'x')});
  }
  WriteArchive(Zip(), entries);
  std::atomic<int> progress[1] = {0};
  std::atomic<int> result{0};
  std::thread worker(
      [&] { result = SevenZip::Extract(Zip().string(), Target().string(), progress); });
  int last = 0;
  while (result.load() == 0) {
    const int now = progress[0].load();
    EXPECT_GE(now, last);
    last = now;
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(progress[0].load(), 200);
}

TEST(SevenZipNames, EntryNamesAndLinkTargets) {
  struct Case {
    std::string_view name;
    bool entry, link;
  } cases[] = {
      {"a.txt", true, true},
      {"lua/a.lua", true, true},
      {"./a", true, true},
      {"a/./b", true, true},
      {"..a/b..", true, true},
      {"", false, false},
      {".", false, true},
      {"./", false, true},
      {"..", false, false},
      {"a/..", false, false},
      {"a/../b", false, false},
      {"a\\..\\b", false, false},
      {"/etc/passwd", false, false},
      {"\\x", false, false},
      {"C:x", false, false},
      {"a//b", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SevenZip::IsSafeEntryName(c.name), c.entry);
    EXPECT_EQ(SevenZip::IsSafeLinkTarget(c.name), c.link);
  }
}

}  // namespace
}  // namespace phone
