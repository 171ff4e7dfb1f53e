#include "update/staged_install.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/resources_path.h"
#include "app/util.h"
#include "engine/player_prefs.h"
#include "testing/log_capture.h"
#include "update/update_kill_point.h"
#include "update/update_support_test.h"

namespace update {
namespace {

namespace fs = std::filesystem;

using test_support::Tree;
using test_support::WriteFile;

class StagedInstallTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::UseDevice(m_data.path(), m_app.path()); }
  void TearDown() override {
    SetKillPointHandlerForTesting({});
    test_support::ForgetDevice();
  }
  static fs::path Bundle() { return app::ResourcesPath::localBundlePath(); }
  static fs::path Staging() { return StagedInstall::StagingFolder(); }

  // Installed version 1: two files and its list.
  void InstallOld() {
    WriteFile(Bundle() / "lua/a.lua", "old a");
    WriteFile(Bundle() / "ui/b.bundle", "old b");
    WriteFile(Bundle() / "filelist.txt", "list 1");
    engine::PlayerPrefs::SetInt("ResVersionKey", 1);
  }
  // Version 2 staged: a changed, c new, the list.
  void StageNew() {
    ASSERT_TRUE(StagedInstall::Prepare());
    WriteFile(Staging() / "lua/a.lua", "new a");
    WriteFile(Staging() / "lua/deep/c.lua", "new c");
    WriteFile(Staging() / "filelist.txt", "list 2");
  }
  const std::map<std::string, std::string> kOld = {
      {"filelist.txt", "list 1"}, {"lua/a.lua", "old a"}, {"ui/b.bundle", "old b"}};
  const std::map<std::string, std::string> kNew = {{"filelist.txt", "list 2"},
                                                   {"lua/a.lua", "new a"},
                                                   {"lua/deep/c.lua", "new c"},
                                                   {"ui/b.bundle", "old b"}};

  testing_support::TempDir m_data{"staged_data"};
  testing_support::TempDir m_app{"staged_app"};
  testing_support::LogCapture m_log;
};

TEST_F(StagedInstallTest, CommittedVersionSwitchesInWholeAndIsRecorded) {
  InstallOld();
  StageNew();
  EXPECT_EQ(Tree(Bundle()), kOld);  // staging touches nothing installed
  ASSERT_TRUE(StagedInstall::Commit({.ResVersion = 2, .ClientVersion = 1002}));
  ASSERT_TRUE(StagedInstall::RollForward());
  EXPECT_EQ(Tree(Bundle()), kNew);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ResVersionKey"), 2);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ClientVersionKey"), 1002);
  EXPECT_FALSE(fs::exists(Staging()));
  EXPECT_FALSE(fs::exists(StagedInstall::JournalPath()));
}

TEST_F(StagedInstallTest, UncommittedStagingIsDroppedAtStart) {
  InstallOld();
  StageNew();
  const engine::Result<bool> recovered = StagedInstall::Recover();
  ASSERT_TRUE(recovered.ok()) << recovered.message();
  EXPECT_FALSE(*recovered);
  EXPECT_EQ(Tree(Bundle()), kOld);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ResVersionKey"), 1);
  EXPECT_FALSE(fs::exists(Staging()));
}

TEST_F(StagedInstallTest, UnreadableJournalDropsTheStagedVersion) {
  InstallOld();
  StageNew();
  WriteFile(StagedInstall::JournalPath(), "{not json");
  EXPECT_EQ(engine::CodeOf<StagedInstallCode>(StagedInstall::Recover().status()),
            StagedInstallCode::kJournalUnreadable);
  EXPECT_EQ(Tree(Bundle()), kOld);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ResVersionKey"), 1);
  EXPECT_FALSE(fs::exists(StagedInstall::JournalPath()));
}

// The check of a staged version against its list: each entry that is not a stream file is staged
// with its CRC-32 or installed already; the first one that is not names the failure.
TEST_F(StagedInstallTest, StagedVersionIsCheckedAgainstItsList) {
  InstallOld();
  StageNew();
  const std::uint32_t newA = app::Util::ComputeCRC32((Staging() / "lua/a.lua").string());
  struct Case {
    const char* name;
    std::vector<DataInfo> entries;
    StagedInstallCode code;
  };
  const Case cases[] = {
      {"staged and installed", {{"lua/a.lua", newA}, {"ui/b.bundle", 1}}, StagedInstallCode::kOk},
      {"stream files are not looked at",
       {{"lua/a.lua", newA}, {"gone.bundle", 0, 0, true}},
       StagedInstallCode::kOk},
      {"outside the folder", {{"../x.lua", 0}}, StagedInstallCode::kUnsafePath},
      {"neither staged nor installed",
       {{"lua/a.lua", newA}, {"gone.bundle", 0}},
       StagedInstallCode::kMissingFile},
      {"wrong CRC-32", {{"lua/a.lua", newA + 1}}, StagedInstallCode::kBadFile},
  };
  for (const Case& c : cases) {
    DataListInfo list;
    list.FileList = c.entries;
    EXPECT_EQ(engine::CodeOf<StagedInstallCode>(StagedInstall::VerifyStaged(list)), c.code)
        << c.name;
  }
}

// A roll-forward cut short at each of its points (the process dies there) is finished by the
// next start: the disk then holds the new version whole, with its version recorded.
TEST_F(StagedInstallTest, RollForwardCutShortIsFinishedAtTheNextStart) {
  for (const char* point : {"commit", "switch", "version", "cleanup"}) {
    SCOPED_TRACE(point);
    testing_support::TempDir data("staged_cut");
    test_support::UseDevice(data.path(), m_app.path());
    InstallOld();
    StageNew();
    struct Killed {};
    SetKillPointHandlerForTesting([point](std::string_view reached) {
      if (reached == point) throw Killed{};
    });
    EXPECT_THROW(
        {
          (void)StagedInstall::Commit({.ResVersion = 2});
          (void)StagedInstall::RollForward();
        },
        Killed);
    SetKillPointHandlerForTesting({});
    const bool mixed = Tree(Bundle()) != kOld && Tree(Bundle()) != kNew;
    if (std::string(point) == "switch") EXPECT_TRUE(mixed);  // the cut left a mix behind

    const engine::Result<bool> recovered = StagedInstall::Recover();
    ASSERT_TRUE(recovered.ok()) << recovered.message();
    EXPECT_TRUE(*recovered);
    EXPECT_EQ(Tree(Bundle()), kNew);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("ResVersionKey"), 2);
    EXPECT_FALSE(fs::exists(Staging()));
    EXPECT_FALSE(fs::exists(StagedInstall::JournalPath()));
  }
}

}  // namespace
}  // namespace update
