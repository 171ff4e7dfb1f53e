#include "assets/lua_package_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/ab_loader.h"
#include "assets/ab_test_root.h"
#include "assets/asset_manager.h"
#include "assets/encypt_bundle_stream.h"
#include "engine/asset_bundle.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

// The Lua host's batch over the asset manager and a package loader set up as the asset facade
// sets them up (budget 5, no same-frame shortcut), over package files on disk.
class LuaPackageSourceTest : public testing_support::EngineTest {
 protected:
  LuaPackageSourceTest() : root("lua_package_source") {
    AssetManager::ResetForTesting();
    AssetManager::set_forceMode(ForceMode::None);
    mgr = AssetManager::Instance();
    mgr->set_maxLoadCountPerFrame(5);
  }
  ~LuaPackageSourceTest() override {
    if (AssetManager::HasInstance()) mgr->Release();
    engine::AssetBundle::UnloadAllAssetBundles(true);
  }

  void AddLoader(bool scrambled) {
    auto loader = std::make_unique<AbLoader>();
    loader->fastAsyncLoadAbCountPerFrame = 0;
    if (scrambled) {
      loader->encyptFileStreamCtor = [](const std::string& path) {
        return std::make_shared<EncyptBundleStream>(path);
      };
    }
    ASSERT_TRUE(loader->Init(root.path(), 25));
    mgr->AddBundleLoader(std::move(loader));
  }

  AbTestRoot root;
  AssetManager* mgr = nullptr;
};

// A hostile bundle list: thousands of entries that name no package file, around a few real
// ones. Each failed open is answered in the pass that takes it up and the pass goes on, so the
// batch completes within a few frames however long the list is; the real packages load; each
// failed entry leaves exactly one line (the reason its file could not be opened).
TEST_F(LuaPackageSourceTest, ManyMissingPackagesFailWithinAFewFramesWithOneLineEach) {
  struct Case {
    const char* name;
    bool scrambled;
    const char* line;
  };
  const Case cases[] = {
      {"scrambled packages", true, "Could not open file \""},
      {"plain packages", false, "Unable to open content package file: "},
  };
  constexpr int kMissing = 2000;
  constexpr int kMaxFrames = 4;
  const std::vector<int> realAt = {0, kMissing / 2, kMissing + 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) {
      root.Add("lua/real" + std::to_string(i) + ".bundle", {},
               {{"real" + std::to_string(i) + ".lua", "return " + std::to_string(i)}});
    }
    root.Write(c.scrambled);
    AddLoader(c.scrambled);

    std::vector<app::LuaBundleRequest> requests;
    for (int i = 0, real = 0, missing = 0; i < kMissing + 3; ++i) {
      if (real < 3 && realAt[real] == i) {
        std::string entry = "lua/real" + std::to_string(real++) + ".bundle";
        requests.push_back({root.FullPath(entry), entry});
      } else {
        std::string entry = "lua/missing" + std::to_string(missing++) + ".bundle";
        requests.push_back({root.FullPath(entry), entry});
      }
    }
    log().Clear();
    LuaPackageSource source;
    std::shared_ptr<app::ILuaBundleBatch> batch = source.StartBatch(requests);
    ASSERT_TRUE(StepFramesUntil([&] { return batch->IsDone(); }, kMaxFrames));

    ASSERT_EQ(batch->Count(), requests.size());
    for (int real = 0; real < 3; ++real) {
      SCOPED_TRACE(real);
      std::size_t index = static_cast<std::size_t>(realAt[real]);
      EXPECT_EQ(batch->FilePath(index), "lua/real" + std::to_string(real) + ".bundle");
      auto package = batch->Package(index);
      ASSERT_NE(package, nullptr);
      EXPECT_EQ(package->ReadScript("real" + std::to_string(real) + ".lua"),
                "return " + std::to_string(real));
    }
    int failedPackages = 0;
    for (std::size_t i = 0; i < batch->Count(); ++i)
      if (!batch->Package(i)) ++failedPackages;
    EXPECT_EQ(failedPackages, kMissing);

    // One line per failed entry, and nothing else.
    std::vector<testing_support::LogLine> lines = log().Lines();
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kMissing));
    std::vector<int> linesPerEntry(kMissing, 0);
    for (const testing_support::LogLine& l : lines) {
      EXPECT_EQ(l.type, engine::LogType::Error) << l.message;
      EXPECT_EQ(l.message.rfind(c.line, 0), 0u) << l.message;
      std::size_t at = l.message.find("lua/missing");
      ASSERT_NE(at, std::string::npos) << l.message;
      int n = std::stoi(l.message.substr(at + 11));
      ASSERT_TRUE(n >= 0 && n < kMissing) << l.message;
      ++linesPerEntry[n];
    }
    for (int n = 0; n < kMissing; ++n) EXPECT_EQ(linesPerEntry[n], 1) << "lua/missing" << n;

    mgr->Release();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    AssetManager::ResetForTesting();
    mgr = AssetManager::Instance();
    mgr->set_maxLoadCountPerFrame(5);
  }
}

}  // namespace
}  // namespace assets
