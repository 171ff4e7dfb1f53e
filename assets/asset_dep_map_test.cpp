/*
 * Checks the text of the dependency map files exactly, then what loading makes of it. The fixture
 * gives the tests a temp folder as package root and a log capture for counting error lines. Most
 * input comes from the save methods themselves; short or CRLF lines are written by hand, since the
 * writer does not produce them.
 */
#include "assets/asset_dep_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

// A manifest as the package build sees it: packages in order, all dependencies of each.
struct FakeManifest {
  // A vector rather than a map, because the order of packages decides the order and numbering of
  // the written lines.
  std::vector<std::pair<std::string, std::vector<std::string>>> packages;
  std::vector<std::string> GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (const auto& p : packages) names.push_back(p.first);
    return names;
  }
  std::vector<std::string> GetAllDependencies(const std::string& name) const {
    for (const auto& p : packages) {
      if (p.first == name) return p.second;
    }
    return {};
  }
};

class DepMapTest : public ::testing::Test {
 protected:
  std::string Read(const char* file) {
    // Binary mode hands the bytes over unchanged, so the expected strings also check the line
    // ends.
    std::ifstream in(m_root / file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Write(const char* file, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before a test loads it.
    std::ofstream(m_root / file, std::ios::binary) << text;
  }

  // Must stay above m_root, which is initialised from it; members are initialised in declaration
  // order.
  testing_support::TempDir m_temp{"depmap"};
  fs::path m_root = m_temp.path();
  testing_support::LogCapture m_log;
};

TEST_F(DepMapTest, BundleDepMapWritesManifestOrderAndReadsBack) {
  FakeManifest manifest{{{"ui/login.bundle", {"ui/common.bundle", "shader/shader.bundle"}},
                         {"ui/common.bundle", {"shader/shader.bundle"}},
                         {"shader/shader.bundle", {}}}};
  ASSERT_TRUE(BundleDepMap::SaveTxt(m_root.string(), &manifest));
  EXPECT_EQ(Read("bundle_dep_map.txt"),
            "0\tui/login.bundle\t2\tui/common.bundle,shader/shader.bundle\n"
            "1\tui/common.bundle\t1\tshader/shader.bundle\n"
            "2\tshader/shader.bundle\t0\t\n");
  BundleDepMap read;
  ASSERT_TRUE(BundleDepMap::LoadTxt(m_root.string(), read));
  EXPECT_EQ(read.map["ui/login.bundle"],
            (std::vector<std::string>{"ui/common.bundle", "shader/shader.bundle"}));
  // An entry without dependencies ends with a tab and reads back as one empty name.
  EXPECT_EQ(read.map["shader/shader.bundle"], (std::vector<std::string>{""}));
}

TEST_F(DepMapTest, NullSourcesAreRefused) {
  // A bare nullptr has no type to deduce Manifest from, so it is named explicitly.
  EXPECT_FALSE(BundleDepMap::SaveTxt<FakeManifest>(m_root.string(), nullptr));
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "BundleDepMap.SaveTxt false manifest is null."), 1);
  EXPECT_FALSE(AssetDepMap::SaveTxt(m_root.string(), nullptr));
  // The null checks come before any file is opened, so a refused save leaves no empty file behind.
  EXPECT_FALSE(fs::exists(m_root / "bundle_dep_map.txt"));
  EXPECT_FALSE(fs::exists(m_root / "asset_dep_map.txt"));
}

TEST_F(DepMapTest, AssetDepMapRoundTripWithAbsentAndEmptyArrays) {
  AssetDepMap deps;
  deps.map["ui/a.prefab"] = std::vector<std::string>{"ui/b.png", "ui/c.mat"};
  deps.map["ui/none.png"] = std::nullopt;
  deps.map["ui/empty.png"] = std::vector<std::string>{};
  ASSERT_TRUE(AssetDepMap::SaveTxt(m_root.string(), &deps));
  AssetDepMap read;
  ASSERT_TRUE(AssetDepMap::LoadTxt(m_root.string(), read));
  ASSERT_EQ(read.map.size(), 3u);
  EXPECT_EQ(read.map["ui/a.prefab"], (std::vector<std::string>{"ui/b.png", "ui/c.mat"}));
  // The absent and the empty list were both saved with count 0 and a closing tab, so the
  // difference is gone after loading and each comes back as {""}.
  EXPECT_EQ(read.map["ui/none.png"], (std::vector<std::string>{""}));
  EXPECT_EQ(read.map["ui/empty.png"], (std::vector<std::string>{""}));
}

// The package build's form: lines in the order given (not the hash order of the map), numbered.
TEST_F(DepMapTest, AssetDepEntriesAreWrittenInTheirOrder) {
  // The names run neither in alphabetical order nor with dependencies first, so sorting them would
  // change the expected text.
  DepEntries entries{{"ui/z.prefab", {"ui/b.png", "ui/a.png"}},
                     {"ui/b.png", {}},
                     {"ui/a.png", {}},
                     {"scene/m.scene", {"ui/z.prefab"}}};
  ASSERT_TRUE(AssetDepMap::SaveTxt(m_root.string(), entries));
  EXPECT_EQ(Read("asset_dep_map.txt"),
            "0\tui/z.prefab\t2\tui/b.png,ui/a.png\n"
            "1\tui/b.png\t0\t\n"
            "2\tui/a.png\t0\t\n"
            "3\tscene/m.scene\t1\tui/z.prefab\n");
  AssetDepMap read;
  ASSERT_TRUE(AssetDepMap::LoadTxt(m_root.string(), read));
  EXPECT_EQ(read.map["ui/z.prefab"], (std::vector<std::string>{"ui/b.png", "ui/a.png"}));

  // A root that is not a folder: the file cannot be made.
  EXPECT_FALSE(AssetDepMap::SaveTxt((m_root / "asset_dep_map.txt").string(), entries));
  // The root here is the file written above, so the target would be
  // asset_dep_map.txt/asset_dep_map.txt, and a plain file cannot hold another.
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "AssetDepMap.SaveTxt cannot write"), 1);
}

TEST_F(DepMapTest, ShortLinesAreLoggedAndAbsentFieldsHandled) {
  // The three lines have one, two and four fields: the first is logged and skipped, the second
  // gives an absent list, the third a list of one. The CRLF ends check that "ui/z.png" comes back
  // without '\r'.
  Write("asset_dep_map.txt", "garbage\r\n0\tui/x.png\r\n1\tui/y.png\t1\tui/z.png\r\n");
  AssetDepMap assets;
  ASSERT_TRUE(AssetDepMap::LoadTxt(m_root.string(), assets));
  EXPECT_EQ(assets.map.size(), 2u);
  EXPECT_FALSE(assets.map["ui/x.png"].has_value());
  EXPECT_EQ(assets.map["ui/y.png"], (std::vector<std::string>{"ui/z.png"}));
  // The searched text is only part of the logged line, which starts with the loader's error
  // prefix.
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "garbage"), 1);

  Write("bundle_dep_map.txt", "bad\n0\ta.bundle\n");
  BundleDepMap bundles;
  ASSERT_TRUE(BundleDepMap::LoadTxt(m_root.string(), bundles));
  // Two fields give an empty list here, not {""}, because the name splitting is skipped
  // altogether.
  EXPECT_TRUE(bundles.map["a.bundle"].empty());
  EXPECT_EQ(
      m_log.Count(engine::LogType::Error, "BundleDepMap.LoadTxt line error, strs.Length < 2 bad"),
      1);
}

TEST_F(DepMapTest, MissingFilesReachTheCaller) {
  AssetDepMap a;
  BundleDepMap b;
  // The exception comes from opening the file, before any line is read, so the map stays
  // untouched.
  EXPECT_THROW(AssetDepMap::LoadTxt(m_root.string(), a), std::system_error);
  EXPECT_THROW(BundleDepMap::LoadTxt(m_root.string(), b), std::system_error);
}

}  // namespace
}  // namespace assets
