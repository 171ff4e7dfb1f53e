#include "assets/asset_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_ref_helper.h"
#include "assets/assets_load_batch.h"
#include "assets/fake_package_loader.h"
#include "engine/asset_bundle.h"
#include "engine/scene_manager.h"
#include "engine/texture.h"
#include "engine/time.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

class AssetManagerTest : public testing_support::EngineTest {
 protected:
  AssetManagerTest() {
    AssetManager::ResetForTesting();
    AssetManager::set_forceMode(ForceMode::None);
    mgr = AssetManager::Instance();
    auto owned = std::make_unique<FakePackageLoader>("/data/AssetBundle");
    loader = owned.get();
    for (int i = 0; i < 12; ++i)
      loader->AddText("Assets/t" + std::to_string(i), "p" + std::to_string(i % 3) + ".bundle");
    tmpl = loader->AddTemplate("Assets/panel", "ui.bundle");
    mgr->AddBundleLoader(std::move(owned));
  }
  ~AssetManagerTest() override {
    if (AssetManager::HasInstance()) mgr->Release();
    AssetManager::set_forceMode(ForceMode::None);
  }

  // A request for path at priority, whose completions are appended to `order` with tag.
  AssetLoadRequest* Queue(const std::string& path, int priority,
                          const std::type_info* type = nullptr,
                          std::vector<std::string>* order = nullptr, std::string tag = {}) {
    return mgr->LoadAsync(
        path, nullptr,
        [order, tag](AssetLoadRequest*) {
          if (order) order->push_back(tag);
        },
        type, priority);
  }

  AssetManager* mgr = nullptr;
  FakePackageLoader* loader = nullptr;
  engine::GameObject* tmpl = nullptr;
};

TEST_F(AssetManagerTest, PassStartsBudgetPlusOneLoadsPerFrame) {
  struct Case {
    int budget;
    int requests;
    std::vector<int> startedAfterEachFrame;
  };
  const Case cases[] = {{4, 10, {0, 5, 10}}, {0, 3, {0, 1, 2, 3}}, {2, 7, {0, 3, 6, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    mgr->set_maxLoadCountPerFrame(c.budget);
    loader->autoComplete = false;
    loader->asyncLoads = 0;
    for (int i = 0; i < c.requests; ++i) Queue("Assets/t" + std::to_string(i), 1000);
    // The pass's first step of a queued request is the next frame's.
    EXPECT_EQ(loader->asyncLoads, 0);
    for (int started : c.startedAfterEachFrame) {
      EXPECT_EQ(loader->asyncLoads, started);
      Step();
    }
    loader->CompletePending();
    Step();
    loader->UnloadUnusedTotal();  // nothing holds them: the next case loads anew
  }
}

TEST_F(AssetManagerTest, SamePathAndTypeIsJoinedOtherTypeIsNot) {
  loader->autoComplete = false;
  std::vector<std::string> order;
  AssetLoadRequest* a = Queue("Assets/t1", 1000, nullptr, &order, "a");
  AssetLoadRequest* b = Queue("Assets/t1", 1000, nullptr, &order, "b");
  AssetLoadRequest* c = Queue("Assets/t1", 1000, &typeid(engine::Texture2D), &order, "c");
  Step();
  Step();
  // a and c start loads; b waits on a.
  EXPECT_EQ(loader->asyncLoads, 2);
  EXPECT_TRUE(mgr->IsLoading("Assets/t1", nullptr));
  AssetHandle ha;
  a->AddOnCompleted([&ha](AssetLoadRequest* r) { ha = r->assetHandle(); });
  AssetHandle hb;
  b->AddOnCompleted([&hb](AssetLoadRequest* r) { hb = r->assetHandle(); });
  loader->CompletePending();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], "a");
  EXPECT_EQ(order[1], "b");  // joined: runs within a's completion, after a's own subscribers
  EXPECT_EQ(order[2], "c");
  EXPECT_TRUE(ha.isValid());
  EXPECT_EQ(ha.asset(), hb.asset());
  EXPECT_FALSE(mgr->IsLoading("Assets/t1", nullptr));
  (void)c;
}

TEST_F(AssetManagerTest, SynchronousPrioritiesAndForceModes) {
  struct Case {
    ForceMode mode;
    int priority;
    bool doneAtStart;
    bool syncInPass;  // else asynchronous
  };
  const Case cases[] = {
      {ForceMode::None, 0, true, false},         {ForceMode::ForceAsync, 0, true, false},
      {ForceMode::None, 50, false, true},        {ForceMode::ForceAsync, 50, false, false},
      {ForceMode::ForceSync, 1000, true, false}, {ForceMode::None, 1000, false, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    AssetManager::set_forceMode(c.mode);
    std::string path = "Assets/t" + std::to_string(i++);
    int sync0 = loader->syncLoads, async0 = loader->asyncLoads;
    bool done = false;
    mgr->LoadAsync(
        path, nullptr, [&done](AssetLoadRequest* r) { done = r->asset() != nullptr; }, nullptr,
        c.priority);
    EXPECT_EQ(done, c.doneAtStart);
    if (!c.doneAtStart) {
      Step();
      Step();
      EXPECT_EQ(loader->syncLoads - sync0, c.syncInPass ? 1 : 0);
      EXPECT_EQ(loader->asyncLoads - async0, c.syncInPass ? 0 : 1);
      Step();
      EXPECT_TRUE(done);
    }
  }
}

TEST_F(AssetManagerTest, LoadedAssetsCompleteWithoutBudget) {
  ASSERT_TRUE(mgr->LoadAsset("Assets/t1", nullptr).isValid());
  mgr->set_maxLoadCountPerFrame(0);
  int done = 0;
  for (int i = 0; i < 10; ++i)
    mgr->LoadAsync(
        "Assets/t1", nullptr, [&done](AssetLoadRequest*) { ++done; }, nullptr, 50);
  Step();
  Step();
  EXPECT_EQ(done, 10);
  EXPECT_EQ(loader->asyncLoads, 0);
  EXPECT_EQ(loader->syncLoads, 1);
}

TEST_F(AssetManagerTest, UnknownPathsAndEmptyPaths) {
  EXPECT_FALSE(mgr->LoadAsset("Assets/none", nullptr).isValid());
  EXPECT_FALSE(mgr->LoadAsset("Assets/none", nullptr).isValid());
  EXPECT_EQ(log().Count(engine::LogType::Error, "path not valid:Assets/none"), 2);

  EXPECT_FALSE(mgr->LoadAsset("", nullptr).isValid());
  EXPECT_EQ(mgr->LoadAsync("", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error, "empty path."), 2);

  // An asynchronous request for an unknown path completes with the invalid handle.
  bool done = false;
  mgr->LoadAsync(
      "Assets/none", nullptr, [&done](AssetLoadRequest* r) { done = !r->asset(); }, nullptr);
  StepFrames(2);
  EXPECT_TRUE(done);

  // The package type does not make a synchronous asset load a package load.
  AssetHandle h = mgr->LoadAsset("Assets/t2", &typeid(engine::AssetBundle));
  EXPECT_TRUE(h.isValid());
  EXPECT_EQ(dynamic_cast<FakePackage*>(h.asset()), nullptr);
}

TEST_F(AssetManagerTest, RequestFreedInItsCompletionIsResetLater) {
  AssetLoadRequest* seen = nullptr;
  AssetLoadRequest* req = mgr->LoadAsync(
      "Assets/t1", nullptr, [&seen](AssetLoadRequest* r) { seen = r; }, nullptr, 0);
  ASSERT_EQ(seen, req);
  EXPECT_TRUE(req->isDone());
  EXPECT_FALSE(AssetLoadRequest::pool().IsPooled(req));
  Step();
  Step();
  EXPECT_TRUE(AssetLoadRequest::pool().IsPooled(req));
  EXPECT_FALSE(req->isDone());
}

TEST_F(AssetManagerTest, SecondLoaderWithSameRootIsRefused) {
  auto second = std::make_unique<FakePackageLoader>("/data/AssetBundle");
  FakePackageLoader* raw = second.get();
  EXPECT_EQ(mgr->AddBundleLoader(std::move(second)), nullptr);
  (void)raw;
  EXPECT_EQ(log().Count(engine::LogType::Error, "already has bundle root:/data/AssetBundle"), 1);
  EXPECT_EQ(mgr->BundleLoaders().size(), 1u);
  EXPECT_TRUE(loader->autoClearStarted);
  EXPECT_TRUE(loader->pumpStarted);
}

TEST_F(AssetManagerTest, ShadersArePreloadedOntoTheStrongList) {
  auto owned = std::make_unique<FakePackageLoader>("/other");
  owned->AddText("Assets/s.shader", "shader/shader.bundle");
  owned->shaderPaths = {"Assets/s.shader"};
  owned->preloadShader = true;
  FakePackageLoader* l = owned.get();
  int raised = 0;
  mgr->OnShaderLoaded += [&raised, l](IPackageLoader* got) { raised += got == l; };
  mgr->AddBundleLoader(std::move(owned));
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(mgr->StrongRefs().Count(), 1);
  EXPECT_TRUE(l->PackageRef("shader/shader.bundle")->HasRef());
  mgr->UnloadUnused(true);
  EXPECT_TRUE(l->IsPackageLoaded("shader/shader.bundle"));
}

TEST_F(AssetManagerTest, CopiesHoldTheirTemplate) {
  AssetHandle h = mgr->LoadAsset<engine::GameObject>("Assets/panel");
  ASSERT_TRUE(h.isValid());
  auto* a = dynamic_cast<engine::GameObject*>(mgr->Clone(h.asset()));
  auto* b = dynamic_cast<engine::GameObject*>(mgr->Clone(h.asset()));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(h.assetRef()->refCount, 2);
  EXPECT_EQ(loader->PackageRef("ui.bundle")->refCount, 1);
  mgr->DestoryClone(a);
  mgr->DestoryClone(b);
  // Copies of an inactive template never woke: their helpers release when they are reclaimed,
  // at the end of the frame.
  Step();
  EXPECT_EQ(h.assetRef()->refCount, 0);
  EXPECT_FALSE(loader->PackageRef("ui.bundle")->HasRef());
  mgr->UnloadUnused(false);
  EXPECT_FALSE(loader->IsPackageLoaded("ui.bundle"));
}

TEST_F(AssetManagerTest, CopyWithOwnerReferencesTheOwner) {
  AssetHandle h = mgr->LoadAsset<engine::GameObject>("Assets/panel");
  engine::GameObject* owner = engine::GameObject::Create("owner");
  engine::Object* copy = mgr->Clone(h.asset(), owner);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(h.assetRef()->refCount, 1);
  engine::Object::DestroyImmediate(copy);
  EXPECT_EQ(h.assetRef()->refCount, 1);
  engine::Object::DestroyImmediate(owner);
  EXPECT_EQ(h.assetRef()->refCount, 0);
}

TEST_F(AssetManagerTest, PlainCopiesGetTheirOwnRecordLinkedToTheTemplate) {
  AssetHandle h = mgr->LoadAsset<engine::TextAsset>("Assets/t0");
  ASSERT_TRUE(h.isValid());
  auto* a = dynamic_cast<engine::TextAsset*>(mgr->Clone(h.asset()));
  auto* b = dynamic_cast<engine::TextAsset*>(mgr->Clone(h.asset()));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, h.asset());
  EXPECT_EQ(a->text(), dynamic_cast<engine::TextAsset*>(h.asset())->text());
  AssetRefPtr own = mgr->CloneRefManager().GetRef(a);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->linkRef, h.assetRef());
  EXPECT_EQ(own->refCount, 1);
  EXPECT_EQ(h.assetRef()->refCount, 2);     // once per copy
  EXPECT_EQ(mgr->GetAssetRef(a), nullptr);  // a copy is no managed asset itself
  mgr->DestoryClone(a);
  EXPECT_FALSE(a->IsAlive());
  EXPECT_EQ(h.assetRef()->refCount, 1);
  mgr->DestoryClone(a);  // now destroyed: counts as null, releases nothing
  EXPECT_EQ(log().Count(engine::LogType::Warning, "AssetManager.DestoryClone asset is null"), 1);
  EXPECT_EQ(h.assetRef()->refCount, 1);
  mgr->DestoryClone(b);
  EXPECT_EQ(h.assetRef()->refCount, 0);
  EXPECT_FALSE(loader->PackageRef("p0.bundle")->HasRef());
  EXPECT_EQ(log().Count(engine::LogType::Warning, "faild"), 0);
}

TEST_F(AssetManagerTest, UnmanagedCopiesAndNullDestroys) {
  engine::GameObject* plain = engine::GameObject::Create("plain");
  engine::Object* copy = mgr->Clone(plain);
  EXPECT_NE(copy, nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "AssetManager.Clone error."), 1);
  mgr->DestoryClone(nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "AssetManager.DestoryClone asset is null"), 1);
  // A plain asset that is no copy: warning, still destroyed.
  engine::TextAsset* text = loader->AddText("Assets/x", "x.bundle");
  mgr->DestoryClone(text);
  EXPECT_EQ(
      log().Count(engine::LogType::Warning, "AssetManager.DestoryClone GetAssetRef faild.Assets/x"),
      1);
  EXPECT_FALSE(text->IsAlive());
  mgr->DestoryClone(text);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "AssetManager.DestoryClone asset is null"), 2);
}

TEST_F(AssetManagerTest, ReferencesOnSceneObjects) {
  AssetHandle t1 = mgr->LoadAsset("Assets/t1", nullptr);  // p1
  AssetHandle t4 = mgr->LoadAsset("Assets/t4", nullptr);  // p1 too
  engine::GameObject* go = engine::GameObject::Create("img");

  // Equal assets: nothing happens; no helper yet: one is added for the new asset.
  mgr->ReplaceObjectAssetRef(go, t1.asset(), t1.asset());
  EXPECT_EQ(go->GetComponent<AssetRefHelper>(), nullptr);
  mgr->ReplaceObjectAssetRef(go, t1.asset(), t4.asset());
  ASSERT_NE(go->GetComponent<AssetRefHelper>(), nullptr);
  EXPECT_EQ(t1.assetRef()->refCount, 1);

  // Twice on one object counts once.
  mgr->AddAssetRefToObject(go, t1.asset());
  EXPECT_EQ(t1.assetRef()->refCount, 1);

  // Replacing within one package keeps the package held throughout.
  AssetRefPtr pkg = loader->PackageRef("p1.bundle");
  mgr->ReplaceObjectAssetRef(go, t4.asset(), t1.asset());
  EXPECT_EQ(t1.assetRef()->refCount, 0);
  EXPECT_EQ(t4.assetRef()->refCount, 1);
  EXPECT_EQ(pkg->refCount, 1);

  mgr->RemoveAssetRef(go, t4.asset());
  EXPECT_EQ(t4.assetRef()->refCount, 0);
  EXPECT_FALSE(pkg->HasRef());

  // Unmanaged objects change nothing.
  engine::TextAsset stray("stray");
  mgr->AddAssetRefToObject(go, &stray);
  EXPECT_EQ(go->GetComponent<AssetRefHelper>()->refList()->Count(), 0);
}

TEST_F(AssetManagerTest, StrongAndWeakCaches) {
  AssetHandle h = mgr->LoadAsset("Assets/t1", nullptr);
  mgr->CacheAsset(h);
  mgr->CacheAsset(h);
  EXPECT_EQ(h.assetRef()->refCount, 1);
  mgr->ReleaseCache(h);
  EXPECT_EQ(h.assetRef()->refCount, 0);
  mgr->CacheAsset(AssetHandle::invalid);
  EXPECT_EQ(mgr->StrongRefs().Count(), 0);

  mgr->WeakCache(h);
  EXPECT_EQ(h.assetRef()->refCount, 1);
  mgr->ReleaseWeakCache(h);
  EXPECT_EQ(h.assetRef()->refCount, 0);
}

TEST_F(AssetManagerTest, PackagesByFullPath) {
  AssetHandle p = mgr->LoadContentPackage("/data/AssetBundle//p2.bundle");
  ASSERT_TRUE(p.isValid());
  EXPECT_NE(dynamic_cast<FakePackage*>(p.asset()), nullptr);
  EXPECT_EQ(mgr->ManagedAssetCount(), 0);
  EXPECT_FALSE(mgr->LoadContentPackage("/elsewhere/p2.bundle").isValid());
  EXPECT_EQ(log().Count(engine::LogType::Error, "path not valid:/elsewhere/p2.bundle"), 1);

  AssetHandle weak = mgr->PreloadContentPackage("/data/AssetBundle/p0.bundle", false);
  AssetHandle strong = mgr->PreloadContentPackage("/data/AssetBundle/p1.bundle", true);
  EXPECT_TRUE(weak.assetRef()->HasRef());
  EXPECT_TRUE(strong.assetRef()->HasRef());
  // A request for the package type resolves the full path as a package.
  bool isPackage = false;
  AssetLoadRequest* req = AssetLoadRequest::Get(true);
  req->set_path("/data/AssetBundle/p1.bundle");
  req->set_type(&typeid(engine::AssetBundle));
  req->set_priority(0);
  req->AddOnCompleted(
      [&isPackage](AssetLoadRequest* r) { isPackage = dynamic_cast<FakePackage*>(r->asset()); });
  mgr->StartLoad(req);
  EXPECT_TRUE(isPackage);

  // The next scene load releases the weak list only.
  EXPECT_TRUE(RunRoutine(mgr->LoadScene("Assets/none", "", false)));
  EXPECT_FALSE(loader->IsPackageLoaded("p0.bundle"));
  EXPECT_TRUE(loader->IsPackageLoaded("p1.bundle"));
}

TEST_F(AssetManagerTest, UnloadUnusedPassesPerLoader) {
  mgr->UnloadUnused(false);
  EXPECT_EQ(loader->unloadUnusedCalls, 2);
  EXPECT_EQ(loader->unloadTotalCalls, 0);
  mgr->UnloadUnused(true);
  EXPECT_EQ(loader->unloadTotalCalls, 1);
}

TEST_F(AssetManagerTest, SceneFromPackage) {
  int built = 0;
  engine::SceneManager::RegisterScene("empty", [] {});
  engine::SceneManager::RegisterScene("Login", [&built] { ++built; });
  loader->AddText("Assets/Scenes/Login", "scene/login.bundle");
  loader->PackageOf("scene/login.bundle")->scenes = {"Login"};
  AssetHandle weakOld = mgr->PreloadContentPackage("/data/AssetBundle/p0.bundle", false);

  // Run on the kept manager: the single-mode loads destroy every other scene object.
  mgr->StartCoroutine(mgr->LoadScene("Assets/Scenes/Login", "empty", false));
  StepFrames(10);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Login");
  EXPECT_FALSE(weakOld.assetRef()->HasRef());
  // The scene package stays on the weak list until the next scene load.
  EXPECT_TRUE(loader->PackageRef("scene/login.bundle")->HasRef());
  EXPECT_EQ(mgr->WeakRefs().Count(), 1);
}

TEST_F(AssetManagerTest, BatchCompletesAndReleasesItsReferences) {
  AssetsLoadBatch batch;
  batch.AddRequest("Assets/t1", nullptr);
  batch.AddRequest("Assets/t2", nullptr);
  batch.AddRequest("Assets/none", nullptr);
  int completed = 0;
  std::vector<AssetRefPtr> refsAtCompletion;
  batch.Start([&](AssetsLoadBatch* b) {
    ++completed;
    for (AssetLoadRequest* r : b->GetRequests())
      if (r->assetHandle().isValid()) refsAtCompletion.push_back(r->assetHandle().assetRef());
  });
  StepFrames(4);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(batch.isDone());
  ASSERT_EQ(refsAtCompletion.size(), 2u);
  for (const AssetRefPtr& r : refsAtCompletion) EXPECT_EQ(r->refCount, 0);
}

TEST_F(AssetManagerTest, InvalidRecordsAreDroppedEveryTenRealSecondsEvenWhilePaused) {
  Queue("Assets/t2", 50);  // the first queued load starts the manager's routines
  Step();
  AssetHandle h = mgr->LoadAsset("Assets/t1", nullptr);
  ASSERT_TRUE(h.isValid());
  ASSERT_EQ(mgr->ManagedAssetCount(), 2);
  h.assetRef()->manager = nullptr;  // the record went invalid
  engine::Time::set_timeScale(0);
  StepFrames(18, 0.5);  // 9 s of real time, no game time at all
  EXPECT_EQ(mgr->ManagedAssetCount(), 2);
  StepFrames(3, 0.5);
  EXPECT_EQ(mgr->ManagedAssetCount(), 1);
  engine::Time::set_timeScale(1);
}

TEST_F(AssetManagerTest, ReleaseReleasesLoadersAndUninstallsTheHost) {
  EXPECT_EQ(AssetRequestHost::Current(), mgr);
  mgr->Release();
  EXPECT_EQ(loader->releaseCalls, 1);
  EXPECT_EQ(AssetRequestHost::Current(), nullptr);
}

}  // namespace
}  // namespace assets
