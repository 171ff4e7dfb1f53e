/*
 * Drives background package loads one engine frame at a time and checks when requests finish and
 * which files are opened in what order. A load has two stages: the package is opened along with
 * its dependencies, then the asset is read from it. The tests fill a package root, write it, call
 * Init, start loads and step frames until the results are due. The fixture's stream creator
 * records opens in a list that the tests compare. The engine's per-frame read limit is static, so
 * the fixture sets it before and after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/ab_loader.h"
#include "assets/ab_test_root.h"
#include "engine/game_object.h"
#include "engine/package_format.h"
#include "engine/text_asset.h"
#include "engine/time.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

using engine::LogType;

// Gives each test a package root of its own name. The current test info is null while no test
// runs; a fixture constructor runs late enough to use it.
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Holds one loader over one package root. The stream creator is set before Init, yet the manifest
// package does not show up in the opened list, so a test can compare that list with just the
// packages it asked for.
class AbLoaderAsyncTest : public testing_support::EngineTest {
 protected:
  AbLoaderAsyncTest() : root(TestName()) {
    engine::AssetBundle::set_asyncReadBytesPerFrame(8 << 20);
    // Every package file opened, in order, through the stream creator.
    loader.encyptFileStreamCtor = [this](const std::string& path) {
      // Cuts the root path and the separator after it, so root/a.bundle is recorded as a.bundle.
      opened.push_back(path.substr(root.path().size() + 1));
      return std::shared_ptr<engine::Stream>(std::make_shared<engine::FileStream>(path));
    };
    Step();
  }
  // This body runs before the members are destroyed, so packages are unloaded while the loader
  // still exists. Two tests lower the read limit to 0; setting it again keeps that from reaching
  // later tests.
  ~AbLoaderAsyncTest() override {
    engine::AssetBundle::set_asyncReadBytesPerFrame(8 << 20);
    engine::AssetBundle::UnloadAllAssetBundles(true);
  }

  void Init() { ASSERT_TRUE(loader.Init(root.path(), 25)); }
  // The caller owns the request and passes the loader a raw pointer, so the tests keep it until
  // they have read the result.
  std::unique_ptr<AssetLoadRequest> Request(int priority = AssetLoadRequest::Priority_Common) {
    auto req = std::make_unique<AssetLoadRequest>();
    req->set_priority(priority);
    return req;
  }
  std::string Text(const AssetLoadRequest& req) {
    auto* t = dynamic_cast<engine::TextAsset*>(req.asset());
    return t ? std::string(t->text()) : std::string("<none>");
  }
  // Tells three states apart: -1 for a package that is not loaded, 0 for one that is loaded but
  // has no holder or no reference record, and a positive count for one that is held.
  int RefCount(const std::string& abPath) {
    const AbLoader::AbInfo* info = loader.GetLoadedAb(abPath);
    if (!info || !info->package()) return -1;
    AssetRefPtr ref = loader.bundleRefManager().GetRef(info->package());
    return ref ? ref->refCount : 0;
  }
  engine::MonoBehaviour* Runner() {
    return engine::GameObject::Create("runner")->AddComponent<engine::MonoBehaviour>();
  }

  // Declared before the loader and so destroyed after it, since members go in reverse order.
  AbTestRoot root;
  AbLoader loader;
  std::vector<std::string> opened;
};

// Both requests arrive before the package is open, so the second has to join the open started by
// the first. Each file is then listed once, a.bundle ahead of its dependency.
TEST_F(AbLoaderAsyncTest, RequestsForOnePackageShareOneOpen) {
  root.Add("a.bundle", {"b.bundle"}, {{"assets/a1.txt", "one"}, {"assets/a2.txt", "two"}});
  root.Add("b.bundle", {}, {});
  root.Write();
  Init();
  auto r1 = Request(), r2 = Request();
  EXPECT_TRUE(loader.LoadFromAbAsync("a.bundle", "assets/a1.txt", r1.get()));
  EXPECT_TRUE(loader.LoadFromAbAsync("a.bundle", "assets/a2.txt", r2.get()));
  EXPECT_TRUE(loader.IsAsyncLoading("a.bundle"));
  EXPECT_FALSE(r1->isDone());
  StepFramesUntil([&] { return r1->isDone() && r2->isDone(); }, 5);
  ASSERT_TRUE(r1->isDone());
  ASSERT_TRUE(r2->isDone());
  EXPECT_EQ(Text(*r1), "one");
  EXPECT_EQ(Text(*r2), "two");
  EXPECT_EQ(opened, (std::vector<std::string>{"a.bundle", "b.bundle"}));
  EXPECT_FALSE(loader.IsAsyncLoading("a.bundle"));
  EXPECT_EQ(RefCount("b.bundle"), 1);
  // The asset's record links to the package's own record, which is how a held asset keeps its
  // package.
  EXPECT_EQ(r1->assetHandle().assetRef()->linkRef,
            loader.bundleRefManager().GetRef(loader.GetLoadedAb("a.bundle")->package()));
}

// Follows one package from its background open to the loaded state and checks which steps still
// need a frame in each state.
TEST_F(AbLoaderAsyncTest, LoadedPackagesAndDependenciesReportAtOnce) {
  root.Add("a.bundle", {"dep.bundle"}, {{"assets/a.txt", "a"}});
  root.Add("dep.bundle", {}, {});
  root.Write();
  Init();
  ASSERT_TRUE(loader.LoadAssetBundle("dep.bundle").isValid());

  // The dependency is there: the package completes once its own file is open.
  bool called = false;
  auto req = loader.LoadAssetBundleAsync(
      "a.bundle", [&](AbLoader::AsyncAbLoadRequest* r) { called = r->isDone(); }, 1000);
  EXPECT_FALSE(req->isDone());
  Step();
  Step();
  ASSERT_TRUE(req->isDone());
  EXPECT_TRUE(called);
  EXPECT_TRUE(req->assetHandle().isValid());
  EXPECT_EQ(loader.GetLoadedAb("a.bundle")->dependRefs->Count(), 1);
  EXPECT_EQ(RefCount("dep.bundle"), 1);

  // Loaded package: the package step runs inside the call, the asset step waits for the engine.
  auto asset = Request();
  bool done = false;
  auto again = loader.LoadAssetBundleAsync(
      "a.bundle", [&](AbLoader::AsyncAbLoadRequest*) { done = true; }, 1000);
  EXPECT_TRUE(done);
  EXPECT_EQ(again->assetHandle().asset(), req->assetHandle().asset());
  EXPECT_TRUE(loader.LoadFromAbAsync("a.bundle", "assets/a.txt", asset.get()));
  EXPECT_FALSE(asset->isDone());
  EXPECT_EQ(loader.LoadingAssetCount("a.bundle"), 1);
  Step();
  Step();
  EXPECT_EQ(Text(*asset), "a");
  EXPECT_EQ(loader.LoadingAssetCount("a.bundle"), 0);

  // An empty asset name gives the package itself.
  auto package = Request();
  loader.LoadFromAbAsync("a.bundle", "", package.get());
  EXPECT_TRUE(package->isDone());
  EXPECT_EQ(package->asset(), req->assetHandle().asset());
}

// The priorities 3000, 1000, 2000, 1000 and 100 belong to p1 to p5. The lowest number goes first
// and equal ones keep their request order, which gives p5, p2, p4, p3, p1. With two starts a
// frame, the opens come in groups of two, two and one.
TEST_F(AbLoaderAsyncTest, QueuedLoadsStartAFewPerFrameInPriorityOrder) {
  for (const char* name : {"p1.bundle", "p2.bundle", "p3.bundle", "p4.bundle", "p5.bundle"})
    root.Add(name, {}, {});
  root.Write();
  Init();
  // With this limit set, new loads wait in a queue until ProcessAsyncLoadAb runs.
  loader.maxAsyncLoadAbCountPerFrame = 2;
  const int priorities[] = {3000, 1000, 2000, 1000, 100};
  std::vector<AbLoader::AsyncAbLoadRequestPtr> reqs;
  for (int i = 0; i < 5; ++i)
    reqs.push_back(loader.LoadAssetBundleAsync("p" + std::to_string(i + 1) + ".bundle", nullptr,
                                               priorities[i]));
  EXPECT_TRUE(opened.empty());
  Runner()->StartCoroutine(loader.ProcessAsyncLoadAb());
  // The first pair is open without a Step, since starting the coroutine runs it up to its first
  // wait.
  EXPECT_EQ(opened, (std::vector<std::string>{"p5.bundle", "p2.bundle"}));
  Step();
  EXPECT_EQ(opened, (std::vector<std::string>{"p5.bundle", "p2.bundle", "p4.bundle", "p3.bundle"}));
  Step();
  EXPECT_EQ(opened.size(), 5u);
  EXPECT_EQ(opened.back(), "p1.bundle");
  for (int i = 0; i < 3; ++i) Step();
  for (const auto& r : reqs) EXPECT_TRUE(r->assetHandle().isValid());
}

// The slow load is requested first but carries 2000 against 100 for the fast one. With one engine
// request a frame, the lower number is served in the first frame and the other in the second.
TEST_F(AbLoaderAsyncTest, HigherRequestPriorityFinishesFirst) {
  root.Add("slow.bundle", {}, {});
  root.Add("fast.bundle", {}, {});
  root.Write();
  Init();
  engine::AssetBundle::set_asyncReadBytesPerFrame(0);  // one engine request a frame
  std::vector<std::string> finished;
  loader.LoadAssetBundleAsync(
      "slow.bundle", [&](AbLoader::AsyncAbLoadRequest*) { finished.push_back("slow"); }, 2000);
  loader.LoadAssetBundleAsync(
      "fast.bundle", [&](AbLoader::AsyncAbLoadRequest*) { finished.push_back("fast"); }, 100);
  Step();
  EXPECT_EQ(finished, (std::vector<std::string>{"fast"}));
  Step();
  EXPECT_EQ(finished, (std::vector<std::string>{"fast", "slow"}));
}

// Covers an absent file, a creator that throws and a stream whose file cannot be opened. In all
// three the request ends as done with an invalid handle, so a waiter is not left hanging. The
// absent file also shows that a failure is not remembered: once the file exists, a new load
// succeeds.
TEST_F(AbLoaderAsyncTest, AFailedOpenCompletesInvalidAndDoesNotBlockTheNextLoad) {
  root.Add("late.bundle", {}, {{"assets/late.txt", "here now"}});
  root.Write();
  // Only the file goes; the map and manifest written before still list the package.
  root.Remove("late.bundle");
  Init();
  auto req = loader.LoadAssetBundleAsync("late.bundle", nullptr, 1000);
  auto asset = Request();
  loader.LoadFromAbAsync("late.bundle", "assets/late.txt", asset.get());
  Step();
  Step();
  ASSERT_TRUE(req->isDone());
  EXPECT_FALSE(req->assetHandle().isValid());
  ASSERT_TRUE(asset->isDone());
  EXPECT_FALSE(asset->assetHandle().isValid());
  EXPECT_EQ(loader.GetLoadedAb("late.bundle"), nullptr);
  AssetHandle h;
  EXPECT_FALSE(loader.TryGetLoaded("late.bundle", "", h));

  // The file arrives (an update): the next load opens it.
  root.Write();
  auto retry = Request();
  loader.LoadFromAbAsync("late.bundle", "assets/late.txt", retry.get());
  StepFramesUntil([&] { return retry->isDone(); }, 4);
  EXPECT_EQ(Text(*retry), "here now");

  // A creator that throws: logged, finishes without a package.
  loader.encyptFileStreamCtor = [](const std::string&) -> std::shared_ptr<engine::Stream> {
    throw std::runtime_error("cannot open stream");
  };
  auto broken = loader.LoadAssetBundleAsync("other.bundle", nullptr, 1000);
  EXPECT_TRUE(broken->isDone());
  EXPECT_FALSE(broken->assetHandle().isValid());
  EXPECT_EQ(log().Count(LogType::Error, "cannot open stream"), 1);

  // A file stream over a file that cannot be opened: its reason is logged, no package.
  loader.encyptFileStreamCtor = [](const std::string&) -> std::shared_ptr<engine::Stream> {
    return std::make_shared<engine::FileStream>("/nonexistent/other.bundle");
  };
  auto unopened = loader.LoadAssetBundleAsync("third.bundle", nullptr, 1000);
  EXPECT_TRUE(unopened->isDone());
  EXPECT_FALSE(unopened->assetHandle().isValid());
  EXPECT_EQ(log().Count(LogType::Error, "Could not open file \"/nonexistent/other.bundle\""), 1);
}

// A package file that cannot be opened answers inside the call, with the one line on why, and
// reports no load started (so it costs the asset manager's frame budget nothing), whether the
// file is opened through the stream creator or by the engine itself; a missing package that
// still waits for a dependency it names has started work and says so.
TEST_F(AbLoaderAsyncTest, AMissingPackageFailsAtOnceWithOneLineAndStartsNothing) {
  struct Case {
    const char* name;
    bool throughStream;
    const char* line;
  };
  const Case cases[] = {
      {"stream", true, "Could not open file \""},
      {"engine", false, "Unable to open content package file: "},
  };
  root.Add("gone.bundle", {"dep.bundle"}, {{"assets/gone.txt", "gone"}});
  root.Add("dep.bundle", {}, {});
  root.Write();
  root.Remove("gone.bundle");
  Init();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The creator is not put back afterwards, so the stream case has to come before the engine
    // case.
    if (!c.throughStream) loader.encyptFileStreamCtor = nullptr;
    log().Clear();
    auto req = Request();
    EXPECT_FALSE(loader.LoadFromAbAsync("none.bundle", "x", req.get()));
    EXPECT_TRUE(req->isDone());
    EXPECT_FALSE(req->assetHandle().isValid());
    EXPECT_FALSE(loader.IsAsyncLoading("none.bundle"));
    ASSERT_EQ(log().Lines().size(), 1u);
    EXPECT_EQ(log().Lines()[0].type, LogType::Error);
    // A prefix test: rfind limited to position 0 gives 0 only if the message starts with the
    // expected text.
    EXPECT_EQ(log().Lines()[0].message.rfind(c.line, 0), 0u) << log().Lines()[0].message;
    EXPECT_NE(log().Lines()[0].message.find(root.FullPath("none.bundle")), std::string::npos);

    // The dependency's open is under way: counted, and answered once it is there.
    auto waiting = Request();
    // The manifest still names dep.bundle as a dependency of gone.bundle, so this request stays
    // open until that load ends, although its own file is missing.
    EXPECT_TRUE(loader.LoadFromAbAsync("gone.bundle", "assets/gone.txt", waiting.get()));
    EXPECT_FALSE(waiting->isDone());
    StepFramesUntil([&] { return waiting->isDone(); }, 4);
    EXPECT_TRUE(waiting->isDone());
    EXPECT_FALSE(waiting->assetHandle().isValid());
    EXPECT_EQ(log().Count(LogType::Error, root.FullPath("gone.bundle")), 1);
    // Drops dep.bundle so that the next case has to open it again; left loaded, it would give
    // gone.bundle nothing to wait for.
    loader.UnloadUnusedTotal();
  }
}

// Three parties wait for one open: a callback that throws, one that counts and an asset request.
// The exception is logged once and the other two are still served.
TEST_F(AbLoaderAsyncTest, EveryWaiterRunsWhenAnEarlierOneThrows) {
  root.Add("a.bundle", {}, {{"assets/a.txt", "a"}});
  root.Write();
  Init();
  int after = 0;
  loader.LoadAssetBundleAsync(
      "a.bundle", [](AbLoader::AsyncAbLoadRequest*) { throw std::runtime_error("waiter broke"); },
      1000);
  auto second = loader.LoadAssetBundleAsync(
      "a.bundle", [&](AbLoader::AsyncAbLoadRequest*) { ++after; }, 1000);
  auto asset = Request();
  loader.LoadFromAbAsync("a.bundle", "assets/a.txt", asset.get());
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(log().Count(LogType::Error, "waiter broke"), 1);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(second->isDone());
  EXPECT_EQ(Text(*asset), "a");
}

// Nobody holds the package here, so the count of running asset loads is what keeps it. The count
// falls from 2 to 1 to 0 as frames pass, and only at 0 may the package go.
TEST_F(AbLoaderAsyncTest, APackageStaysWhileAnyOfItsAssetLoadsIsInFlight) {
  root.Add("a.bundle", {}, {{"assets/first.txt", "1"}, {"assets/second.txt", "2"}});
  root.Write();
  Init();
  ASSERT_TRUE(loader.LoadAssetBundle("a.bundle").isValid());
  engine::AssetBundle::set_asyncReadBytesPerFrame(0);  // one engine request a frame
  auto first = Request(100), second = Request(2000);
  loader.LoadFromAbAsync("a.bundle", "assets/first.txt", first.get());
  loader.LoadFromAbAsync("a.bundle", "assets/second.txt", second.get());
  EXPECT_EQ(loader.LoadingAssetCount("a.bundle"), 2);
  Step();
  ASSERT_TRUE(first->isDone());
  ASSERT_FALSE(second->isDone());
  EXPECT_EQ(loader.LoadingAssetCount("a.bundle"), 1);
  // Nobody holds the package, but the second load still runs: it is no candidate.
  EXPECT_TRUE(loader.UnloadUnusedStep());
  loader.UnloadUnusedTotal();
  EXPECT_NE(loader.GetLoadedAb("a.bundle"), nullptr);
  Step();
  EXPECT_EQ(Text(*second), "2");
  EXPECT_EQ(loader.LoadingAssetCount("a.bundle"), 0);
  // The step that kept the package before now removes it. It returned true then and returns false
  // here.
  EXPECT_FALSE(loader.UnloadUnusedStep());
  EXPECT_EQ(loader.GetLoadedAb("a.bundle"), nullptr);
}

// A synchronous load arrives while a background load of the same package is pending. It has to
// finish that request on the spot and not open files again: two opens in total, for a.bundle and
// b.bundle, and one callback.
TEST_F(AbLoaderAsyncTest, ASyncLoadTakesThePackageOfALoadInFlight) {
  root.Add("a.bundle", {"b.bundle"}, {{"assets/a.txt", "a"}});
  root.Add("b.bundle", {}, {});
  root.Write();
  Init();
  // With -1 the file of a.bundle is already open when the synchronous load comes, so that open is
  // taken over, not repeated.
  for (int maxPerFrame : {-1, 3}) {
    SCOPED_TRACE(maxPerFrame);
    loader.UnloadUnusedTotal();
    opened.clear();
    loader.maxAsyncLoadAbCountPerFrame = maxPerFrame;  // 3: queued, not started yet
    int calls = 0;
    auto req = loader.LoadAssetBundleAsync(
        "a.bundle", [&](AbLoader::AsyncAbLoadRequest*) { ++calls; }, 1000);
    AssetHandle now = loader.LoadFromAb("a.bundle", "assets/a.txt", nullptr);
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(req->isDone());
    // These frames would reveal a leftover background step, as a second callback or a third open.
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(req->assetHandle().asset(), loader.GetLoadedAb("a.bundle")->package());
    EXPECT_EQ(RefCount("b.bundle"), 1);
  }
}

// Each package needs the other, so if both waited for the other to complete, neither would. Both
// end up loaded, and x.bundle has the one hold on y.bundle.
TEST_F(AbLoaderAsyncTest, ADependencyCycleCompletes) {
  root.Add("x.bundle", {"y.bundle"}, {});
  root.Add("y.bundle", {"x.bundle"}, {});
  root.Write();
  Init();
  auto req = loader.LoadAssetBundleAsync("x.bundle", nullptr, 1000);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_TRUE(req->isDone());
  EXPECT_TRUE(req->assetHandle().isValid());
  EXPECT_NE(loader.GetLoadedAb("y.bundle"), nullptr);
  EXPECT_EQ(RefCount("y.bundle"), 1);
}

// Allows one package a frame to open inside the call. b.bundle is requested at Priority_Slow and
// does not use the allowance, a.bundle takes it, and c.bundle finds it spent. Stepping to a new
// frame restores it.
TEST_F(AbLoaderAsyncTest, TheSameFrameShortcutOpensSynchronously) {
  root.Add("a.bundle", {}, {{"assets/a.txt", "a"}});
  root.Add("b.bundle", {}, {{"assets/b.txt", "b"}});
  root.Add("c.bundle", {}, {{"assets/c.txt", "c"}});
  root.Write();
  Init();
  loader.fastAsyncLoadAbCountPerFrame = 1;
  auto slow = Request(AssetLoadRequest::Priority_Slow);
  loader.LoadFromAbAsync("b.bundle", "assets/b.txt", slow.get());
  // At Priority_Slow the shortcut is off: the open runs in the background.
  EXPECT_TRUE(loader.IsAsyncLoading("b.bundle"));
  auto fast = Request(AssetLoadRequest::Priority_Common);
  EXPECT_TRUE(loader.LoadFromAbAsync("a.bundle", "assets/a.txt", fast.get()));
  EXPECT_FALSE(loader.IsAsyncLoading("a.bundle"));
  EXPECT_NE(loader.GetLoadedAb("a.bundle"), nullptr);
  // The frame's budget is used up: the next one goes the background way again.
  auto later = Request();
  EXPECT_TRUE(loader.LoadFromAbAsync("c.bundle", "assets/c.txt", later.get()));
  EXPECT_TRUE(loader.IsAsyncLoading("c.bundle"));
  // The background way of a missing package fails at once, starting nothing.
  auto missing = Request();
  EXPECT_FALSE(loader.LoadFromAbAsync("none.bundle", "x", missing.get()));
  EXPECT_TRUE(missing->isDone());
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(Text(*fast), "a");
  EXPECT_EQ(Text(*slow), "b");
  EXPECT_EQ(Text(*later), "c");
  EXPECT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->assetHandle().isValid());
  // A new frame, a new budget: a missing package completes at once, invalid.
  auto next = Request();
  EXPECT_FALSE(loader.LoadFromAbAsync("none.bundle", "x", next.get()));
  EXPECT_TRUE(next->isDone());
  EXPECT_FALSE(next->assetHandle().isValid());
}

// Takes the request by value so that the coroutine keeps its own reference across the wait. The
// flag is a plain pointer and has to outlive the routine.
engine::Routine WaitFor(AbLoader::AsyncAbLoadRequestPtr req, bool* resumed) {
  co_await req->Wait();
  *resumed = true;
}

TEST_F(AbLoaderAsyncTest, ARoutineWaitsForAPackageLoad) {
  root.Add("a.bundle", {}, {});
  root.Write();
  Init();
  bool resumed = false;
  auto req = loader.LoadAssetBundleAsync("a.bundle", nullptr, 1000);
  Runner()->StartCoroutine(WaitFor(req, &resumed));
  EXPECT_FALSE(resumed);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_TRUE(resumed);
  EXPECT_FALSE(req->MoveNext());
  req->Reset();
  EXPECT_FALSE(req->isDone());
  EXPECT_FALSE(req->assetHandle().isValid());
}

// What the asset manager's scene loads use of the loader: the background open through the
// loader interface and the scene list of the opened package.
TEST_F(AbLoaderAsyncTest, ThroughTheLoaderInterfaceAScenePackageOpensAndListsItsScenes) {
  root.Add("scene/s.bundle", {}, {});
  root.Add("ui/a.bundle", {}, {{"assets/ui/a", "text a"}});
  root.Write();
  // Built after root.Write, which has already put a package without scenes at this path, and then
  // written over it. The map and manifest from that call stay in use.
  engine::package::PackageWriter scene("scene/s.bundle");
  scene.AddScene("Assets/Scenes/s.unity");
  root.WriteFile("scene/s.bundle", scene.Build());
  Init();
  IPackageLoader& packages = loader;

  std::shared_ptr<const IPackageLoader::PackageRequest> req =
      packages.LoadPackageAsync("scene/s.bundle", AssetLoadRequest::Priority_Common);
  for (int i = 0; i < 10 && !req->isDone(); ++i) Step();
  ASSERT_TRUE(req->isDone());
  ASSERT_TRUE(req->assetHandle().isValid());
  EXPECT_EQ(packages.ScenePathsOf(req->assetHandle().asset()),
            std::vector<std::string>{"Assets/Scenes/s.unity"});

  // Neither an asset nor nothing lists a scene.
  AssetHandle text = loader.LoadFromAb("ui/a.bundle", "assets/ui/a", nullptr);
  ASSERT_TRUE(text.isValid());
  EXPECT_TRUE(packages.ScenePathsOf(text.asset()).empty());
  EXPECT_TRUE(packages.ScenePathsOf(nullptr).empty());
  // The interface's shader switch is the loader's field.
  loader.preloadShader = false;
  EXPECT_FALSE(packages.PreloadsShaders());
}

}  // namespace
}  // namespace assets
