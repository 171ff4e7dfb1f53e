/*
 * Checks the loader's synchronous side against packages written to disk: reading the bundle map
 * and manifest, opening packages with their dependencies, handing out assets and unloading. The
 * tests write a root, call Init on it, load by package path and asset name, and compare handles,
 * hold counts, open counts and log lines. A hold on an asset counts as a hold on its package, and
 * a package holds its direct dependencies; the unload checks rest on that chain. The debug switch
 * and the engine's set of open packages are shared by the tests, so the fixture clears both after
 * each one.
 */
#include "assets/ab_loader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "assets/ab_test_root.h"
#include "assets/encypt_bundle_stream.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "engine/time.h"
#include "testing/engine_fixture.h"

namespace assets {
namespace {

using engine::LogType;
using engine::package::ObjectType;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

class AbLoaderTest : public testing_support::EngineTest {
 protected:
  AbLoaderTest() : root(TestName()) { Step(); }
  // Both are static state: a switch left on would add log lines to the next test, and packages
  // left open would still be in the engine's list.
  ~AbLoaderTest() override {
    AbLoader::OUTPUT_LOG = false;
    engine::AssetBundle::UnloadAllAssetBundles(true);
  }

  // Counts the package files the loader opens, through its stream creator.
  void CountOpens(bool scrambled = false) {
    // Counts by path relative to the root. It has to be set before the loads to be counted; the
    // manifest package that Init opens does not show up here.
    loader.encyptFileStreamCtor = [this, scrambled](const std::string& path) {
      ++opens[path.substr(root.path().size() + 1)];
      if (scrambled)
        return std::shared_ptr<engine::Stream>(std::make_shared<EncyptBundleStream>(path));
      return std::shared_ptr<engine::Stream>(std::make_shared<engine::FileStream>(path));
    };
  }
  // Gives -1 for a package that is not loaded and 0 for a loaded one without a holder, which is
  // also the answer when no reference record exists.
  int RefCount(const std::string& abPath) {
    const AbLoader::AbInfo* info = loader.GetLoadedAb(abPath);
    if (!info || !info->package()) return -1;
    AssetRefPtr ref = loader.bundleRefManager().GetRef(info->package());
    return ref ? ref->refCount : 0;
  }

  AbTestRoot root;
  AbLoader loader;
  std::map<std::string, int> opens;
};

TEST_F(AbLoaderTest, InitReadsTheBundleMapAndTheManifest) {
  root.Add("ui/a.bundle", {"ui/b.bundle"}, {{"assets/ui/a.txt", "text a"}});
  root.Add("ui/b.bundle", {}, {{"assets/ui/b.txt", "text b"}});
  root.Write();
  ASSERT_TRUE(loader.Init(root.path(), 25));
  EXPECT_EQ(loader.LoaderName(), "AssetBundle");
  EXPECT_EQ(loader.rootPath(), root.path());
  EXPECT_EQ(loader.GetAllAssetBundles(), (std::vector<std::string>{"ui/a.bundle", "ui/b.bundle"}));
  // Assets are looked up without their extension: assets/ui/a stands for assets/ui/a.txt, and
  // GetAbPath gives back the full name to use inside the package.
  EXPECT_TRUE(loader.ContainAsset("assets/ui/a"));
  EXPECT_FALSE(loader.ContainAsset("assets/ui/c"));
  std::string abPath, assetName;
  ASSERT_TRUE(loader.GetAbPath("assets/ui/b", abPath, assetName));
  EXPECT_EQ(abPath, "ui/b.bundle");
  EXPECT_EQ(assetName, "assets/ui/b.txt");
  // The manifest package is not one of the loaded packages.
  EXPECT_EQ(loader.LoadedAbCount(), 0);
}

// Takes away the manifest package, then the manifest object inside it, then the bundle map. The
// first two make Init return false with an error line; the last makes it throw.
TEST_F(AbLoaderTest, InitFailsWithoutAUsableManifest) {
  root.Add("ui/a.bundle", {}, {{"assets/ui/a.txt", "a"}});
  root.Write();
  // Missing manifest package: false after the bundle map was read.
  root.Remove("AssetBundle");
  EXPECT_FALSE(loader.Init(root.path(), 25));
  EXPECT_EQ(log().Count(LogType::Error, "Load Manifest failed." + root.path()), 1);
  EXPECT_TRUE(loader.ContainAsset("assets/ui/a"));

  // A manifest package without the manifest object.
  engine::package::PackageWriter w("AssetBundle");
  w.AddObject("other", ObjectType::TextAsset, {'x'});
  root.WriteFile("AssetBundle", w.Build());
  // The line from the first failure also contains the text counted next, so it would raise that
  // count to 2.
  log().Clear();
  EXPECT_FALSE(loader.Init(root.path(), 25));
  EXPECT_EQ(log().Count(LogType::Error, "Load Manifest failed."), 1);
  EXPECT_TRUE(loader.GetAllAssetBundles().empty());

  // No bundle map: the file error reaches the caller.
  root.Remove("bundle_map.txt");
  EXPECT_THROW(loader.Init(root.path(), 25), std::system_error);
}

// Loads a chain in which a.bundle needs b.bundle and b.bundle needs c.bundle. A package records
// only its direct dependencies, so a.bundle and b.bundle have one each and c.bundle has no list at
// all. The count of a.bundle itself is 0, because a returned handle is not yet a hold.
TEST_F(AbLoaderTest, SyncLoadOpensThePackageAndItsDependencyChainOnce) {
  root.Add("a.bundle", {"b.bundle"}, {{"assets/a.txt", "a"}});
  root.Add("b.bundle", {"c.bundle"}, {});
  root.Add("c.bundle", {}, {});
  root.Write();
  CountOpens();
  ASSERT_TRUE(loader.Init(root.path(), 25));
  // Moves the frame number on, so that a match with lastUseFrame comes from the load and not from
  // a starting value.
  StepFrames(3);
  AssetHandle a = loader.LoadAssetBundle("a.bundle");
  ASSERT_TRUE(a.isValid());
  EXPECT_EQ(opens, (std::map<std::string, int>{{"a.bundle", 1}, {"b.bundle", 1}, {"c.bundle", 1}}));
  EXPECT_EQ(RefCount("a.bundle"), 0);
  EXPECT_EQ(RefCount("b.bundle"), 1);
  EXPECT_EQ(RefCount("c.bundle"), 1);
  EXPECT_EQ(loader.GetLoadedAb("a.bundle")->dependRefs->Count(), 1);
  EXPECT_EQ(loader.GetLoadedAb("b.bundle")->dependRefs->Count(), 1);
  EXPECT_EQ(loader.GetLoadedAb("c.bundle")->dependRefs, nullptr);
  EXPECT_EQ(loader.GetLoadedAb("a.bundle")->lastUseFrame, engine::Time::frameCount());

  // Again, later: one table look-up; the use is refreshed, the idle mark cleared and the
  // dependencies are not visited.
  StepFrames(5);
  // Plants an idle mark by hand, past the const of the look-up; the repeated load has to bring it
  // back to 0.
  const_cast<AbLoader::AbInfo*>(loader.GetLoadedAb("a.bundle"))->idleSinceFrame = 2;
  const int bLastUse = loader.GetLoadedAb("b.bundle")->lastUseFrame;
  AssetHandle again = loader.LoadAssetBundle("a.bundle");
  EXPECT_EQ(again.asset(), a.asset());
  EXPECT_EQ(again.assetRef(), a.assetRef());
  EXPECT_EQ(opens["a.bundle"], 1);
  EXPECT_EQ(loader.GetLoadedAb("a.bundle")->lastUseFrame, engine::Time::frameCount());
  EXPECT_EQ(loader.GetLoadedAb("a.bundle")->idleSinceFrame, 0);
  EXPECT_EQ(loader.GetLoadedAb("b.bundle")->lastUseFrame, bLastUse);
  EXPECT_EQ(RefCount("b.bundle"), 1);
}

// A dependency on itself is left out: were it counted, self.bundle would hold itself and never
// become unused. For the mutual pair, loading x.bundle brings in y.bundle, and each file is still
// opened once.
TEST_F(AbLoaderTest, SelfAndMutualDependenciesLoadWithoutLooping) {
  root.Add("self.bundle", {"self.bundle"}, {});
  root.Add("x.bundle", {"y.bundle"}, {});
  root.Add("y.bundle", {"x.bundle"}, {});
  root.Write();
  CountOpens();
  ASSERT_TRUE(loader.Init(root.path(), 25));
  EXPECT_TRUE(loader.LoadAssetBundle("self.bundle").isValid());
  EXPECT_EQ(loader.GetLoadedAb("self.bundle")->dependRefs, nullptr);
  EXPECT_EQ(RefCount("self.bundle"), 0);
  EXPECT_TRUE(loader.LoadAssetBundle("x.bundle").isValid());
  EXPECT_EQ(opens,
            (std::map<std::string, int>{{"self.bundle", 1}, {"x.bundle", 1}, {"y.bundle", 1}}));
  // y met x already loaded and holds it; x holds y.
  EXPECT_EQ(RefCount("x.bundle"), 1);
  EXPECT_EQ(RefCount("y.bundle"), 1);
}

TEST_F(AbLoaderTest, LoadFromAbHandsOutAssetsLinkedToTheirPackage) {
  engine::Texture2D tex(2, 2);
  std::vector<std::uint8_t> png = tex.EncodeToPNG();
  AbTestRoot::Package p{"ui/login.bundle", {}, {}};
  p.objects.push_back(
      {"assets/ui/login.png", std::string(png.begin(), png.end()), ObjectType::Texture2D});
  // Same entry name as the texture above but another type, so the type passed to LoadFromAb
  // decides which of the two comes back.
  p.objects.push_back({"assets/ui/login.png",
                       R"({"x":0,"y":0,"width":2,"height":2,"pivotX":0,"pivotY":0})",
                       ObjectType::Sprite});
  p.objects.push_back({"assets/ui/title.txt", "Welcome", ObjectType::TextAsset});
  root.Add(std::move(p));
  root.Write();
  ASSERT_TRUE(loader.Init(root.path(), 25));

  // Empty name: the package itself and its record.
  AssetHandle package = loader.LoadFromAb("ui/login.bundle", "", nullptr);
  ASSERT_TRUE(package.isValid());
  EXPECT_NE(dynamic_cast<engine::AssetBundle*>(package.asset()), nullptr);
  EXPECT_EQ(package.assetRef(), loader.bundleRefManager().GetRef(package.asset()));

  // One entry, two types.
  AssetHandle texture =
      loader.LoadFromAb("ui/login.bundle", "assets/ui/login.png", &typeid(engine::Texture2D));
  AssetHandle sprite = loader.LoadFromAb<engine::Sprite>("ui/login.bundle", "assets/ui/login.png");
  ASSERT_TRUE(texture.isValid());
  ASSERT_TRUE(sprite.isValid());
  EXPECT_NE(dynamic_cast<engine::Texture2D*>(texture.asset()), nullptr);
  EXPECT_NE(dynamic_cast<engine::Sprite*>(sprite.asset()), nullptr);
  EXPECT_EQ(texture.assetRef()->linkRef, package.assetRef());

  // A name the package lacks, or a type no package holds: invalid, the package stays.
  EXPECT_FALSE(loader.LoadFromAb("ui/login.bundle", "assets/ui/none.png", nullptr).isValid());
  EXPECT_FALSE(
      loader.LoadFromAb("ui/login.bundle", "assets/ui/title.txt", &typeid(engine::Texture2D))
          .isValid());
  EXPECT_FALSE(loader.LoadFromAb("ui/login.bundle", "assets/ui/title.txt", &typeid(int)).isValid());
  EXPECT_NE(loader.GetLoadedAb("ui/login.bundle"), nullptr);

  // Holding an asset holds its package.
  EXPECT_FALSE(loader.HasBundleRef("ui/login.bundle"));
  AssetHandle title = loader.LoadFromAb("ui/login.bundle", "assets/ui/title.txt", nullptr);
  // Raises the count on the package record that the title links to, and the release below takes it
  // away again. Loading alone leaves the package without a hold.
  title.RefAsset();
  EXPECT_TRUE(loader.HasBundleRef("ui/login.bundle"));
  title.RleaseAssetRef();
  EXPECT_FALSE(loader.HasBundleRef("ui/login.bundle"));
  EXPECT_FALSE(loader.HasBundleRef("ui/other.bundle"));
}

// The look-up opens and loads nothing. assets/b.txt exists in the loaded package but is not found,
// because no load has handed it out.
TEST_F(AbLoaderTest, TryGetLoadedFindsOnlyWhatWasHandedOut) {
  root.Add("a.bundle", {}, {{"assets/a.txt", "a"}, {"assets/b.txt", "b"}});
  root.Write();
  ASSERT_TRUE(loader.Init(root.path(), 25));
  AssetHandle h;
  EXPECT_FALSE(loader.TryGetLoaded("a.bundle", "", h));
  EXPECT_FALSE(h.isValid());
  AssetHandle a = loader.LoadFromAb("a.bundle", "assets/a.txt", nullptr);
  ASSERT_TRUE(a.isValid());
  EXPECT_TRUE(loader.TryGetLoaded("a.bundle", "", h));
  EXPECT_EQ(h.asset(), loader.GetLoadedAb("a.bundle")->package());
  // Loaded package, asset not handed out yet.
  EXPECT_FALSE(loader.TryGetLoaded("a.bundle", "assets/b.txt", h));
  // The handle was valid after the look-up before; a failed one clears it and does not leave the
  // old asset in it.
  EXPECT_FALSE(h.isValid());
  EXPECT_TRUE(loader.TryGetLoaded("a.bundle", "assets/a.txt", h));
  EXPECT_EQ(h.asset(), a.asset());
  EXPECT_EQ(h.assetRef(), a.assetRef());
}

// Broken packages and paths: an error line, an invalid handle, nothing kept.
TEST_F(AbLoaderTest, BadPackagesLoadNothing) {
  root.Add("good.bundle", {"listed_but_missing.bundle"}, {{"assets/g.txt", "g"}});
  root.Add("listed_but_missing.bundle", {}, {});
  root.Add("bad/truncated.bundle", {}, {{"assets/t.txt", "t"}});
  root.Add("bad/header.bundle", {}, {});
  root.Add("bad/scrambled.bundle", {}, {});
  root.Write();
  root.Remove("listed_but_missing.bundle");
  {
    // The broken files are written after root.Write and replace the packages it put there, while
    // the map and manifest stay intact. Cutting the built bytes in half gives a package that
    // starts well but ends too soon.
    engine::package::PackageWriter w("bad/truncated.bundle");
    w.AddObject("assets/t.txt", ObjectType::TextAsset, std::vector<std::uint8_t>(100, 't'));
    auto bytes = w.Build();
    bytes.resize(bytes.size() / 2);
    root.WriteFile("bad/truncated.bundle", bytes);
    root.WriteText("bad/header.bundle", "not a package at all");
    auto scrambled = engine::package::PackageWriter("bad/scrambled.bundle").Build();
    engine::package::Scramble(scrambled, 0x5A);
    root.WriteFile("bad/scrambled.bundle", scrambled);
  }
  ASSERT_TRUE(loader.Init(root.path(), 25));
  struct Case {
    const char* abPath;
    bool outsideRoot;
  } cases[] = {{"bad/truncated.bundle", false}, {"bad/header.bundle", false},
               {"bad/scrambled.bundle", false}, {"no_such.bundle", false},
               {"../outside.bundle", true},     {"/etc/passwd", true}};
  // Each path is tried twice, through the package call and through the asset call. The first
  // failure is not remembered, so the second call tries again: together they log at least 2
  // errors, and exactly 2 refusals for a path outside the root.
  for (const Case& c : cases) {
    log().Clear();
    EXPECT_FALSE(loader.LoadAssetBundle(c.abPath).isValid()) << c.abPath;
    EXPECT_FALSE(loader.LoadFromAb(c.abPath, "assets/t.txt", nullptr).isValid()) << c.abPath;
    EXPECT_EQ(loader.GetLoadedAb(c.abPath), nullptr) << c.abPath;
    EXPECT_GE(log().Messages(LogType::Error).size(), 2u) << c.abPath;
    EXPECT_EQ(log().Count(LogType::Error, "outside the package root"), c.outsideRoot ? 2 : 0)
        << c.abPath;
  }

  // A dependency whose file is missing is skipped: the package still loads.
  EXPECT_TRUE(loader.LoadFromAb("good.bundle", "assets/g.txt", nullptr).isValid());
  EXPECT_EQ(loader.GetLoadedAb("good.bundle")->dependRefs, nullptr);
  EXPECT_EQ(loader.LoadedAbCount(), 1);
}

TEST_F(AbLoaderTest, ScrambledPackagesOpenThroughTheStreamCreator) {
  root.Add("s.bundle", {}, {{"assets/s.txt", "scrambled text"}});
  root.Write(/*scrambled=*/true);
  // Without the creator the first byte is wrong: refused.
  ASSERT_TRUE(loader.Init(root.path(), 25));
  EXPECT_FALSE(loader.LoadAssetBundle("s.bundle").isValid());
  CountOpens(/*scrambled=*/true);
  AssetHandle text = loader.LoadFromAb("s.bundle", "assets/s.txt", nullptr);
  ASSERT_TRUE(text.isValid());
  EXPECT_EQ(static_cast<engine::TextAsset*>(text.asset())->text(), "scrambled text");
  // The test's own share of the stream keeps the object alive after the unload, so it can still be
  // asked whether it was closed.
  std::shared_ptr<engine::Stream> stream = loader.GetLoadedAb("s.bundle")->stream;
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(stream->IsClosed());
  // Unloading closes the stream and destroys what was loaded.
  loader.UnloadUnusedTotal();
  EXPECT_TRUE(stream->IsClosed());
  // The handle took no hold with RefAsset, so it did not keep the package from being unloaded; it
  // now gives null.
  EXPECT_EQ(text.asset(), nullptr);
  EXPECT_FALSE(text.assetRef()->valid());
}

// Of the three entries two are shaders, and the text entry is left out by its type. The handles
// link to the package record like those of LoadFromAb, so holding a shader holds its package.
TEST_F(AbLoaderTest, LoadAllShadersTakesTheShaderEntriesOfTheShaderPackage) {
  AbTestRoot::Package p{"shader/shader.bundle", {}, {}};
  p.objects.push_back({"assets/shaders/ui.shader", "ui source", ObjectType::Shader});
  p.objects.push_back({"assets/shaders/fx.shader", "fx source", ObjectType::Shader});
  p.objects.push_back({"assets/shaders/readme.txt", "not a shader", ObjectType::TextAsset});
  root.Add(std::move(p));
  root.Write();
  ASSERT_TRUE(loader.Init(root.path(), 25));
  std::vector<AssetHandle> shaders = loader.LoadAllShaders();
  ASSERT_EQ(shaders.size(), 2u);
  for (const AssetHandle& h : shaders) {
    EXPECT_NE(dynamic_cast<engine::Shader*>(h.asset()), nullptr);
    EXPECT_EQ(h.assetRef()->linkRef, loader.bundleRefManager().GetRef(
                                         loader.GetLoadedAb("shader/shader.bundle")->package()));
  }

  // A root without a shader package gives none.
  AbTestRoot other(TestName() + "_other");
  other.Add("a.bundle", {}, {});
  other.Write();
  AbLoader second;
  ASSERT_TRUE(second.Init(other.path(), 25));
  EXPECT_TRUE(second.LoadAllShaders().empty());
}

TEST_F(AbLoaderTest, ReleaseUnloadsEverythingHeldOrNot) {
  root.Add("a.bundle", {"b.bundle"}, {{"assets/a.txt", "a"}});
  root.Add("b.bundle", {}, {});
  root.Write();
  ASSERT_TRUE(loader.Init(root.path(), 25));
  AssetHandle a = loader.LoadFromAb("a.bundle", "assets/a.txt", nullptr);
  // This hold would keep the package through an unload of unused ones; Release takes no notice of
  // it.
  a.RefAsset();
  engine::AssetBundleManifest* manifest = loader.manifest();
  ASSERT_NE(manifest, nullptr);
  loader.Release();
  EXPECT_EQ(loader.LoadedAbCount(), 0);
  EXPECT_EQ(a.asset(), nullptr);
  EXPECT_EQ(loader.manifest(), nullptr);
  // The engine's own list is empty too, which covers the manifest package that the loader's count
  // leaves out.
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
  // No unload lines once released, even with the debug switch.
  EXPECT_EQ(log().Count("[unload ab:"), 0);
}

TEST_F(AbLoaderTest, DebugLinesForOpensAndUnloads) {
  root.Add("a.bundle", {"b.bundle"}, {});
  root.Add("b.bundle", {}, {});
  root.Write();
  ASSERT_TRUE(loader.Init(root.path(), 25));
  AbLoader::OUTPUT_LOG = true;
  loader.LoadAssetBundle("a.bundle");
  // No frame passes between the load and the unload, so one number serves all three lines that
  // carry it.
  const std::string frame = std::to_string(engine::Time::frameCount());
  EXPECT_EQ(log().Count("<color='green'>Load Ab:a.bundle. " + frame + "</color>"), 1);
  EXPECT_EQ(log().Count("<color='blue'>----->Load dep Ab:b.bundle.</color>"), 1);
  // One call removes both packages: b.bundle is held by a.bundle and becomes unused once that is
  // gone.
  loader.UnloadUnusedTotal();
  EXPECT_EQ(log().Count("<color='red'>[unload ab:a.bundle," + frame + "</color>"), 1);
  EXPECT_EQ(log().Count("<color='red'>[unload ab:b.bundle," + frame + "</color>"), 1);
}

}  // namespace
}  // namespace assets
