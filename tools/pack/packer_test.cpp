#include "tools/pack/packer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets/asset_bundle_map.h"
#include "assets/asset_dep_map.h"
#include "engine/asset_bundle.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/game_object.h"
#include "engine/scene_manager.h"
#include "engine/sprite_atlas.h"
#include "engine/stream.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace pack {
namespace {

namespace fs = std::filesystem;
using testing_support::EngineTest;

// Restores the first byte of a scrambled package on the first read, as the client does.
class RestoringStream : public engine::FileStream {
 public:
  RestoringStream(const std::string& path, std::uint8_t key) : FileStream(path), m_key(key) {}
  int Read(std::uint8_t* array, int offset, int count) override {
    int n = FileStream::Read(array, offset, count);
    if (m_first && n > 0) array[0] ^= m_key;
    m_first = false;
    return n;
  }

 private:
  std::uint8_t m_key;
  bool m_first = true;
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class PackerTest : public EngineTest {
 protected:
  ~PackerTest() override { engine::AssetBundle::UnloadAllAssetBundles(true); }
  engine::Result<Packed> PackTestData(std::uint8_t key = engine::package::kDefaultKey,
                                      std::string description = PACK_TESTDATA "/pack.json") {
    Options o;
    o.source = PACK_TESTDATA;
    o.description = std::move(description);
    o.out = m_out.string();
    o.key = key;
    return Pack(o);
  }
  engine::AssetBundle* OpenPackage(const std::string& name, std::uint8_t key) {
    return engine::AssetBundle::LoadFromStream(
        std::make_shared<RestoringStream>((m_out / name).string(), key));
  }
  testing_support::TempDir m_temp{"pack_test"};
  fs::path m_out = m_temp / "AssetBundle";  // made by the packer
};

TEST_F(PackerTest, BuildsTheRootWithManifestMapsAndLuaLists) {
  auto r = PackTestData();
  ASSERT_TRUE(r) << r.message();
  EXPECT_EQ(r->packages.size(), 8u);

  std::string map = ReadText(m_out / "bundle_map.txt");
  for (const char* line :
       {"Assets/Arts/ui/panel/p_loginPanel.prefab:ui/login.bundle\n",
        "Assets/Arts/ui/texture/bg.png:ui/common.bundle\n",
        "Assets/Config/settings.xml:config/config.bundle\n",
        "Assets/Scenes/level_process/Login.scene:scene/login.bundle\n",
        "Lua/Logic/Game.lua:lua/lua_logic.bundle\n", "Lua/Main.lua:lua/lua.bundle\n"})
    EXPECT_NE(map.find(line), std::string::npos) << line;
  EXPECT_EQ(ReadText(m_out / "lua" / "ab_files.txt"), "lua/lua.bundle\nlua/lua_logic.bundle\n");
  EXPECT_EQ(ReadText(m_out / "lua64" / "ab_files.txt"),
            "lua64/lua.bundle\nlua64/lua_logic.bundle\n");

  // The manifest package is plain and named like the root.
  engine::AssetBundle* root = engine::AssetBundle::LoadFromFile((m_out / "AssetBundle").string());
  ASSERT_NE(root, nullptr);
  auto* manifest = root->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(manifest, nullptr);
  EXPECT_EQ(manifest->GetAllAssetBundles().size(), 8u);
  // The template names a texture of ui/common: its package depends on that package.
  EXPECT_EQ(manifest->GetDirectDependencies("ui/login.bundle"),
            (std::vector<std::string>{"ui/common.bundle"}));
  EXPECT_EQ(manifest->GetAllDependencies("config/config.bundle"),
            (std::vector<std::string>{"ui/login.bundle", "ui/common.bundle"}));
  EXPECT_TRUE(manifest->GetAssetBundleHash("ui/login.bundle").isValid());

  std::string bundleDeps = ReadText(m_out / "bundle_dep_map.txt");
  EXPECT_NE(bundleDeps.find("\tui/common.bundle\t0\t\n"), std::string::npos);
  EXPECT_NE(bundleDeps.find("\tconfig/config.bundle\t2\tui/login.bundle,ui/common.bundle\n"),
            std::string::npos);
  std::string assetDeps = ReadText(m_out / "asset_dep_map.txt");
  EXPECT_NE(assetDeps.find("\tAssets/Arts/ui/panel/p_loginPanel.prefab\t1\t"
                           "Assets/Arts/ui/texture/bg.png\n"),
            std::string::npos);
}

TEST_F(PackerTest, PackagesAreScrambledWithTheKeyAndOpenThroughARestoringStream) {
  for (std::uint8_t key : {engine::package::kDefaultKey, std::uint8_t{0x11}}) {
    ASSERT_TRUE(PackTestData(key));
    std::string file = ReadText(m_out / "ui" / "login.bundle");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(static_cast<std::uint8_t>(file[0]), static_cast<std::uint8_t>('V' ^ key));
    EXPECT_EQ(engine::AssetBundle::LoadFromFile((m_out / "ui" / "login.bundle").string()), nullptr);
    engine::AssetBundle* ui = OpenPackage("ui/login.bundle", key);
    ASSERT_NE(ui, nullptr);
    auto* panel = ui->LoadAsset<engine::GameObject>("assets/arts/ui/panel/p_loginpanel.prefab");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "p_loginPanel");
    engine::AssetBundle* common = OpenPackage("ui/common.bundle", key);
    auto* bg = common->LoadAsset<engine::Texture2D>("assets/arts/ui/texture/bg.png");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetPixel(3, 1), (engine::Color32{200, 100, 50, 255}));
    EXPECT_NE(common->LoadAsset<engine::Sprite>("bg.png"), nullptr);
    engine::AssetBundle::UnloadAllAssetBundles(true);
  }
}

TEST_F(PackerTest, LuaAndScenePackagesHoldWhatTheClientLooksFor) {
  ASSERT_TRUE(PackTestData());
  engine::AssetBundle* logic = OpenPackage("lua64/lua_logic.bundle", engine::package::kDefaultKey);
  ASSERT_NE(logic, nullptr);
  auto* game = logic->LoadAsset<engine::TextAsset>("Game.lua");
  ASSERT_NE(game, nullptr);
  EXPECT_NE(game->text().find("Game.OnInitOK"), std::string::npos);
  engine::AssetBundle* scene = OpenPackage("scene/login.bundle", engine::package::kDefaultKey);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->GetAllScenePaths(),
            (std::vector<std::string>{"Assets/Scenes/level_process/Login.scene"}));
  ASSERT_TRUE(engine::SceneManager::LoadScene("Login"));
  StepFrames(2);
  EXPECT_NE(engine::GameObject::Find("LoginRoot/Camera"), nullptr);
}

TEST_F(PackerTest, BadDescriptionsFailWithAClearError) {
  struct Case {
    const char* description;
    const char* error;
    PackCode code;
  } cases[] = {
      {"[1]", "not a JSON object", kDescriptionUnreadable},
      {R"({"packages":[{"name":"a.bundle","assets":["Assets/none.txt"]}]})",
       "cannot read asset Assets/none.txt", kSourceUnreadable},
      {R"({"packages":[{"name":"a.bundle","assets":["Assets/Config"]},
                       {"name":"b.bundle","assets":["Assets/Config/settings.xml"]}]})",
       "is in two packages", kDescriptionInvalid},
      {R"({"packages":[{"name":"a.bundle","dependencies":["gone.bundle"]}]})",
       "depends on gone.bundle, which is not described", kDescriptionInvalid},
      {R"({"packages":[{"name":"../x.bundle"}]})", "leaves the package root", kDescriptionInvalid},
      {R"({"packages":[{"name":"a.bundle"},{"name":"a.bundle"}]})", "described twice",
       kDescriptionInvalid},
      {R"({"packages":[{"name":"a.bundle","assets":["Assets/Config/settings.xml"]}],
           "lua":{"source":"Lua","folders":["lua128"]}})",
       "unknown Lua folder lua128", kDescriptionInvalid},
      {R"({"packages":[{"name":"a.bundle","assets":["Assets/Config/settings.xml"]}],
           "lua":{"source":"NoSuchFolder"}})",
       "cannot read the Lua folder NoSuchFolder", kSourceUnreadable},
  };
  fs::create_directories(m_out.parent_path());
  for (const auto& c : cases) {
    fs::path desc = m_out.parent_path() / "desc.json";
    std::ofstream(desc) << c.description;
    auto r = PackTestData(engine::package::kDefaultKey, desc.string());
    ASSERT_FALSE(r) << c.description;
    EXPECT_NE(r.message().find(c.error), std::string::npos)
        << c.description << " -> " << r.message();
    EXPECT_EQ(r.code(), c.code) << c.description << " -> " << r.message();
    // Nothing is written for a description that does not check out.
    EXPECT_FALSE(fs::exists(m_out)) << c.description;
  }
}

// Every problem is reported, one line each, under the code of the first; a malformed image or
// template stops the packing before anything is written.
TEST_F(PackerTest, AllProblemsAreReportedAndNothingIsWritten) {
  fs::path src = m_out.parent_path() / "src";
  fs::create_directories(src / "Assets");
  std::ofstream(src / "Assets" / "broken.png") << "not an image";
  std::ofstream(src / "Assets" / "broken.prefab") << "[1, 2]";
  fs::path desc = m_out.parent_path() / "desc.json";
  std::ofstream(desc) << R"({"packages":[
      {"name":"a.bundle","assets":["Assets/broken.png","Assets/broken.prefab"]},
      {"name":"b.bundle","dependencies":["gone.bundle"]}]})";
  Options o;
  o.source = src.string();
  o.description = desc.string();
  o.out = m_out.string();
  auto r = Pack(o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.code(), kSourceInvalid);
  EXPECT_EQ(r.message(),
            "image Assets/broken.png cannot be decoded\n"
            "object template Assets/broken.prefab is not a JSON object\n"
            "package b.bundle depends on gone.bundle, which is not described");
  EXPECT_FALSE(fs::exists(m_out));
}

// A sprite atlas's description and the texture it names go into one entry, from which the client
// loads the atlas with its sprites; a description that names no readable texture inside the
// source folder, or no sprites, stops the packing.
TEST_F(PackerTest, SpriteAtlasesPackTheirTextureAndSprites) {
  fs::path src = m_out.parent_path() / "src";
  fs::create_directories(src / "Assets/Arts/ui/atlas");
  fs::create_directories(src / "ArtSource");
  engine::Texture2D image(4, 2);
  image.SetPixel(0, 0, {9, 8, 7, 255});
  std::vector<std::uint8_t> png = image.EncodeToPNG();
  std::ofstream(src / "ArtSource/common.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  std::ofstream(src / "ArtSource/broken.png") << "not an image";
  auto writeAtlas = [&](const std::string& text) {
    std::ofstream(src / "Assets/Arts/ui/atlas/common.spriteatlas", std::ios::trunc) << text;
  };
  fs::path desc = m_out.parent_path() / "desc.json";
  std::ofstream(desc)
      << R"({"packages":[{"name":"ui/atlas.bundle","assets":["Assets/Arts/ui/atlas"]}]})";
  Options o;
  o.source = src.string();
  o.description = desc.string();
  o.out = m_out.string();

  writeAtlas(R"({"tag":"common","texture":"ArtSource/common.png",
                 "sprites":[{"name":"ok","x":0,"y":0,"width":2,"height":2}]})");
  auto packed = Pack(o);
  ASSERT_TRUE(packed) << packed.message();
  assets::AssetBundleMap map;
  ASSERT_TRUE(assets::AssetBundleMap::LoadTxt(m_out.string(), map));
  ASSERT_NE(map.GetBundle("Assets/Arts/ui/atlas/common"), nullptr);
  engine::AssetBundle* b = OpenPackage("ui/atlas.bundle", engine::package::kDefaultKey);
  ASSERT_NE(b, nullptr);
  auto* atlas = b->LoadAsset<engine::SpriteAtlas>("assets/arts/ui/atlas/common");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->tag(), "common");
  ASSERT_NE(atlas->GetSprite("ok"), nullptr);
  EXPECT_EQ(atlas->GetSprite("ok")->texture()->GetPixel(0, 0), (engine::Color32{9, 8, 7, 255}));
  b->Unload(true);
  fs::remove_all(m_out);

  struct Case {
    const char* atlas;
    const char* error;
    PackCode code;
  } cases[] = {
      {R"({"texture":"ArtSource/common.png"})", "is not a JSON object with a \"texture\"",
       kSourceInvalid},
      {R"({"texture":"../outside.png","sprites":[]})", "outside the source folder", kSourceInvalid},
      {R"({"texture":"/etc/hostname","sprites":[]})", "outside the source folder", kSourceInvalid},
      {R"({"texture":"ArtSource/none.png","sprites":[]})",
       "cannot read the texture ArtSource/none.png", kSourceUnreadable},
      {R"({"texture":"ArtSource/broken.png","sprites":[]})",
       "the texture of sprite atlas Assets/Arts/ui/atlas/common.spriteatlas cannot be decoded",
       kSourceInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.atlas);
    writeAtlas(c.atlas);
    auto r = Pack(o);
    ASSERT_FALSE(r);
    EXPECT_NE(r.message().find(c.error), std::string::npos) << r.message();
    EXPECT_EQ(r.code(), c.code) << r.message();
    EXPECT_FALSE(fs::exists(m_out));
  }
}

// The maps are the asset layer's own files: its readers take back what the packer wrote.
TEST_F(PackerTest, TheAssetLayerReadsTheMapsBack) {
  ASSERT_TRUE(PackTestData());
  assets::AssetBundleMap map;
  ASSERT_TRUE(assets::AssetBundleMap::LoadTxt(m_out.string(), map));
  EXPECT_EQ(map.Count(), 7);
  ASSERT_NE(map.GetBundle("Assets/Arts/ui/texture/bg"), nullptr);
  EXPECT_EQ(*map.GetBundle("Assets/Arts/ui/texture/bg"), "ui/common.bundle");
  ASSERT_NE(map.GetBundle("Lua/Logic/Game"), nullptr);
  EXPECT_EQ(*map.GetBundle("Lua/Logic/Game"), "lua/lua_logic.bundle");
  assets::AssetDepMap assetDeps;
  ASSERT_TRUE(assets::AssetDepMap::LoadTxt(m_out.string(), assetDeps));
  EXPECT_EQ(assetDeps.map["Assets/Arts/ui/panel/p_loginPanel.prefab"],
            (std::vector<std::string>{"Assets/Arts/ui/texture/bg.png"}));
  assets::BundleDepMap bundleDeps;
  ASSERT_TRUE(assets::BundleDepMap::LoadTxt(m_out.string(), bundleDeps));
  EXPECT_EQ(bundleDeps.map["config/config.bundle"],
            (std::vector<std::string>{"ui/login.bundle", "ui/common.bundle"}));
}

}  // namespace
}  // namespace pack
