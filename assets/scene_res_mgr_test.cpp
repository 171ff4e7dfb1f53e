#include "assets/scene_res_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/asset_bundle.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

class SceneResMgrTest : public testing_support::EngineTest {
 protected:
  SceneResMgrTest() { SceneResMgr::ResetForTesting(); }
  ~SceneResMgrTest() override {
    if (SceneResMgr::HasInstance()) SceneResMgr::Instance()->Release();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
};

TEST_F(SceneResMgrTest, AnEmptySceneNameCallsBackUnsuccessfulAfterOneStep) {
  SceneResMgr* m = SceneResMgr::Instance();
  std::vector<std::string> got;
  m->LoadScene(
      "",
      [&got](const std::string& n, bool ok, const std::vector<std::any>& args) {
        got.push_back(n + ":" + (ok ? "ok" : "failed") + ":" + std::to_string(args.size()));
      },
      {std::any(1), std::any(2)});
  EXPECT_TRUE(m->is_loading());
  EXPECT_TRUE(got.empty());
  Step();
  EXPECT_EQ(got, std::vector<std::string>{":failed:2"});
  EXPECT_FALSE(m->is_loading());
  EXPECT_TRUE(m->IsCurScene(""));
  EXPECT_FLOAT_EQ(m->progress(), 0);
}

// The completion says whether the scene is there: a scene that no loader holds is a failure.
TEST_F(SceneResMgrTest, SceneLoadsReportWhetherTheSceneIsThere) {
  testing_support::TempDir temp("scene_load");
  fs::create_directories(temp.path() / "Assets/Scenes/level_process");
  std::ofstream(temp.path() / "Assets/Scenes/level_process/Harbor.scene")
      << R"({"roots": [{"name": "HarborRoot"}]})";
  engine::ApplicationFacts facts;
  facts.dataPath = (temp.path() / "Assets").string();
  engine::Application::Configure(facts);
  app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
  AssetManager::ResetForTesting();
  AssetVelotra::ResetForTesting();
  ASSERT_NE(AssetVelotra::Instance(), nullptr);
  SceneResMgr* m = SceneResMgr::Instance();
  std::vector<std::string> got;
  auto record = [&got](const std::string& n, bool ok, const std::vector<std::any>&) {
    got.push_back(n + ":" + (ok ? "ok" : "failed"));
  };
  m->LoadScene("Harbor", record, {});
  ASSERT_TRUE(StepFramesUntil([&got] { return !got.empty(); }, 30));
  m->LoadScene("Nowhere", record, {});
  ASSERT_TRUE(StepFramesUntil([&got] { return got.size() == 2; }, 30));
  EXPECT_EQ(got, (std::vector<std::string>{"Harbor:ok", "Nowhere:failed"}));
  EXPECT_NE(engine::GameObject::Find("HarborRoot"), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error, "SceneResMgr: scene Nowhere was not loaded"), 1);
  if (AssetVelotra::HasInstance()) AssetVelotra::Instance()->Release();
  if (AssetManager::HasInstance()) AssetManager::Instance()->Release();
  engine::Application::Reset();
}

TEST_F(SceneResMgrTest, BlocksFromLooseFilesInEditorMode) {
  app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
  testing_support::TempDir temp("scene_blocks");
  fs::create_directories(temp.path() / "conf/scene/obs");
  std::ofstream(temp.path() / "conf/scene/obs/Harbor.obs") << "block bytes";
  std::ofstream(temp.path() / "conf/secret.obs") << "outside";
  const fs::path old = fs::current_path();
  fs::current_path(temp.path());
  SceneResMgr* m = SceneResMgr::Instance();
  struct Got {
    std::string name;
    std::string bytes;  // "null" for none
    bool reload;
  };
  std::vector<Got> got;
  auto record = [&got](const std::string& n, SceneResMgr::Bytes b, bool reload) {
    got.push_back({n, b ? std::string(b->begin(), b->end()) : "null", reload});
  };
  m->LoadBlock("Harbor", record);
  StepFrames(2);
  m->LoadBlock("Harbor", record);  // the same block again: at once, no reload
  m->LoadBlock("../secret", record);
  m->LoadBlock("/etc/passwd", record);
  m->LoadBlock("missing", record);
  m->LoadBlock("", record);
  StepFrames(2);
  fs::current_path(old);
  ASSERT_EQ(got.size(), 6u);
  const Got want[] = {
      {"Harbor", "block bytes", true}, {"Harbor", "block bytes", false}, {"", "null", true},
      {"../secret", "null", true},     {"/etc/passwd", "null", true},    {"missing", "null", true}};
  // The empty name answers in the call, the loads in the order they end.
  for (const Got& w : want) {
    auto it = std::find_if(got.begin(), got.end(), [&w](const Got& g) {
      return g.name == w.name && g.bytes == w.bytes && g.reload == w.reload;
    });
    EXPECT_NE(it, got.end()) << w.name << " " << w.bytes << " " << w.reload;
  }
  EXPECT_EQ(log().Count(engine::LogType::Error, "refused block name:"), 2);
}

TEST_F(SceneResMgrTest, BlocksFromPackagesNeedARegisteredLoaderManager) {
  SceneResMgr* m = SceneResMgr::Instance();
  bool called = false;
  m->LoadBlock("Harbor", [&called](const std::string& n, SceneResMgr::Bytes b, bool reload) {
    called = true;
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(reload);
  });
  StepFrames(2);
  EXPECT_TRUE(called);
  EXPECT_EQ(log().Count(engine::LogType::Error, "LoaderManager is not registered"), 1);
}

// The unloading phase: its share of the progress is 0 until the engine's unloading is done in
// the next frame, then the full 0.2; each run asks the engine once.
TEST_F(SceneResMgrTest, UnloadingUnusedAssetsIsAPhaseOfTheProgress) {
  SceneResMgr* m = SceneResMgr::Instance();
  const int before = engine::Resources::unloadUnusedAssetsCalls();
  m->StartCoroutine(m->UnloadUnusedAssets());
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCalls(), before + 1);
  EXPECT_FLOAT_EQ(m->progress(), 0);
  ASSERT_TRUE(StepFramesUntil([m] { return m->progress() > 0; }, 3));
  EXPECT_FLOAT_EQ(m->progress(), 0.2f);
  // A new scene load clears the phase again.
  m->LoadScene("", nullptr, {});
  EXPECT_FLOAT_EQ(m->progress(), 0);
  Step();
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCalls(), before + 1);
}

}  // namespace
}  // namespace assets
