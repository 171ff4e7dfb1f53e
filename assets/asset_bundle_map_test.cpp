#include "assets/asset_bundle_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "assets/asset_const.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

class AssetBundleMapTest : public ::testing::Test {
 protected:
  ~AssetBundleMapTest() override { AssetBundleMap::forceLower = false; }
  void WriteMap(const std::string& text) {
    std::ofstream(m_root / "bundle_map.txt", std::ios::binary) << text;
  }
  std::string ReadMap() {
    std::ifstream in(m_root / "bundle_map.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testing_support::TempDir m_temp{"assetmap"};
  fs::path m_root = m_temp.path();
  testing_support::LogCapture m_log;
};

struct LookupCase {
  const char* name;
  const char* line;
  bool forceLower;
  const char* lookup;
  bool found;
  const char* abPath;
  const char* assetName;
};

class BundleMapLookup : public AssetBundleMapTest,
                        public ::testing::WithParamInterface<LookupCase> {};

TEST_P(BundleMapLookup, ReadsLineAndLooksUp) {
  const LookupCase& c = GetParam();
  AssetBundleMap::forceLower = c.forceLower;
  WriteMap(c.line);
  AssetBundleMap map;
  ASSERT_TRUE(AssetBundleMap::LoadTxt(m_root.string(), map));
  std::string abPath = "x", assetName = "y";
  EXPECT_EQ(map.GetAbPath(c.lookup, abPath, assetName), c.found);
  EXPECT_EQ(abPath, c.abPath);
  EXPECT_EQ(assetName, c.assetName);
  const std::string* bundle = map.GetBundle(c.lookup);
  EXPECT_EQ(bundle != nullptr, c.found);
  if (bundle) EXPECT_EQ(*bundle, c.abPath);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BundleMapLookup,
    ::testing::Values(LookupCase{"LowerCasedLookup", "UI/Login.png:ui/login.bundle\n", true,
                                 "UI/Login", true, "ui/login.bundle", "ui/login.png"},
                      LookupCase{"CaseKeptWithoutForceLower", "ui/login.png:ui/login.bundle\n",
                                 false, "UI/Login", false, "", ""},
                      LookupCase{"ExactCaseWithoutForceLower", "ui/Login.PNG:ui/login.bundle\r\n",
                                 false, "ui/Login", true, "ui/login.bundle", "ui/Login.PNG"},
                      LookupCase{"DotInFolder", "fx/a.b/glow.mat:fx/fx.bundle\n", false,
                                 "fx/a.b/glow", true, "fx/fx.bundle", "fx/a.b/glow.mat"},
                      LookupCase{"NoExtension", "data/readme:data.bundle\n", false, "data/readme",
                                 true, "data.bundle", "data/readme"},
                      LookupCase{"LaterLineWins", "a/b.png:one.bundle\na/b.png:two.bundle\n", false,
                                 "a/b", true, "two.bundle", "a/b.png"},
                      LookupCase{"ThreeFieldsUseFirstTwo", "a/c.png:c.bundle:extra\n", false, "a/c",
                                 true, "c.bundle", "a/c.png"},
                      LookupCase{"WithExtensionIsNotAKey", "a/b.png:b.bundle\n", false, "a/b.png",
                                 false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssetBundleMapTest, BadLinesAreLoggedAndSkipped) {
  WriteMap("\n\nnocolon\nok/a.png:ok.bundle\na/b.png:b.bundle:x\n\r\n");
  AssetBundleMap map;
  ASSERT_TRUE(AssetBundleMap::LoadTxt(m_root.string(), map));
  EXPECT_EQ(map.Count(), 2);
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "==== readLine Error nocolon"), 1);
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "==== readLine Error a/b.png:b.bundle:x"), 1);
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "readLine Error"), 2);
}

TEST_F(AssetBundleMapTest, PackagePathsLeavingTheRootAreRefused) {
  WriteMap(
      "a/evil.png:../outside.bundle\n"
      "a/abs.png:/etc/passwd\n"
      "a/back.png:..\\outside.bundle\n"
      "a/deep.png:ui/../../outside.bundle\n"
      "a/fine.png:ui/../ui/fine.bundle\n");
  AssetBundleMap map;
  AssetBundleMap::LoadTxt(m_root.string(), map);
  EXPECT_EQ(map.Count(), 1);
  EXPECT_NE(map.GetBundle("a/fine"), nullptr);
  EXPECT_EQ(map.GetBundle("a/evil"), nullptr);
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "leaves the package root"), 4);
}

TEST(AssetBundleMapPathTest, InsideRoot) {
  EXPECT_TRUE(AssetBundleMap::IsPathInsideRoot("ui/login.bundle"));
  EXPECT_TRUE(AssetBundleMap::IsPathInsideRoot("./a/./b.bundle"));
  EXPECT_TRUE(AssetBundleMap::IsPathInsideRoot("a/../b.bundle"));
  EXPECT_TRUE(AssetBundleMap::IsPathInsideRoot("a..b/c..bundle"));
  EXPECT_FALSE(AssetBundleMap::IsPathInsideRoot(""));
  EXPECT_FALSE(AssetBundleMap::IsPathInsideRoot(".."));
  EXPECT_FALSE(AssetBundleMap::IsPathInsideRoot("a/../.."));
  EXPECT_FALSE(AssetBundleMap::IsPathInsideRoot("/a.bundle"));
  EXPECT_FALSE(AssetBundleMap::IsPathInsideRoot("\\a.bundle"));
  EXPECT_FALSE(AssetBundleMap::IsPathInsideRoot(std::string_view("a\0b", 3)));
}

TEST_F(AssetBundleMapTest, MissingFileReachesTheCaller) {
  AssetBundleMap map;
  EXPECT_THROW(AssetBundleMap::LoadTxt((m_root / "nowhere").string(), map), std::system_error);
}

TEST_F(AssetBundleMapTest, ForceLowerIsAnnounced) {
  AssetBundleMap::forceLower = true;
  WriteMap("");
  AssetBundleMap map;
  AssetBundleMap::LoadTxt(m_root.string(), map);
  EXPECT_EQ(m_log.Count(engine::LogType::Warning, "====AssetBundleMap forceLower"), 1);
}

TEST_F(AssetBundleMapTest, SaveWritesForwardSlashesAndReadsBack) {
  std::map<std::string, std::string> table{{"ui\\icons\\coin.png", "ui\\icons.bundle"},
                                           {"fx/glow.mat", "fx/fx.bundle"}};
  ASSERT_TRUE(AssetBundleMap::SaveTxt(m_root.string(), table));
  EXPECT_EQ(ReadMap(), "fx/glow.mat:fx/fx.bundle\nui/icons/coin.png:ui/icons.bundle\n");
  AssetBundleMap map;
  AssetBundleMap::LoadTxt(m_root.string(), map);
  std::string abPath, assetName;
  ASSERT_TRUE(map.GetAbPath("ui/icons/coin", abPath, assetName));
  EXPECT_EQ(abPath, "ui/icons.bundle");
  EXPECT_EQ(assetName, "ui/icons/coin.png");
  // Saving again truncates.
  ASSERT_TRUE(AssetBundleMap::SaveTxt(m_root.string(), std::map<std::string, std::string>{}));
  EXPECT_EQ(ReadMap(), "");
}

TEST(AssetBundleMapTextTest, ParseTextSplitsAtEveryLineEnd) {
  testing_support::LogCapture log;
  AssetBundleMap map;
  AssetBundleMap::ParseText("a/x.png:x.bundle\rb/y.png:y.bundle\r\nc/z.png:z.bundle", map);
  EXPECT_EQ(map.Count(), 3);
  EXPECT_EQ(log.Count(engine::LogType::Error, ""), 0);
}

TEST(AssetConstTest, Names) {
  EXPECT_EQ(AssetConst::PackageFolder, "AssetBundle");
  EXPECT_EQ(AssetConst::ShaderBundleName(), "shader/shader.bundle");
  EXPECT_EQ(AssetBundleMap::FILE_NAME, "bundle_map");
}

}  // namespace
}  // namespace assets
