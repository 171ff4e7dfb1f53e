#include "assets/loose_file_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

// A 1x1 PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
    0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// An authoring folder ("project") with a few loose files, a file beside it that must stay out
// of reach, and the facade started in editor mode over it.
class LooseFileTest : public testing_support::EngineTest {
 protected:
  LooseFileTest() {
    project = temp.path() / "project";
    Write("Assets/Arts/ui/panel/p_demo.prefab",
          R"({"name": "p_demo", "children": [{"name": "bg"}]})");
    Write("Assets/Arts/object/prefab/coin.prefab", R"({"name": "coin"})");
    Write("Assets/Arts/ui/texture/bg.png",
          std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    Write("conf/notes.txt", "hello");
    std::ofstream(temp.path() / "secret.txt") << "outside";
    engine::ApplicationFacts facts;
    facts.dataPath = (project / "Assets").string();
    engine::Application::Configure(facts);
    AssetManager::ResetForTesting();
    AssetVelotra::ResetForTesting();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
  }
  ~LooseFileTest() override {
    if (AssetVelotra::HasInstance()) AssetVelotra::Instance()->Release();
    if (AssetManager::HasInstance()) AssetManager::Instance()->Release();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((project / rel).parent_path());
    std::ofstream(project / rel, std::ios::binary) << text;
  }
  LooseFileLoader* Start() {
    EXPECT_NE(AssetVelotra::Instance(), nullptr);
    return dynamic_cast<LooseFileLoader*>(AssetManager::Instance()->EditorLoader());
  }

  testing_support::TempDir temp{"loose_files"};
  fs::path project;
};

TEST_F(LooseFileTest, EditorModeLoadsPanelsAndObjectsFromLooseFiles) {
  ASSERT_NE(Start(), nullptr);
  EXPECT_TRUE(AssetManager::Instance()->BundleLoaders().empty());
  engine::GameObject* panel = nullptr;
  AssetVelotra::LoadPanel(
      "p_demo", [&](const std::string&, engine::GameObject* go) { panel = go; }, 1);
  engine::GameObject* coin = nullptr;
  AssetVelotra::LoadObject("coin", [&](engine::GameObject* go) { coin = go; });
  ASSERT_TRUE(StepFramesUntil([&] { return panel && coin; }, 20));
  EXPECT_EQ(panel->name(), "p_demo");
  ASSERT_EQ(panel->transform()->childCount(), 1);
  EXPECT_EQ(panel->transform()->GetChild(0)->gameObject()->name(), "bg");
  EXPECT_EQ(coin->name(), "coin");
  // The extension may be left out, as the UI loader's panel paths do; the first file of that
  // name is taken.
  Write("Assets/Arts/ui/panel/p_demo.txt", "not the template");
  AssetManager* mgr = AssetManager::Instance();
  EXPECT_NE(mgr->LoadAsset<engine::GameObject>("Assets/Arts/ui/panel/p_demo").asset(), nullptr);
  EXPECT_FALSE(mgr->Contains("Assets/Arts/ui/panel/p_de"));
  // The object path is known in editor mode, so a web object is the local one.
  EXPECT_TRUE(AssetManager::Instance()->Contains("Assets/Arts/object/prefab/coin.prefab"));
}

TEST_F(LooseFileTest, FileKindsFollowTheExtension) {
  ASSERT_NE(Start(), nullptr);
  AssetManager* mgr = AssetManager::Instance();
  EXPECT_NE(dynamic_cast<engine::Texture2D*>(
                mgr->LoadAsset<engine::Texture2D>("Assets/Arts/ui/texture/bg.png").asset()),
            nullptr);
  EXPECT_NE(dynamic_cast<engine::Sprite*>(
                mgr->LoadAsset<engine::Sprite>("Assets/Arts/ui/texture/bg.png").asset()),
            nullptr);
  auto* text =
      dynamic_cast<engine::TextAsset*>(mgr->LoadAsset<engine::TextAsset>("conf/notes.txt").asset());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "hello");
  // A template asked for as a text is not one.
  EXPECT_EQ(mgr->LoadAsset<engine::TextAsset>("Assets/Arts/object/prefab/coin.prefab").asset(),
            nullptr);
}

// Paths that leave the authoring folder or name no file are not found, whatever is there.
TEST_F(LooseFileTest, PathsOutsideTheFolderAreNotFound) {
  LooseFileLoader* loader = Start();
  ASSERT_NE(loader, nullptr);
  const std::string outside = (temp.path() / "secret.txt").string();
  for (const std::string& path :
       {std::string("../secret.txt"), std::string("Assets/../../secret.txt"),
        std::string("..\\secret.txt"), outside, std::string("/") + "etc/hostname",
        std::string("C:/secret.txt"), std::string(""), std::string("Assets//Arts"),
        std::string("Assets/Arts"), std::string("Assets/Arts/none.prefab")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(loader->ContainAsset(path));
    EXPECT_FALSE(AssetManager::Instance()->LoadAsset(path, nullptr).isValid());
  }
  EXPECT_EQ(loader->OpenCount(), 0);
}

TEST_F(LooseFileTest, UnusedFilesCloseAndHeldOnesStay) {
  LooseFileLoader* loader = Start();
  ASSERT_NE(loader, nullptr);
  AssetManager* mgr = AssetManager::Instance();
  AssetHandle held = mgr->LoadAsset<engine::TextAsset>("conf/notes.txt");
  ASSERT_TRUE(held.isValid());
  held.RefAsset();
  AssetHandle loose = mgr->LoadAsset<engine::Texture2D>("Assets/Arts/ui/texture/bg.png");
  ASSERT_TRUE(loose.isValid());
  EXPECT_EQ(loader->OpenCount(), 2);
  mgr->UnloadUnused(true);
  EXPECT_EQ(loader->OpenCount(), 1);
  EXPECT_TRUE(held.asset() != nullptr);
  held.RleaseAssetRef();
  mgr->UnloadUnused(false);
  EXPECT_EQ(loader->OpenCount(), 0);
  // Opened again on the next load.
  EXPECT_TRUE(mgr->LoadAsset<engine::TextAsset>("conf/notes.txt").isValid());
}

}  // namespace
}  // namespace assets
