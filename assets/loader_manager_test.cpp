#include "assets/loader_manager.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <any>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"

namespace assets {
namespace {

using app::AssetPathType;

class LoaderManagerTest : public testing_support::EngineTest {
 protected:
  LoaderManagerTest() {
    // Built-in resources: every load ends one frame after it starts.
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
    mgr = engine::GameObject::Create("LoaderManager")->AddComponent<LoaderManager>();
    LoaderManager::Register(mgr);
  }
  ~LoaderManagerTest() override {
    LoaderManager::Register(nullptr);
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  }
  LoaderPtr Load(const std::string& path, std::vector<std::string>* order = nullptr,
                 EResType type = EResType::AssetType_Default) {
    return LoaderManager::Load(
        path,
        [this, order, path](Loader* l) {
          if (order) order->push_back(path + (mgr->LoadedCount() > 0 ? "" : " (not moved yet)"));
        },
        false, type, AssetPathType::Type_Default, false);
  }

  LoaderManager* mgr = nullptr;
};

TEST_F(LoaderManagerTest, WithoutARegisteredManagerNothingIsLoaded) {
  LoaderManager::Register(nullptr);
  EXPECT_EQ(Load("a"), nullptr);
  EXPECT_EQ(LoaderManager::LoadBatchAsset({"a"}, nullptr, false, EResType::AssetType_Default,
                                          AssetPathType::Type_Default, false, {}),
            nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error, "LoaderManager is not registered"), 2);
  LoaderManager::Register(mgr);
  EXPECT_EQ(Load(""), nullptr);
}

TEST_F(LoaderManagerTest, OnePathOneLoaderAndCallbacksAfterTheManagersOwn) {
  std::vector<std::string> order;
  LoaderPtr a = Load("res/a", &order);
  LoaderPtr b = Load("res/a", &order);
  std::string error = "<none>";
  LoaderManager::Load(
      "res/a", [&error](Loader* l) { error = l->error(); }, false, EResType::AssetType_Default,
      AssetPathType::Type_Default, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "----new ResourceLoader"), 1);
  EXPECT_EQ(mgr->LoadingCount(), 1);
  StepFrames(2);
  EXPECT_EQ(order, (std::vector<std::string>{"res/a", "res/a"}));
  EXPECT_TRUE(a->isDone());
  EXPECT_EQ(error, "ResLoad Failed");
  // Nobody held it: destroyed once done (removed and cleared).
  EXPECT_EQ(mgr->LoadedCount(), 0);
  EXPECT_EQ(a->url, "");
}

TEST_F(LoaderManagerTest, TenRunAtOnceAndWaitingOnesStartByTypeThenRecency) {
  std::vector<std::string> order;
  for (int i = 0; i < 10; ++i) Load("fill" + std::to_string(i));
  Load("particle-early", &order, EResType::AssetType_Particle);
  Load("particle-late", &order, EResType::AssetType_Particle);
  Load("ui", &order, EResType::AssetType_UI);
  EXPECT_EQ(mgr->LoadingCount(), 10);
  EXPECT_EQ(mgr->WaitingCount(), 3);
  EXPECT_EQ(mgr->maxCount(), 10);
  mgr->set_maxCount(50);
  EXPECT_EQ(mgr->maxCount(), 10);
  StepFrames(3);
  EXPECT_EQ(order, (std::vector<std::string>{"ui", "particle-late", "particle-early"}));
  EXPECT_EQ(mgr->WaitingCount(), 0);
  EXPECT_EQ(mgr->LoadingCount(), 0);
}

TEST_F(LoaderManagerTest, BatchesReportOnceAndHoldTheirLoaders) {
  int reports = 0;
  LoaderBatchPtr held;
  auto keepBatch = [&](LoaderBatch* b) {
    ++reports;
    b->AddReference();  // keeps its loaders
  };
  held = LoaderManager::LoadBatchAsset({"x", "y", "x"}, keepBatch, false,
                                       EResType::AssetType_Player, AssetPathType::Type_Default,
                                       false, {std::any(std::string("key"))});
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->assetCount(), 2);
  EXPECT_FALSE(held->isDone());
  EXPECT_EQ(held->progress(), 0);
  StepFrames(2);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(held->isDone());
  EXPECT_TRUE(held->isError());
  EXPECT_EQ(held->progress(), 1);
  EXPECT_EQ(held->GetParameter<std::string>(0), "key");
  EXPECT_EQ(held->GetParameter<std::string>(3), "");
  EXPECT_EQ(held->GetParameter<int>(0), 0);
  EXPECT_EQ(held->GetAsset(2), nullptr);
  EXPECT_EQ(mgr->LoadedCount(), 2);

  // A batch of loaded paths reports once, one step after creation, and the loaders survive.
  int again = 0;
  LoaderBatchPtr second = LoaderManager::LoadBatchAsset(
      {"x", "y"}, [&again](LoaderBatch*) { ++again; }, false, EResType::AssetType_Player,
      AssetPathType::Type_Default, false, {});
  EXPECT_EQ(again, 0);
  Step();
  EXPECT_EQ(again, 1);
  StepFrames(2);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(mgr->LoadedCount(), 2);
  // Released: the loaders go.
  held->RemoveReference();
  EXPECT_EQ(mgr->LoadedCount(), 0);
}

TEST_F(LoaderManagerTest, WebRequestLoaderDownloadsTheUrl) {
  testing_support::LoopbackServer server;
  server.routes().Get("/conf.txt", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  server.Start();
  LoaderPtr l =
      LoaderManager::Load(server.Url("/conf.txt"), nullptr, false, EResType::AssetType_TextAsset,
                          AssetPathType::Type_Default, true);
  ASSERT_NE(l, nullptr);
  l->AddReference();
  ASSERT_TRUE(StepUntil([&] { return l->isDone(); }));
  EXPECT_EQ(l->error(), "");
  EXPECT_EQ(l->text(), "hello");
  EXPECT_EQ(l->Load("x"), nullptr);  // not a package
  EXPECT_EQ(log().Count(engine::LogType::Warning, "----new WebRequestLoader"), 1);
}

}  // namespace
}  // namespace assets
