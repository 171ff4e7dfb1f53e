#include "tools/mkupdate/mkupdate.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/asset_bundle.h"
#include "engine/package_format.h"
#include "engine/text_asset.h"
#include "phone/seven_zip.h"
#include "testing/temp_dir.h"

namespace mkupdate {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

class MakeTest : public ::testing::Test {
 protected:
  MakeTest() {
    Write(m_dir / "v1/AssetBundle/lua/lua.bundle", "old lua");
    Write(m_dir / "v1/conf/xml_group.dat", "groups");
    Write(m_dir / "v1/filelist.txt", "stale list");
    fs::copy(m_dir / "v1", m_dir / "v2", fs::copy_options::recursive);
    Write(m_dir / "v2/AssetBundle/lua/lua.bundle", "new lua");
    Write(m_dir / "v2/AssetBundle/lua/added.bundle", "");
  }
  testing_support::TempDir m_dir{"mkupdate"};
};

TEST_F(MakeTest, AnUpdatePackageCarriesTheChangedFilesAndListsThemAll) {
  Options o;
  o.content = (m_dir / "v2").string();
  o.base = (m_dir / "v1").string();
  o.out = (m_dir / "pkg").string();
  auto made = Make(o);
  ASSERT_TRUE(made) << made.message();
  EXPECT_EQ(made->packed, (std::vector<std::string>{"AssetBundle/lua/added.bundle",
                                                    "AssetBundle/lua/lua.bundle"}));

  // The readme names the archive as it lies on disk.
  const std::string zip = Read(m_dir / "pkg/DataPC.7z");
  EXPECT_EQ(Read(m_dir / "pkg/readme.xml"), ReadmeXml(zip.size(), Crc32(zip)));
  EXPECT_NE(Read(m_dir / "pkg/readme.xml").find("<zipSize>" + std::to_string(zip.size())),
            std::string::npos);

  // The client's extractor unpacks it: the changed files and the list, nothing else.
  const fs::path installed = m_dir / "installed";
  std::atomic<int> progress[1] = {0};
  ASSERT_EQ(phone::SevenZip::GetFileInfo((m_dir / "pkg/DataPC.7z").string()), 1);
  EXPECT_EQ(phone::SevenZip::TotalFiles(), 3);
  ASSERT_EQ(
      phone::SevenZip::Extract((m_dir / "pkg/DataPC.7z").string(), installed.string(), progress),
      1);
  EXPECT_EQ(Read(installed / "AssetBundle/lua/lua.bundle"), "new lua");
  EXPECT_FALSE(fs::exists(installed / "conf/xml_group.dat"));

  // The list covers the whole new version, in path order, with the keys in the client's order.
  const std::string list = Read(installed / "filelist.txt");
  EXPECT_EQ(list, Read(m_dir / "pkg/filelist.txt"));
  const auto doc = nlohmann::ordered_json::parse(list);
  ASSERT_EQ(doc["FileList"].size(), 3u);
  const auto& lua = doc["FileList"][1];
  EXPECT_EQ(lua.dump(), nlohmann::ordered_json({{"DataPath", "AssetBundle/lua/lua.bundle"},
                                                {"CRC", Crc32("new lua")},
                                                {"Size", 7},
                                                {"StreamFile", false}})
                            .dump());
  EXPECT_EQ(doc["FileList"][2]["DataPath"], "conf/xml_group.dat");

  // filelist.bundle is a content package holding the same list as the text asset "FileList".
  std::string bundle = Read(m_dir / "pkg/filelist.bundle");
  std::vector<std::uint8_t> bytes(bundle.begin(), bundle.end());
  engine::package::Scramble(bytes, engine::package::kDefaultKey);
  engine::AssetBundle* b = engine::AssetBundle::LoadFromMemory(std::move(bytes));
  ASSERT_NE(b, nullptr);
  auto* text = b->LoadAsset<engine::TextAsset>("FileList");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), list);
  b->Unload(true);
}

TEST_F(MakeTest, SameContentGivesTheSameArchive) {
  Options o;
  o.content = (m_dir / "v1").string();
  o.out = (m_dir / "a").string();
  o.skip = {"conf/xml_group.dat"};
  o.hasVersion = true;
  o.version = {1, 2, 3};
  ASSERT_TRUE(Make(o));
  fs::last_write_time(
      m_dir / "v1/AssetBundle/lua/lua.bundle",
      fs::last_write_time(m_dir / "v1/AssetBundle/lua/lua.bundle") + std::chrono::hours(1));
  o.out = (m_dir / "b").string();
  auto made = Make(o);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->packed, std::vector<std::string>{"AssetBundle/lua/lua.bundle"});
  EXPECT_EQ(Read(m_dir / "a/DataPC.7z"), Read(m_dir / "b/DataPC.7z"));
  EXPECT_EQ(Read(m_dir / "a/conf/res_version.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ResVersion>\n  <Major>1</Major>\n  "
            "<Minor>2</Minor>\n  <Resource>3</Resource>\n  <Release></Release>\n</ResVersion>\n");
}

TEST_F(MakeTest, FailuresNameTheirCause) {
  Options missing;
  missing.content = (m_dir / "nowhere").string();
  missing.out = (m_dir / "x").string();
  EXPECT_EQ(engine::CodeOf<MakeCode>(Make(missing).status()), MakeCode::kReadFailed);
  Options noOut;
  noOut.content = (m_dir / "v1").string();
  EXPECT_EQ(engine::CodeOf<MakeCode>(Make(noOut).status()), MakeCode::kBadOptions);
  Write(m_dir / "blocked", "a file where the output folder should be");
  Options blocked;
  blocked.content = (m_dir / "v1").string();
  blocked.out = (m_dir / "blocked").string();
  EXPECT_FALSE(Make(blocked));
}

TEST(MakeVersion, ParseVersion) {
  struct Case {
    const char* text;
    bool ok;
    int packed;
  } cases[] = {
      {"1.0.0", true, 10000000},
      {"1.2.3", true, 10020003},
      {"2.999.9999", true, 29999999},
      {"1.0", false, 0},
      {"1.0.0.0", false, 0},
      {"1.1000.0", false, 0},
      {"1.0.10000", false, 0},
      {"-1.0.0", false, 0},
      {"a.b.c", false, 0},
      {"", false, 0},
      {"1..0", false, 0},
      {"300.0.0", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Version v;
    EXPECT_EQ(ParseVersion(c.text, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v.ResVersionInt(), c.packed);
    }
  }
}

}  // namespace
}  // namespace mkupdate
