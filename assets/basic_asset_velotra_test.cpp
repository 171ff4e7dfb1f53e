#include "assets/basic_asset_velotra.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/basic_asset_manager.h"
#include "assets/fake_package_loader.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

class FacadeAssetManager final : public BasicAssetManager<FakePackageLoader, FacadeAssetManager> {};

class TestAssetVelotra final : public BasicAssetVelotra<FacadeAssetManager, TestAssetVelotra> {
 public:
  static inline FakePackageLoader* lastLoader = nullptr;
  static std::unique_ptr<FakePackageLoader> CreateLoader(const std::string& root) {
    auto l = std::make_unique<FakePackageLoader>(root);
    l->AddTemplate("Assets/Arts/ui/panel/p_login", "ui/login.bundle");
    l->AddTemplate("Assets/Arts/object/prefab/coin", "object.bundle");
    lastLoader = l.get();
    return l;
  }
};

class AssetFacadeTest : public testing_support::EngineTest {
 protected:
  AssetFacadeTest() {
    FacadeAssetManager::ResetForTesting();
    TestAssetVelotra::ResetForTesting();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
  ~AssetFacadeTest() override {
    if (TestAssetVelotra::HasInstance()) TestAssetVelotra::Instance()->Release();
    if (FacadeAssetManager::HasInstance()) FacadeAssetManager::Instance()->Release();
    AssetBundleMap::forceLower = false;
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
  void Start() { ASSERT_NE(TestAssetVelotra::Instance(), nullptr); }
};

TEST_F(AssetFacadeTest, LoadersBeforeStartLogAndReturn) {
  bool called = false;
  TestAssetVelotra::LoadObject("coin", [&called](engine::GameObject*) { called = true; });
  EXPECT_EQ(TestAssetVelotra::LoadLua("lua"), nullptr);
  EXPECT_EQ(TestAssetVelotra::BatchLoadLua({"lua"}), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "Assets not init yet."), 3);
  StepFrames(3);
  EXPECT_FALSE(called);
}

TEST_F(AssetFacadeTest, StartConfiguresTheManager) {
  Start();
  FacadeAssetManager* mgr = FacadeAssetManager::Instance();
  EXPECT_EQ(mgr->maxLoadCountPerFrame(), 5);
  EXPECT_FALSE(mgr->isEditorMode);
  ASSERT_EQ(mgr->BundleLoaders().size(), 1u);
  EXPECT_EQ(mgr->BundleLoaders()[0]->rootPath(), TestAssetVelotra::BundleRoot());
  EXPECT_TRUE(AssetBundleMap::forceLower);
  EXPECT_NE(app::LuaBundleSource::Get(), nullptr);
  TestAssetVelotra::Instance()->Release();
  EXPECT_EQ(app::LuaBundleSource::Get(), nullptr);
}

TEST_F(AssetFacadeTest, WithoutPackagesNoLoaderAndEditorMode) {
  app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
  Start();
  EXPECT_TRUE(FacadeAssetManager::Instance()->isEditorMode);
  EXPECT_TRUE(FacadeAssetManager::Instance()->BundleLoaders().empty());
}

TEST_F(AssetFacadeTest, PanelQueueMakesOnePanelPerName) {
  Start();
  std::vector<std::string> calls;
  engine::GameObject* panel = nullptr;
  TestAssetVelotra::LoadPanel(
      "p_login",
      [&](const std::string& n, engine::GameObject* go) {
        calls.push_back("first:" + n);
        panel = go;
      },
      1000);
  TestAssetVelotra::LoadPanel(
      "p_login", [&](const std::string& n, engine::GameObject*) { calls.push_back("second:" + n); },
      1000);
  StepFrames(10);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "first:p_login");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "p_login");
  EXPECT_TRUE(TestAssetVelotra::Instance()->loadingUIs.empty());
}

TEST_F(AssetFacadeTest, PanelFailuresAndCancel) {
  Start();
  int calls = 0;
  auto count = [&calls](const std::string&, engine::GameObject*) { ++calls; };
  TestAssetVelotra::LoadPanel("p_missing", count, 0);
  EXPECT_EQ(
      log().Count(engine::LogType::Warning, "load panel failed.Assets/Arts/ui/panel/p_missing"), 1);
  TestAssetVelotra::LoadPanel("p_missing", count, 1000);
  StepFrames(5);
  EXPECT_EQ(
      log().Count(engine::LogType::Warning, "load panel failed.Assets/Arts/ui/panel/p_missing"), 2);
  // The failure freed the name: it is queued again.
  TestAssetVelotra::LoadPanel("p_missing", count, 1000);
  EXPECT_EQ(TestAssetVelotra::Instance()->loadingUIs.count("p_missing"), 1u);
  // A cancelled panel is dropped without callback.
  TestAssetVelotra::LoadPanel("p_login", count, 1000);
  TestAssetVelotra::Instance()->loadingUIs.erase("p_login");
  StepFrames(10);
  EXPECT_EQ(calls, 0);
  // Priority 0 hands the copy back at once.
  TestAssetVelotra::LoadPanel("p_login", count, 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(AssetFacadeTest, ObjectCopiesAreNamed) {
  Start();
  engine::GameObject* got = nullptr;
  TestAssetVelotra::LoadObject("coin", [&got](engine::GameObject* go) { got = go; });
  TestAssetVelotra::LoadObject("none", [](engine::GameObject*) { FAIL(); });
  StepFrames(4);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->name(), "coin");
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load object failed.none"), 1);
}

TEST_F(AssetFacadeTest, LuaBatchKeepsOrderAndFilePaths) {
  Start();
  app::ILuaBundleSource* source = app::LuaBundleSource::Get();
  ASSERT_NE(source, nullptr);
  auto batch = source->StartBatch({{TestAssetVelotra::LuaPackagePath("lua/lua"), "lua/lua.bundle"},
                                   {TestAssetVelotra::LuaPackagePath("lua/none"), "lua/none"}});
  StepFrames(4);
  ASSERT_TRUE(batch->IsDone());
  ASSERT_EQ(batch->Count(), 2u);
  EXPECT_EQ(batch->FilePath(0), "lua/lua.bundle");
  EXPECT_EQ(batch->FilePath(1), "lua/none");
  // Nothing here is a content package.
  EXPECT_EQ(batch->Package(0), nullptr);
  EXPECT_EQ(TestAssetVelotra::LuaPackagePath("Lua/Logic"),
            TestAssetVelotra::BundleRoot() + "/lua/logic.bundle");
}

}  // namespace
}  // namespace assets
