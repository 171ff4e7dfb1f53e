#include "assets/load_handle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_request_host.h"
#include "engine/game_object.h"
#include "engine/scene_manager.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

class FakePackage : public engine::Object {
 public:
  explicit FakePackage(std::vector<std::string> scenes)
      : Object(Kind::Plain, "scene.bundle"), m_scenes(std::move(scenes)) {}
  std::vector<std::string> GetAllScenePaths() const { return m_scenes; }

 private:
  std::vector<std::string> m_scenes;
};

// Records what the handle asks of its loader; the rest of the interface is never called.
class FakeLoader final : public IPackageLoader {
 public:
  struct AsyncRequest final : PackageRequest {
    bool done = false;
    AssetHandle handle;
    bool isDone() const override { return done; }
    const AssetHandle& assetHandle() const override { return handle; }
  };

  bool TryGetLoaded(const std::string& abPath, const std::string& assetName,
                    AssetHandle& out) override {
    calls.push_back("TryGetLoaded " + abPath + " " + assetName);
    out = AssetHandle::invalid;
    return false;
  }
  AssetHandle LoadFromAb(const std::string& abPath, const std::string& assetName,
                         const std::type_info* type) override {
    calls.push_back("LoadFromAb " + abPath + " " + assetName + (type ? " typed" : ""));
    return AssetHandle::invalid;
  }
  AssetHandle LoadAssetBundle(const std::string& abPath) override {
    calls.push_back("LoadAssetBundle " + abPath);
    return AssetHandle::invalid;
  }
  bool LoadFromAbAsync(const std::string& abPath, const std::string& assetName,
                       AssetLoadRequest* req) override {
    calls.push_back("LoadFromAbAsync " + abPath + " " + assetName);
    req->Complete();
    return true;
  }
  std::shared_ptr<const PackageRequest> LoadPackageAsync(const std::string& abPath,
                                                         int priority) override {
    calls.push_back("LoadPackageAsync " + abPath + " " + std::to_string(priority));
    pending = std::make_shared<AsyncRequest>();
    return pending;
  }
  std::vector<std::string> ScenePathsOf(const engine::Object* package) const override {
    auto* p = dynamic_cast<const FakePackage*>(package);
    return p ? p->GetAllScenePaths() : std::vector<std::string>{};
  }

  const std::string& rootPath() const override { return m_root; }
  bool ContainAsset(std::string_view) const override { return false; }
  bool GetAbPath(std::string_view, std::string&, std::string&) const override { return false; }
  bool PreloadsShaders() const override { return false; }
  std::vector<AssetHandle> LoadAllShaders() override { return {}; }
  engine::Routine AutoClear() override { co_return; }
  engine::Routine ProcessAsyncLoadAb() override { co_return; }
  bool UnloadUnused(int, float) override { return true; }
  void UnloadUnusedTotal() override {}
  void Release() override {}

  std::vector<std::string> calls;
  std::shared_ptr<AsyncRequest> pending;

 private:
  std::string m_root = "/fake";
};

class LoadHandleTest : public testing_support::EngineTest {
 protected:
  // Runs the routine on a helper object; returns the component running it.
  void Start(engine::Routine routine) {
    auto* mb = engine::GameObject::Create("runner")->AddComponent<engine::MonoBehaviour>();
    m_coroutine = mb->StartCoroutine(std::move(routine));
  }
  bool Ended() const { return m_coroutine->isDone(); }

  engine::Coroutine* m_coroutine = nullptr;
  FakeLoader loader;
};

TEST_F(LoadHandleTest, AbHandleForwardsToItsLoader) {
  AbHandle h(&loader, "ui/login.bundle", "ui/login.png");
  AssetHandle out;
  EXPECT_FALSE(h.TryGetLoaded(out));
  h.LoadNow(nullptr);
  h.LoadNow<FakePackage>();
  AssetLoadRequest req;
  EXPECT_TRUE(h.BeginLoad(&req));
  EXPECT_TRUE(req.isDone());

  AbHandle package(&loader, "ui/login.bundle", "");
  package.LoadNow(nullptr);
  EXPECT_FALSE(package.LoadNow<FakePackage>().isValid());  // a typed load names an asset
  EXPECT_EQ(loader.calls, (std::vector<std::string>{
                              "TryGetLoaded ui/login.bundle ui/login.png",
                              "LoadFromAb ui/login.bundle ui/login.png",
                              "LoadFromAb ui/login.bundle ui/login.png typed",
                              "LoadFromAbAsync ui/login.bundle ui/login.png",
                              "LoadFromAb ui/login.bundle ",
                              "LoadAssetBundle ui/login.bundle",
                          }));
}

TEST_F(LoadHandleTest, InvalidHandleFailsAtOnce) {
  InvalidLoadHandle h;
  AssetHandle out(nullptr, std::make_shared<AssetRef>());
  EXPECT_FALSE(h.TryGetLoaded(out));
  EXPECT_EQ(out.assetRef(), nullptr);
  EXPECT_FALSE(h.LoadNow(nullptr).isValid());
  EXPECT_FALSE(h.LoadNow<FakePackage>().isValid());
  AssetLoadRequest req;
  int calls = 0;
  req.AddOnCompleted([&](AssetLoadRequest* r) {
    ++calls;
    EXPECT_EQ(r->asset(), nullptr);
  });
  EXPECT_FALSE(h.BeginLoad(&req));
  EXPECT_EQ(calls, 1);
  Start(h.LoadScene(engine::LoadSceneMode::Single));
  EXPECT_TRUE(Ended());
}

TEST_F(LoadHandleTest, SceneLoadWithoutAPackageLogsAndEnds) {
  AbHandle h(&loader, "scenes/level.bundle", "level");
  Start(h.LoadScene(engine::LoadSceneMode::Single));
  EXPECT_FALSE(Ended());
  ASSERT_NE(loader.pending, nullptr);
  EXPECT_EQ(loader.calls.back(), "LoadPackageAsync scenes/level.bundle 1000");
  loader.pending->done = true;  // failed: no package
  Step();
  EXPECT_TRUE(Ended());
  EXPECT_EQ(log().Count(engine::LogType::Error, "load scene failed.level"), 1);
}

TEST_F(LoadHandleTest, SceneLoadOfAPackageWithoutScenesLogsAndEnds) {
  AbHandle h(&loader, "scenes/empty.bundle", "empty");
  FakePackage package({});
  AssetRefManager table("BundleRefManager");
  Start(h.LoadScene(engine::LoadSceneMode::Single));
  loader.pending->handle = AssetHandle(&package, table.GetOrCreateRef(&package));
  loader.pending->done = true;
  Step();
  EXPECT_TRUE(Ended());
  EXPECT_EQ(log().Count(engine::LogType::Error, "load scene failed.empty"), 1);
}

struct WeakHost : AssetRequestHost {
  WeakHost() { SetCurrent(this); }
  ~WeakHost() override { SetCurrent(nullptr); }
  void StartLoad(AssetLoadRequest*) override {}
  void QueueFree(AssetLoadRequest*) override {}
  void RecordAsset(const AssetHandle&) override {}
  void AddAssetRefToObject(engine::GameObject*, const AssetRefPtr&) override {}
  void WeakCache(const AssetHandle& handle) override { weak.AddRef(handle.assetRef()); }
  AssetRefList weak;
};

TEST_F(LoadHandleTest, SceneLoadKeepsThePackageAndLoadsItsFirstScene) {
  WeakHost host;
  bool built = false;
  engine::SceneManager::RegisterScene("Assets/Scenes/level1.unity", [&] {
    built = engine::GameObject::Create("table") != nullptr;
  });
  AbHandle h(&loader, "scenes/level1.bundle", "level1");
  FakePackage package({"Assets/Scenes/level1.unity", "Assets/Scenes/other.unity"});
  AssetRefManager table("BundleRefManager");
  AssetRefPtr record = table.GetOrCreateRef(&package);
  Start(h.LoadScene(engine::LoadSceneMode::Additive));
  loader.pending->handle = AssetHandle(&package, record);
  loader.pending->done = true;
  StepFramesUntil([&] { return Ended(); }, 10);
  EXPECT_TRUE(Ended());
  EXPECT_TRUE(built);
  EXPECT_EQ(record->refCount, 1);  // on the weak list
  EXPECT_EQ(log().Count(engine::LogType::Error, "load scene failed"), 0);
}

}  // namespace
}  // namespace assets
