#include "assets/asset_velotra.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "app/lua_bundle_source.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "assets/asset_bundle_map.h"
#include "assets/asset_manager.h"
#include "assets/cinema_res_mgr.h"
#include "assets/fake_package_loader.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "testing/closed_port.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace assets {
namespace {

// The facade's package loader in these tests: an in-memory one with a few templates and texts.
std::unique_ptr<IPackageLoader> MakeTestLoader(const std::string& root) {
  auto l = std::make_unique<FakePackageLoader>(root);
  l->AddTemplate("Assets/Arts/ui/panel/p_login", "ui/login.bundle");
  l->AddTemplate("Assets/Arts/object/prefab/coin", "object.bundle");
  l->AddTemplate("Assets/Arts/ui/particle/glow", "gui/uiparticle.bundle");
  l->AddTemplate("Assets/Arts/cinema/intro", "cinema.bundle");
  // Texts stand where the kind loaders expect textures: found, but of the wrong type.
  l->AddText("Assets/Arts/ui/texture/HeroIcon/hero", "gui/texture.bundle");
  l->AddText("Assets/Arts/ui/texture/hero", "gui/texture.bundle");
  l->AddText("Assets/Arts/ui/texture/bg", "gui/texture.bundle");
  return l;
}

class AssetFacadeTest : public testing_support::EngineTest {
 protected:
  AssetFacadeTest() {
    AssetManager::ResetForTesting();
    AssetVelotra::ResetForTesting();
    AssetVelotra::SetLoaderFactoryForTesting(&MakeTestLoader);
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
  ~AssetFacadeTest() override {
    if (AssetVelotra::HasInstance()) AssetVelotra::Instance()->Release();
    if (AssetManager::HasInstance()) AssetManager::Instance()->Release();
    AssetVelotra::SetLoaderFactoryForTesting(nullptr);
    AssetBundleMap::forceLower = false;
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
  void Start() { ASSERT_NE(AssetVelotra::Instance(), nullptr); }
};

TEST_F(AssetFacadeTest, LoadersBeforeStartLogAndReturn) {
  bool called = false;
  AssetVelotra::LoadObject("coin", [&called](engine::GameObject*) { called = true; });
  EXPECT_EQ(AssetVelotra::LoadLua("lua"), nullptr);
  EXPECT_EQ(AssetVelotra::BatchLoadLua({"lua"}), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "Assets not init yet."), 3);
  StepFrames(3);
  EXPECT_FALSE(called);
}

TEST_F(AssetFacadeTest, StartConfiguresTheManager) {
  Start();
  AssetManager* mgr = AssetManager::Instance();
  EXPECT_EQ(mgr->maxLoadCountPerFrame(), 5);
  EXPECT_FALSE(mgr->isEditorMode);
  ASSERT_EQ(mgr->BundleLoaders().size(), 1u);
  EXPECT_EQ(mgr->BundleLoaders()[0]->rootPath(), AssetVelotra::BundleRoot());
  EXPECT_TRUE(AssetBundleMap::forceLower);
  EXPECT_NE(app::LuaBundleSource::Get(), nullptr);
  AssetVelotra::Instance()->Release();
  EXPECT_EQ(app::LuaBundleSource::Get(), nullptr);
}

TEST_F(AssetFacadeTest, WithoutPackagesNoLoaderAndEditorMode) {
  app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
  Start();
  EXPECT_TRUE(AssetManager::Instance()->isEditorMode);
  EXPECT_TRUE(AssetManager::Instance()->BundleLoaders().empty());
}

TEST_F(AssetFacadeTest, NoInstalledPackagesIsOneWarningAndNoLoader) {
  testing_support::TempDir dir;
  engine::ApplicationFacts facts;
  facts.persistentDataPath = dir.path().string();
  engine::Application::Configure(facts);
  app::ResourcesPath::Reset();
  AssetVelotra::SetLoaderFactoryForTesting(nullptr);  // the real loader over an empty folder
  Start();
  EXPECT_TRUE(AssetManager::Instance()->BundleLoaders().empty());
  EXPECT_EQ(log().Count(engine::LogType::Exception, ""), 0);
  EXPECT_EQ(log().Count(engine::LogType::Warning,
                        "AssetVelotra: no content packages: cannot open " + dir.path().string()),
            1);
  EXPECT_NE(app::LuaBundleSource::Get(), nullptr) << "the rest of the start-up is as usual";
}

TEST_F(AssetFacadeTest, PanelQueueMakesOnePanelPerName) {
  Start();
  std::vector<std::string> calls;
  engine::GameObject* panel = nullptr;
  AssetVelotra::LoadPanel(
      "p_login",
      [&](const std::string& n, engine::GameObject* go) {
        calls.push_back("first:" + n);
        panel = go;
      },
      1000);
  AssetVelotra::LoadPanel(
      "p_login", [&](const std::string& n, engine::GameObject*) { calls.push_back("second:" + n); },
      1000);
  StepFrames(10);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "first:p_login");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "p_login");
  EXPECT_TRUE(AssetVelotra::Instance()->loadingUIs.empty());
}

TEST_F(AssetFacadeTest, PanelFailuresAndCancel) {
  Start();
  int calls = 0;
  auto count = [&calls](const std::string&, engine::GameObject*) { ++calls; };
  AssetVelotra::LoadPanel("p_missing", count, 0);
  EXPECT_EQ(
      log().Count(engine::LogType::Warning, "load panel failed.Assets/Arts/ui/panel/p_missing"), 1);
  AssetVelotra::LoadPanel("p_missing", count, 1000);
  StepFrames(5);
  EXPECT_EQ(
      log().Count(engine::LogType::Warning, "load panel failed.Assets/Arts/ui/panel/p_missing"), 2);
  // The failure freed the name: it is queued again.
  AssetVelotra::LoadPanel("p_missing", count, 1000);
  EXPECT_EQ(AssetVelotra::Instance()->loadingUIs.count("p_missing"), 1u);
  // A cancelled panel is dropped without callback.
  AssetVelotra::LoadPanel("p_login", count, 1000);
  AssetVelotra::Instance()->loadingUIs.erase("p_login");
  StepFrames(10);
  EXPECT_EQ(calls, 0);
  // Priority 0 hands the copy back at once.
  AssetVelotra::LoadPanel("p_login", count, 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(AssetFacadeTest, ObjectCopiesAreNamed) {
  Start();
  engine::GameObject* got = nullptr;
  AssetVelotra::LoadObject("coin", [&got](engine::GameObject* go) { got = go; });
  AssetVelotra::LoadObject("none", [](engine::GameObject*) { FAIL(); });
  StepFrames(4);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->name(), "coin");
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load object failed.none"), 1);
}

TEST_F(AssetFacadeTest, TexturePathsPreferTheMostSpecificFolder) {
  Start();
  EXPECT_EQ(AssetVelotra::GetTextureABPath("hero"), "Assets/Arts/ui/texture/HeroIcon/hero");
  EXPECT_EQ(AssetVelotra::GetTextureABPath("bg"), "Assets/Arts/ui/texture/bg");
  EXPECT_EQ(AssetVelotra::GetTextureABPath("none"), "");
  EXPECT_EQ(log().Count(engine::LogType::Warning, "can not find any.none"), 1);
}

TEST_F(AssetFacadeTest, TextureAndSpriteLoadersCheckTheTypeAndCallBackAsTheKindSays) {
  Start();
  // Unknown UI texture: the white texture at once, without a load.
  engine::Texture2D* white = nullptr;
  AssetVelotra::LoadUITexture("none", nullptr, nullptr,
                              [&white](engine::Texture2D* t) { white = t; });
  EXPECT_EQ(white, engine::Texture2D::whiteTexture());
  // Found but not a texture: logged, no callback.
  int calls = 0;
  AssetVelotra::LoadUITexture("bg", nullptr, nullptr, [&calls](engine::Texture2D*) { ++calls; });
  AssetVelotra::LoadTexture("hero", nullptr, [&calls](engine::Texture*) { ++calls; });
  AssetVelotra::LoadUISprite("common", "btn", nullptr, nullptr,
                             [&calls](engine::Sprite*) { ++calls; });
  // These call back with null after a failure.
  std::vector<std::string> nulls;
  AssetVelotra::LoadSprite("common", "btn", nullptr, nullptr, [&nulls](engine::Sprite* s) {
    if (!s) nulls.push_back("sprite");
  });
  AssetVelotra::LoadIcon("coin", [&nulls](engine::Texture2D* t) {
    if (!t) nulls.push_back("icon");
  });
  AssetVelotra::LoadUIParticle("missing", nullptr, [&nulls](engine::GameObject* go) {
    if (!go) nulls.push_back("particle");
  });
  StepFrames(6);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(nulls, (std::vector<std::string>{"icon", "sprite", "particle"}));
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load texture failed.bg"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load texture failed.hero"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load sprite failed.common,btn"), 2);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load icon failed.Assets/Arts/ui/icon/coin"), 1);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load ui particle failed.missing"), 1);
}

TEST_F(AssetFacadeTest, UIParticleIsTheTemplateHeldByItsOwner) {
  Start();
  engine::GameObject* owner = engine::GameObject::Create("owner");
  engine::GameObject* got = nullptr;
  AssetVelotra::LoadUIParticle("glow", owner, [&got](engine::GameObject* go) { got = go; });
  StepFrames(4);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->name(), "Assets/Arts/ui/particle/glow");  // not a copy
  AssetRefPtr ref = AssetManager::Instance()->GetAssetRef(got);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->refCount, 1);
  engine::Object::DestroyImmediate(owner);
  EXPECT_EQ(ref->refCount, 0);
}

TEST_F(AssetFacadeTest, WebObjectsComeFromPackagesWhenPresent) {
  Start();
  AssetVelotra::webDataPath =
      "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort()) + "/data";
  std::vector<std::string> got;
  auto record = [&got](engine::GameObject* go) { got.push_back(go ? go->name() : "null"); };
  AssetVelotra::LoadWebObject("coin", record);
  // Not in a package: fetched from the server address in the group "common"; nothing answers
  // there, so the request completes empty and the callback still runs.
  AssetVelotra::LoadWebObject("remote", record);
  AssetVelotra::LoadWebObject("", record);  // no object name: nothing
  ASSERT_TRUE(StepUntil([&] { return got.size() == 2; }));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"coin", "null"}));
  EXPECT_NE(AssetManager::Instance()->GetWebLoader("common"), nullptr);
  AssetVelotra::webDataPath.clear();
}

TEST_F(AssetFacadeTest, CinemaManagerCallsBackWithTheTemplateOnlyWhenItLoads) {
  Start();
  CinemaResMgr::ResetForTesting();
  std::vector<std::string> got;
  auto record = [&got](const std::string& name, engine::GameObject* tmpl,
                       const std::vector<std::any>& args) {
    got.push_back(name + ":" + (tmpl ? tmpl->name() : "null") + ":" + std::to_string(args.size()));
  };
  CinemaResMgr::Instance()->LoadCinema("intro", record);
  CinemaResMgr::Instance()->LoadCinema("missing", record);
  StepFrames(4);
  EXPECT_EQ(got, std::vector<std::string>{"intro:Assets/Arts/cinema/intro:0"});
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load cinema failed.missing"), 1);
  CinemaResMgr::Instance()->Release();
}

// Editor mode: texture files are looked up on disk under the working folder.
TEST_F(AssetFacadeTest, EditorModeFindsTextureFilesAndTheirExtensions) {
  namespace fs = std::filesystem;
  app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
  Start();
  fs::path old = fs::current_path();
  testing_support::TempDir temp("facade_editor");
  const fs::path& dir = temp.path();
  fs::create_directories(dir / "Assets/Arts/ui/texture/Alpha");
  fs::create_directories(dir / "Assets/Arts/ui/icon");
  auto touch = [&dir](const std::string& f) { std::ofstream(dir / f) << "x"; };
  touch("Assets/Arts/ui/texture/Alpha/a.png");
  touch("Assets/Arts/ui/texture/a.png");
  touch("Assets/Arts/ui/icon/zz_gem.jpg");
  touch("Assets/Arts/ui/icon/gem.tga");
  fs::current_path(dir);
  EXPECT_EQ(AssetVelotra::GetTextureFolder("a"), "Assets/Arts/ui/texture/Alpha");
  EXPECT_EQ(AssetVelotra::GetTextureFolder("b"), "");
  EXPECT_EQ(AssetVelotra::GetTextureABPath("a"), "Assets/Arts/ui/texture/Alpha/a.png");
  EXPECT_EQ(AssetVelotra::GetExtensions("Assets/Arts/ui/icon", "gem"), ".tga");
  EXPECT_EQ(AssetVelotra::GetExtensions("Assets/Arts/ui/icon", "none"), ".png");
  EXPECT_EQ(AssetVelotra::GetExtensions("Assets/Arts/missing", "gem"), ".png");
  fs::current_path(old);
}

TEST_F(AssetFacadeTest, LuaBatchKeepsOrderAndFilePaths) {
  Start();
  app::ILuaBundleSource* source = app::LuaBundleSource::Get();
  ASSERT_NE(source, nullptr);
  auto batch = source->StartBatch({{AssetVelotra::LuaPackagePath("lua/lua"), "lua/lua.bundle"},
                                   {AssetVelotra::LuaPackagePath("lua/none"), "lua/none"}});
  StepFrames(4);
  ASSERT_TRUE(batch->IsDone());
  ASSERT_EQ(batch->Count(), 2u);
  EXPECT_EQ(batch->FilePath(0), "lua/lua.bundle");
  EXPECT_EQ(batch->FilePath(1), "lua/none");
  // Nothing here is a content package.
  EXPECT_EQ(batch->Package(0), nullptr);
  EXPECT_EQ(AssetVelotra::LuaPackagePath("Lua/Logic"),
            AssetVelotra::BundleRoot() + "/lua/logic.bundle");
}

}  // namespace
}  // namespace assets
