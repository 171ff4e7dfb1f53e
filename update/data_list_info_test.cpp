#include "update/data_list_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "update/update_platform.h"

namespace update {
namespace {

using engine::LogType;

std::vector<std::string> Paths(const std::vector<DataInfo>& list) {
  std::vector<std::string> paths;
  for (const DataInfo& info : list) paths.push_back(info.DataPath);
  return paths;
}

// An installed bundle folder in a temporary persistent folder, and an application package that
// holds the files named in m_packaged.
class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ApplicationFacts facts;
    facts.platform = engine::RuntimePlatform::Android;
    facts.persistentDataPath = m_dir.str();
    engine::Application::Configure(facts);
    app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::Android);
    app::ResourcesPath::Reset();
    std::filesystem::create_directories(m_dir / "DataAndroid");
    UpdatePlatform platform;
    platform.assetFileExist = [this](const std::string& path) {
      return m_packaged.count(path) > 0;
    };
    platformServices.Fill(std::move(platform));
  }
  void Install(const std::string& path, const std::string& content = "x") {
    const auto file = m_dir / "DataAndroid" / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << content;
  }
  bool Installed(const std::string& path) const {
    return std::filesystem::exists(m_dir / "DataAndroid" / path);
  }
  static DataListInfo List(std::vector<DataInfo> entries) {
    DataListInfo list;
    list.FileList = std::move(entries);
    return list;
  }

  testing_support::LogCapture m_log;
  testing_support::TempDir m_dir{"file_list"};
  std::set<std::string> m_packaged;
};

TEST_F(FileListTest, JsonFormRoundTripsInItsKeyOrder) {
  DataListInfo list;
  list.AddDataInfo("lua/lua.bundle", 4000000000u, 12);
  list.AddDataInfo("gui/panel.bundle", 7, 30).StreamFile = true;
  EXPECT_EQ(m_log.Count("----new DataListInfo"), 1);
  const std::string text = list.ToJson();
  EXPECT_EQ(
      text,
      R"({"FileList":[{"DataPath":"lua/lua.bundle","CRC":4000000000,"Size":12,"StreamFile":false},)"
      R"({"DataPath":"gui/panel.bundle","CRC":7,"Size":30,"StreamFile":true}]})");
  auto back = DataListInfo::FromJson(text);
  ASSERT_TRUE(back) << back.message();
  EXPECT_EQ(back->FileList, list.FileList);
  EXPECT_EQ(back->GetAllSize(), 42u);
}

TEST_F(FileListTest, JsonTextsThatAreNotFileLists) {
  using Code = FileListCode;
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    Code code;
    std::size_t entries;
  };
  const Case cases[] = {
      {"empty object", "{}", true, Code::kOk, 0},
      {"null list", R"({"FileList":null})", true, Code::kOk, 0},
      {"missing keys keep defaults, unknown keys ignored", R"({"FileList":[{"Extra":1},{}]})", true,
       Code::kOk, 2},
      {"empty text", "", false, Code::kMalformed, 0},
      {"broken off", R"({"FileList":[{"DataPath":"a")", false, Code::kMalformed, 0},
      {"trailing bytes", "{} x", false, Code::kMalformed, 0},
      {"nested too deeply", R"({"FileList":[{"DataPath":["a"]}]})", false, Code::kMalformed, 0},
      {"not an object", "[]", false, Code::kBadShape, 0},
      {"list not an array", R"({"FileList":{}})", false, Code::kBadShape, 0},
      {"entry not an object", R"({"FileList":[1]})", false, Code::kBadEntry, 0},
      {"path a number", R"({"FileList":[{"DataPath":5}]})", false, Code::kBadEntry, 0},
      {"crc negative", R"({"FileList":[{"CRC":-1}]})", false, Code::kBadEntry, 0},
      {"crc too large", R"({"FileList":[{"CRC":4294967296}]})", false, Code::kBadEntry, 0},
      {"size a fraction", R"({"FileList":[{"Size":1.5}]})", false, Code::kBadEntry, 0},
      {"size a text", R"({"FileList":[{"Size":"10"}]})", false, Code::kBadEntry, 0},
      {"stream flag a number", R"({"FileList":[{"StreamFile":1}]})", false, Code::kBadEntry, 0},
      {"too large", std::string(DataListInfo::kMaxJsonBytes + 1, ' '), false, Code::kTooLarge, 0},
  };
  for (const Case& c : cases) {
    auto read = DataListInfo::FromJson(c.text);
    ASSERT_EQ(read.ok(), c.ok) << c.name << ": " << read.message();
    if (c.ok) {
      EXPECT_EQ(read->FileList.size(), c.entries) << c.name;
    } else {
      EXPECT_EQ(engine::CodeOf<Code>(read.status()), c.code) << c.name << ": " << read.message();
    }
  }
}

TEST_F(FileListTest, SaveReplacesTheFileWhole) {
  const std::string path = (m_dir / "DataAndroid" / "filelist.txt").string();
  DataListInfo first;
  first.AddDataInfo("a", 1, 1);
  ASSERT_TRUE(first.SaveToFile(path));
  DataListInfo second;
  second.AddDataInfo("b", 2, 2);
  ASSERT_TRUE(second.SaveToFile(path));
  auto back = DataListInfo::LoadFromFile(path);
  ASSERT_TRUE(back) << back.message();
  EXPECT_EQ(Paths(back->FileList), std::vector<std::string>{"b"});
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // A folder that cannot be written leaves nothing behind and says so.
  EXPECT_FALSE(second.SaveToFile((m_dir / "missing" / "filelist.txt").string()));
  auto missing = DataListInfo::LoadFromFile((m_dir / "none.txt").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(engine::CodeOf<FileListCode>(missing.status()), FileListCode::kFileError);
}

TEST_F(FileListTest, EntryOperations) {
  DataListInfo list;
  list.AddDataInfo("a", 1, 10).StreamFile = true;
  list.AddDataInfo("b", 2, 20);
  // Adding a path again updates it and keeps its stream flag.
  DataInfo& again = list.AddDataInfo("a", 3, 30);
  EXPECT_TRUE(again.StreamFile);
  EXPECT_EQ(list.FileList.size(), 2u);
  EXPECT_EQ(list.GetAllSize(), 50u);
  EXPECT_EQ(list.GetDataInfo("A"), nullptr);  // exact and case-sensitive
  ASSERT_NE(list.RestDataCRC("b", 9), nullptr);
  EXPECT_EQ(list.GetDataInfo("b")->CRC, 9u);
  EXPECT_EQ(list.RestDataCRC("missing", 9), nullptr);

  // A copy with the same path removes the listed entry; a missing one removes nothing.
  DataInfo copy = *list.GetDataInfo("a");
  EXPECT_TRUE(list.RemoveDataInfo(&copy));
  EXPECT_EQ(Paths(list.FileList), std::vector<std::string>{"b"});
  EXPECT_FALSE(list.RemoveDataInfo(&copy));
  EXPECT_FALSE(list.RemoveDataInfo(nullptr));
  EXPECT_TRUE(list.RemoveDataInfo(list.GetDataInfo("b")));
  EXPECT_TRUE(list.FileList.empty());
  EXPECT_EQ(DataListInfo::GetListSize(nullptr), 0u);
  EXPECT_FALSE(DataListInfo::ResetAllFileFlag(nullptr, true));
}

TEST_F(FileListTest, PathsThatLeaveTheBundleFolder) {
  struct Case {
    const char* path;
    bool safe;
  };
  const Case cases[] = {
      {"lua/lua.bundle", true},
      {"a..b/c", true},
      {"./a", true},
      {"", false},
      {"/etc/passwd", false},
      {"../settings.sqlite", false},
      {"a/../../b", false},
      {"a/..", false},
      {"a\\..\\b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DataListInfo::IsSafeDataPath(c.path), c.safe) << c.path;

  // A stale entry outside the folder is neither deleted nor listed.
  std::ofstream(m_dir / "outside.txt") << "keep";
  const DataListInfo local = List({{"../outside.txt", 1, 1, false}});
  const DataListInfo server = List({{"../outside.txt", 2, 1, false}, {"a", 1, 1, false}});
  std::vector<DataInfo> download;
  DataListInfo::GetMiniDiff(&download, &server, &local);
  EXPECT_EQ(Paths(download), std::vector<std::string>{"a"});
  EXPECT_TRUE(std::filesystem::exists(m_dir / "outside.txt"));
  EXPECT_EQ(m_log.Count(LogType::Warning, "leaves the bundle folder"), 1);
}

TEST_F(FileListTest, FullComparison) {
  Install("same");
  Install("changed");
  Install("local_only");
  // "deleted" is listed locally with the right CRC but its installed file is gone.
  m_packaged = {"packaged"};
  const DataListInfo local = List({
      {"local_only", 1, 1, false},
      {"same", 1, 1, false},
      {"changed", 1, 1, false},
      {"deleted", 1, 1, false},
      {"packaged", 1, 1, true},
      {"unpackaged", 1, 1, true},
      {"old_only", 1, 1, false},
  });
  const DataListInfo server = List({
      {"unpackaged", 1, 1, true},
      {"new", 1, 1, false},
      {"packaged", 1, 1, true},
      {"deleted", 1, 1, false},
      {"changed", 2, 1, false},
      {"same", 1, 1, false},
  });
  std::vector<DataInfo> download = {{"stale", 0, 0, false}};
  std::vector<DataInfo> remove = {{"stale", 0, 0, false}};
  DataListInfo::GetDiff(&download, &remove, &local, &server);
  EXPECT_EQ(Paths(download), (std::vector<std::string>{"unpackaged", "new", "deleted", "changed"}));
  EXPECT_EQ(Paths(remove), (std::vector<std::string>{"local_only", "old_only"}));

  // Any list missing: nothing changes.
  DataListInfo::GetDiff(&download, &remove, nullptr, &server);
  EXPECT_EQ(download.size(), 4u);
}

TEST_F(FileListTest, ComparisonByInstalledFiles) {
  Install("stale", "old bytes");
  Install("fresh");
  Install("unknown_locally");
  const DataListInfo local = List({{"stale", 1, 1, false}, {"fresh", 5, 1, false}});
  const DataListInfo server = List({
      {"missing", 1, 1, false},
      {"stale", 2, 1, false},
      {"fresh", 5, 1, false},
      {"unknown_locally", 7, 1, false},
  });
  std::vector<DataInfo> download;
  DataListInfo::GetMiniDiff(&download, &server, &local);
  EXPECT_EQ(Paths(download), (std::vector<std::string>{"missing", "stale"}));
  EXPECT_FALSE(Installed("stale"));
  EXPECT_TRUE(Installed("fresh"));
  EXPECT_TRUE(Installed("unknown_locally"));
  // Without a local list only the missing files count.
  Install("stale");
  DataListInfo::GetMiniDiff(&download, &server, nullptr);
  EXPECT_EQ(Paths(download), std::vector<std::string>{"missing"});
}

TEST_F(FileListTest, PackagedListComparison) {
  m_packaged = {"in_package"};
  DataListInfo packaged = List({{"in_package", 1, 1, false}, {"gone", 1, 1, false}});
  std::optional<DataListInfo> local = List({{"gone", 1, 1, true}, {"other", 1, 1, true}});
  std::vector<DataInfo> update = {{"stale", 0, 0, false}};
  DataListInfo::GetStreamingAssetsDiff(&update, local, &packaged);
  EXPECT_EQ(Paths(update), std::vector<std::string>{"in_package"});
  EXPECT_TRUE(update[0].StreamFile);
  EXPECT_TRUE(packaged.FileList[1].StreamFile);
  EXPECT_FALSE(local->GetDataInfo("gone")->StreamFile);
  EXPECT_TRUE(local->GetDataInfo("other")->StreamFile);

  std::optional<DataListInfo> none;
  DataListInfo::GetStreamingAssetsDiff(&update, none, &packaged);
  EXPECT_TRUE(none.has_value());
}

TEST_F(FileListTest, CompletenessChecks) {
  Install("here");
  EXPECT_FALSE(DataListInfo::CheckAllRes(nullptr));
  EXPECT_EQ(m_log.Count("CheckAllRes localListInfo == null!!!"), 1);
  const DataListInfo whole = List({{"here", 1, 1, false}, {"packaged", 1, 1, true}});
  EXPECT_TRUE(DataListInfo::CheckAllRes(&whole));
  const DataListInfo broken = List({{"here", 1, 1, false}, {"absent", 1, 1, false}});
  EXPECT_FALSE(DataListInfo::CheckAllRes(&broken));
  EXPECT_EQ(m_log.Count(DataListInfo::LocalFilePath("absent") + "----no file!!!!"), 1);

  std::optional<std::vector<std::string>> sys;
  const DataListInfo streams =
      List({{"here", 1, 1, true}, {"absent", 1, 1, true}, {"", 1, 1, true}, {"x", 1, 1, false}});
  DataListInfo::GetSysFile(&streams, sys);
  ASSERT_TRUE(sys);
  EXPECT_EQ(*sys, std::vector<std::string>{"absent"});
}

}  // namespace
}  // namespace update
