/*
 * Steps the engine frame by frame over small generated package roots and checks which packages are
 * still loaded after each unloading pass. A test writes its packages, initialises the loader,
 * loads something and then moves the clock, because the idle rules count frames. Gradual passes
 * run unlimited, with a count, and through the AutoClear routine; the total unload runs step by
 * step and up to its limit. Dependency chains show that a package becomes free only after its
 * holder has gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/ab_loader.h"
#include "assets/ab_test_root.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

using engine::LogType;

// Gives each test of the fixture its own name for the package root.
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

class AbLoaderUnloadTest : public testing_support::EngineTest {
 protected:
  AbLoaderUnloadTest() : root(TestName()) { Step(); }
  // This body runs before the members are destroyed, so leftover packages go while the loader and
  // the root still exist.
  ~AbLoaderUnloadTest() override { engine::AssetBundle::UnloadAllAssetBundles(true); }

  // Packages p0 .. p{n-1}, each depending on the next when `chain` is set.
  void WritePackages(int n, bool chain = false) {
    // WritePackages(3, true) gives p0 -> p1 -> p2; the last one has no dependency.
    for (int i = 0; i < n; ++i) {
      std::vector<std::string> deps;
      if (chain && i + 1 < n) deps.push_back(Name(i + 1));
      root.Add(Name(i), deps, {{"assets/p" + std::to_string(i) + ".txt", "x"}});
    }
    root.Write();
  }
  static std::string Name(int i) { return "p" + std::to_string(i) + ".bundle"; }
  void Init(int lruSize = 0) { ASSERT_TRUE(loader.Init(root.path(), lruSize)); }
  // Does nothing if the frame is already reached. `dt` matters only where real time counts, as in
  // the AutoClear test.
  void StepTo(int frame, double dt = 1.0 / 60) {
    while (engine::Time::frameCount() < frame) Step(dt);
  }
  bool Loaded(const std::string& abPath) { return loader.GetLoadedAb(abPath) != nullptr; }

  AbTestRoot root;
  AbLoader loader;
};

// Loaded at frame 100: at 129 it has been unused for 29 frames and gets no mark, at 130 it is
// marked, at 159 the mark is 29 frames old, and at 160 it goes.
TEST_F(AbLoaderUnloadTest, AnIdlePackageGoesThirtyFramesAfterItWasMarked) {
  WritePackages(1);
  Init();
  StepTo(100);
  ASSERT_TRUE(loader.LoadAssetBundle(Name(0)).isValid());
  StepTo(129);
  // True although nothing was unloaded: the result only tells that no budget was hit.
  EXPECT_TRUE(loader.UnloadUnused(-1, -1));
  EXPECT_EQ(loader.GetLoadedAb(Name(0))->idleSinceFrame, 0);
  StepTo(130);
  loader.UnloadUnused(-1, -1);
  EXPECT_EQ(loader.GetLoadedAb(Name(0))->idleSinceFrame, 130);
  StepTo(159);
  loader.UnloadUnused(-1, -1);
  EXPECT_TRUE(Loaded(Name(0)));
  StepTo(160);
  EXPECT_TRUE(loader.UnloadUnused(-1, -1));
  EXPECT_FALSE(Loaded(Name(0)));
}

TEST_F(AbLoaderUnloadTest, APackageKeptOutOfTheCacheNeedsNoMark) {
  WritePackages(2);
  Init(25);
  // p0 is refused by the cache check, so 30 unused frames are enough and the single pass at frame
  // 130 unloads it.
  loader.checkCache = [](const std::string& abPath) { return abPath != "p0.bundle"; };
  StepTo(100);
  loader.LoadAssetBundle(Name(0));
  loader.LoadAssetBundle(Name(1));
  EXPECT_FALSE(loader.lruCache().Contains(Name(0)));
  EXPECT_TRUE(loader.lruCache().Contains(Name(1)));
  StepTo(130);
  loader.UnloadUnused(-1, -1);
  EXPECT_FALSE(Loaded(Name(0)));
  // The recently used one stays through any number of gradual passes, but not a total unload.
  StepTo(400);
  loader.UnloadUnused(-1, -1);
  EXPECT_TRUE(Loaded(Name(1)));
  // False because the step found p1 to unload; only an empty step returns true.
  EXPECT_FALSE(loader.UnloadUnusedStep());
  EXPECT_FALSE(Loaded(Name(1)));
}

TEST_F(AbLoaderUnloadTest, HeldPackagesStayAndDependenciesNeedTheirOwnMark) {
  WritePackages(2, /*chain=*/true);  // p0 -> p1
  Init();
  AssetHandle asset = loader.LoadFromAb(Name(0), "assets/p0.txt", nullptr);
  // This reference holds p0, and p0 holds p1, so the passes at 100 and 200 can mark neither.
  asset.RefAsset();
  StepTo(100);
  loader.UnloadUnused(-1, -1);
  StepTo(200);
  loader.UnloadUnused(-1, -1);
  EXPECT_TRUE(Loaded(Name(0)));
  EXPECT_TRUE(Loaded(Name(1)));

  asset.RleaseAssetRef();
  loader.UnloadUnused(-1, -1);  // p0 marked at 200; p1 still held by p0
  StepTo(230);
  loader.UnloadUnused(-1, -1);
  EXPECT_FALSE(Loaded(Name(0)));
  EXPECT_EQ(asset.asset(), nullptr);
  EXPECT_FALSE(asset.assetRef()->valid());
  // p1 was held until p0 went: its mark starts now.
  EXPECT_TRUE(Loaded(Name(1)));
  // At 230 the candidates were collected while p0 still held p1. The mark therefore falls on 231,
  // and 231 + 30 = 261 is the first frame at which p1 can go.
  StepTo(231);
  loader.UnloadUnused(-1, -1);
  EXPECT_EQ(loader.GetLoadedAb(Name(1))->idleSinceFrame, 231);
  StepTo(261);
  loader.UnloadUnused(-1, -1);
  EXPECT_FALSE(Loaded(Name(1)));
}

TEST_F(AbLoaderUnloadTest, ABudgetedPassStopsAtItsCount) {
  WritePackages(12);
  Init();
  // Nothing belongs in the cache, so no marks are needed and one pass can unload at once.
  loader.checkCache = [](const std::string&) { return false; };
  for (int i = 0; i < 12; ++i) loader.LoadAssetBundle(Name(i));
  StepTo(40);
  // No time limit (0): the count alone ends each pass, so a slow machine cannot cut it short.
  EXPECT_FALSE(loader.UnloadUnused(5, 0));
  EXPECT_EQ(loader.LoadedAbCount(), 7);
  EXPECT_FALSE(loader.UnloadUnused(5, 0));
  EXPECT_EQ(loader.LoadedAbCount(), 2);
  // Only 2 are left, the count of 5 is not reached, and the pass reports that it got through.
  EXPECT_TRUE(loader.UnloadUnused(5, 0));
  EXPECT_EQ(loader.LoadedAbCount(), 0);
}

TEST_F(AbLoaderUnloadTest, AutoClearWorksEveryFrameThenPausesWhenDone) {
  WritePackages(15);
  Init();
  loader.checkCache = [](const std::string&) { return false; };
  loader.autoUnloadMaxMilliSecUse = 0;  // counts only: the 3 ms budget is real time
  for (int i = 0; i < 12; ++i) loader.LoadAssetBundle(Name(i));
  StepTo(40, 0.1);
  auto* runner = engine::GameObject::Create("runner")->AddComponent<engine::MonoBehaviour>();
  // The first pass runs inside StartCoroutine, up to the first wait, so 5 of the 12 are gone
  // before any further step.
  runner->StartCoroutine(loader.AutoClear());
  EXPECT_EQ(loader.LoadedAbCount(), 7);
  Step(0.1);
  EXPECT_EQ(loader.LoadedAbCount(), 2);
  Step(0.1);
  EXPECT_EQ(loader.LoadedAbCount(), 0);  // this pass got through: 5 seconds' pause

  for (int i = 12; i < 15; ++i) loader.LoadAssetBundle(Name(i));
  const int loadedAt = engine::Time::frameCount();
  const double pauseFrom = engine::Time::realtimeSinceStartup();
  // 40 frames of 0.1 seconds are 4 seconds: past the 30 idle frames but short of the 5-second
  // pause.
  StepTo(loadedAt + 40, 0.1);
  EXPECT_EQ(loader.LoadedAbCount(), 3);  // idle long enough, but the routine waits
  while (engine::Time::realtimeSinceStartup() - pauseFrom < 5.05) Step(0.1);
  EXPECT_EQ(loader.LoadedAbCount(), 0);
}

TEST_F(AbLoaderUnloadTest, TotalUnloadFreesAChainOneStepAtATime) {
  WritePackages(3, /*chain=*/true);  // p0 -> p1 -> p2
  Init();
  loader.LoadAssetBundle(Name(0));
  // Candidates are collected before anything is unloaded, so p1, still held by p0 at that moment,
  // waits for the next step.
  EXPECT_FALSE(loader.UnloadUnusedStep());
  EXPECT_FALSE(Loaded(Name(0)));
  EXPECT_TRUE(Loaded(Name(1)));
  EXPECT_FALSE(loader.UnloadUnusedStep());
  EXPECT_FALSE(Loaded(Name(1)));
  EXPECT_TRUE(Loaded(Name(2)));
  EXPECT_FALSE(loader.UnloadUnusedStep());
  EXPECT_TRUE(loader.UnloadUnusedStep());
  EXPECT_EQ(loader.LoadedAbCount(), 0);

  // A reloaded package opens again.
  EXPECT_TRUE(loader.LoadFromAb(Name(2), "assets/p2.txt", nullptr).isValid());
}

TEST_F(AbLoaderUnloadTest, TotalUnloadStopsAfterAHundredSteps) {
  WritePackages(102, /*chain=*/true);
  Init();
  loader.LoadAssetBundle(Name(0));
  EXPECT_EQ(loader.LoadedAbCount(), 102);
  loader.UnloadUnusedTotal();
  // 100 steps free p0 to p99, one each, and leave p100 and p101.
  EXPECT_EQ(loader.LoadedAbCount(), 2);
  EXPECT_EQ(log().Count(LogType::Error, "too many unload unued step:100"), 1);
}

}  // namespace
}  // namespace assets
