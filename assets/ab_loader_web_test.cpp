// The package loader's web mode and the bundle map's web read, against a package root served by
// a loopback HTTP server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_const.h"
#include "app/resources_setting.h"
#include "assets/ab_loader.h"
#include "assets/ab_test_root.h"
#include "assets/asset_bundle_map.h"
#include "assets/asset_velotra.h"
#include "assets/encypt_bundle_stream.h"
#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/text_asset.h"
#include "testing/closed_port.h"
#include "testing/engine_fixture.h"
#include "testing/log_capture.h"
#include "testing/loopback_server.h"

namespace assets {
namespace {

using namespace std::chrono_literals;
using engine::LogType;

// Names the package root after the running test, so the tests of this fixture do not share one.
std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Serves the files of a package root under "/x/AssetBundle/"; single files can be answered
// otherwise (status and body). Request headers are recorded by file.
class RootServer {
 public:
  // The route is registered before the server starts. The handler runs on a server thread while
  // the test calls Answer and Header, which is why the maps are only touched under the mutex.
  explicit RootServer(std::string folder) : m_folder(std::move(folder)) {
    httplib::Server& server = m_server.routes();
    // The group captures the path below the root: "/x/AssetBundle/ui/a.bundle" gives
    // "ui/a.bundle".
    server.Get(R"(/x/AssetBundle/(.+))",
               [this](const httplib::Request& req, httplib::Response& res) {
                 std::string rel = req.matches[1];
                 std::lock_guard<std::mutex> lock(m_mutex);
                 // Recorded before the answer is chosen, so requests that end in an error count as
                 // requested too.
                 m_headers[rel] = req.headers;
                 auto it = m_overrides.find(rel);
                 // A set answer wins over the file on disk, even if the file exists.
                 if (it != m_overrides.end()) {
                   res.status = it->second.first;
                   res.set_content(it->second.second, "application/octet-stream");
                   return;
                 }
                 // Read anew for each request, so a test may write the root after the server has
                 // started.
                 std::ifstream in(std::filesystem::path(m_folder) / rel, std::ios::binary);
                 if (!in) {
                   res.status = 404;
                   res.set_content("not here", "text/plain");
                   return;
                 }
                 std::stringstream body;
                 body << in.rdbuf();
                 res.set_content(body.str(), "application/octet-stream");
               });
    m_server.Start();
  }
  // Without a trailing slash: the loader takes its name from the last segment and adds "/" itself.
  std::string Url() const { return m_server.Url("/x/AssetBundle"); }
  // Stays in force for later requests of the same file until another answer replaces it.
  void Answer(const std::string& rel, int status, std::string body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_overrides[rel] = {status, std::move(body)};
  }
  // Tells two cases apart: "<not requested>" if the file was never asked for, an empty string if
  // the request lacked the header. With repeated requests the last one counts.
  std::string Header(const std::string& rel, const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_headers.find(rel);
    if (it == m_headers.end()) return "<not requested>";
    auto h = it->second.find(name);
    return h == it->second.end() ? std::string() : h->second;
  }

 private:
  std::string m_folder;
  std::mutex m_mutex;
  // Status and body by path below the root.
  std::map<std::string, std::pair<int, std::string>> m_overrides;
  std::map<std::string, httplib::Headers> m_headers;
  testing_support::LoopbackServer m_server;  // last: stopped before the maps go
};

using testing_support::ClosedPort;

// Sets the flag once the awaited routine has ended. The flag is shared, so it stays valid even if
// the waiting side gives up first.
engine::Routine RunAndFlag(engine::Routine routine, std::shared_ptr<bool> done) {
  co_await routine;
  *done = true;
}

// Binary mode keeps the package bytes exact. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream body;
  body << in.rdbuf();
  return body.str();
}

// Serves a root with two packages, ui/a.bundle depending on ui/b.bundle, and runs a loader against
// it. The constructor only adds the packages; each test calls Write itself, because some add
// packages or want them scrambled.
class AbLoaderWebTest : public testing_support::EngineTest {
 protected:
  AbLoaderWebTest() : root(TestName()) {
    root.Add("ui/a.bundle", {"ui/b.bundle"}, {{"assets/ui/a.txt", "text a"}});
    root.Add("ui/b.bundle", {}, {{"assets/ui/b.txt", "text b"}});
    Step();
  }
  ~AbLoaderWebTest() override { engine::AssetBundle::UnloadAllAssetBundles(true); }

  // True means that the routine ended, not that it succeeded: an init that found no manifest ends
  // normally too. Tests therefore check the manifest separately.
  bool Run(engine::Routine routine) {
    auto done = std::make_shared<bool>(false);
    auto* runner = engine::GameObject::Create("runner")->AddComponent<engine::MonoBehaviour>();
    runner->StartCoroutine(RunAndFlag(std::move(routine), done));
    return StepUntil([done] { return *done; });
  }
  bool InitFromWeb(const std::string& url) { return Run(loader.InitFromWeb(url, 25)); }
  // Returns the request finished but perhaps failed, so callers look at its handle. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value.
  AbLoader::AsyncAbLoadRequestPtr LoadPackage(const std::string& abPath) {
    auto req = loader.LoadAssetBundleAsync(abPath, nullptr, AssetLoadRequest::Priority_Common);
    EXPECT_TRUE(StepUntil([&] { return req->isDone(); })) << abPath;
    return req;
  }

  // The order matters: the server's initialiser reads root.path(), and the loader, declared after
  // the server, is destroyed before it.
  AbTestRoot root;
  RootServer server{root.path()};
  AbLoader loader;
  testing_support::LogCapture log;
};

TEST_F(AbLoaderWebTest, InitFetchesMapAndManifestThenPackagesDownloadWithDependencies) {
  root.Write();
  ASSERT_TRUE(InitFromWeb(server.Url()));
  EXPECT_TRUE(loader.IsLoadFromWeb());
  EXPECT_EQ(loader.LoaderName(), "AssetBundle");
  ASSERT_NE(loader.manifest(), nullptr);
  EXPECT_EQ(loader.GetAllAssetBundles().size(), 2u);
  std::string abPath, assetName;
  // The asset is looked up without its extension; the map supplies the package that contains it.
  ASSERT_TRUE(loader.GetAbPath("assets/ui/a", abPath, assetName));
  EXPECT_EQ(abPath, "ui/a.bundle");

  // Not loaded yet: a synchronous load is refused.
  EXPECT_FALSE(loader.LoadFromAb("ui/a.bundle", "assets/ui/a.txt", nullptr).isValid());
  EXPECT_EQ(log.Count(LogType::Error, "can not load sync from web:ui/a.bundle"), 1);

  // Only ui/a.bundle is asked for. The record of ui/b.bundle checked further down shows that the
  // dependency was downloaded along with it.
  auto req = std::make_unique<AssetLoadRequest>();
  ASSERT_TRUE(loader.LoadFromAbAsync("ui/a.bundle", "assets/ui/a.txt", req.get()));
  ASSERT_TRUE(StepUntil([&] { return req->isDone(); }));
  auto* text = dynamic_cast<engine::TextAsset*>(req->asset());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text->text()), "text a");

  const AbLoader::AbInfo* a = loader.GetLoadedAb("ui/a.bundle");
  const AbLoader::AbInfo* b = loader.GetLoadedAb("ui/b.bundle");
  ASSERT_TRUE(a && a->package() && b && b->package());
  // Downloaded packages carry their path as their name, so their assets find their record.
  EXPECT_EQ(a->package()->name(), "ui/a.bundle");
  EXPECT_EQ(a->loadedAssets ? a->loadedAssets->count("assets/ui/a.txt") : 0u, 1u);
  // The record of ui/a.bundle holds references to its dependencies, which is what keeps
  // ui/b.bundle from being unloaded first.
  ASSERT_TRUE(a->dependRefs);
  // Plain downloads send no cache headers.
  EXPECT_EQ(server.Header("ui/a.bundle", "Cache-Control"), "");

  // Once loaded, synchronous loads are served.
  EXPECT_TRUE(loader.LoadFromAb("ui/b.bundle", "assets/ui/b.txt", nullptr).isValid());
  EXPECT_EQ(log.Count(LogType::Error, ""), 1);
}

TEST_F(AbLoaderWebTest, ScrambledDownloadsOpenThroughTheMemoryStreamCreator) {
  root.Write(true);
  // Set before any package is loaded, because its presence decides both the request headers and
  // how the downloaded bytes are opened.
  loader.encyptMemoryStreamCtor = [](std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    return std::shared_ptr<engine::Stream>(std::make_shared<EncyptMemoryStream>(std::move(bytes)));
  };
  ASSERT_TRUE(InitFromWeb(server.Url()));
  ASSERT_NE(loader.manifest(), nullptr);
  auto req = LoadPackage("ui/a.bundle");
  ASSERT_TRUE(req->assetHandle().isValid());
  // For a package load the handle's asset is the package itself, named by OpenDownloadedAb after
  // its path.
  EXPECT_EQ(req->assetHandle().asset()->name(), "ui/a.bundle");
  EXPECT_EQ(server.Header("ui/a.bundle", "Cache-Control"), "max-age=0, no-cache, no-store");
  // Checked on the dependency, which the test did not request itself, so it shows that
  // dependencies are downloaded with the same headers.
  EXPECT_EQ(server.Header("ui/b.bundle", "Pragma"), "no-cache");
  EXPECT_EQ(log.Count(LogType::Error, ""), 0);

  // The same scrambled bytes without the creator do not make a package.
  AbLoader plain;
  // Init succeeds without the creator, since the manifest package is not scrambled; only the
  // package load below fails.
  ASSERT_TRUE(Run(plain.InitFromWeb(server.Url(), 25)));
  auto bad = plain.LoadAssetBundleAsync("ui/b.bundle", nullptr, AssetLoadRequest::Priority_Common);
  ASSERT_TRUE(StepUntil([&] { return bad->isDone(); }));
  EXPECT_FALSE(bad->assetHandle().isValid());
  EXPECT_EQ(log.Count(LogType::Error, "load ab from web failed:ui/b.bundle"), 1);
}

TEST_F(AbLoaderWebTest, FailedPackageDownloadsGiveAnInvalidHandleAndAreTriedAgain) {
  root.Write();
  // The intact bytes serve twice: cut in half for the truncated case, and whole at the end to show
  // that a later load recovers.
  std::string full = ReadFile(root.FullPath("ui/b.bundle"));
  struct Case {
    const char* name;
    int status;
    std::string body;
    // Text expected in the error log. The two error statuses show up through the request's own
    // message; the three bodies sent with status 200 fail only when they are opened as a package.
    const char* error;
  };
  const std::vector<Case> cases = {
      {"http error", 404, "gone", "404"},
      {"server error", 500, "", "500"},
      {"garbage bytes", 200, "this is not a package", "load ab from web failed:ui/b.bundle"},
      {"truncated", 200, full.substr(0, full.size() / 2), "load ab from web failed:ui/b.bundle"},
      {"empty body", 200, "", "load ab from web failed:ui/b.bundle"},
  };
  ASSERT_TRUE(InitFromWeb(server.Url()));
  ASSERT_NE(loader.manifest(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts its own errors, so those of the case before must go.
    log.Clear();
    server.Answer("ui/b.bundle", c.status, c.body);
    auto req = LoadPackage("ui/b.bundle");
    EXPECT_FALSE(req->assetHandle().isValid());
    EXPECT_GE(log.Count(LogType::Error, c.error), 1);
    // The failed load leaves no record behind, so the next load downloads again instead of finding
    // an entry without a package.
    EXPECT_EQ(loader.GetLoadedAb("ui/b.bundle"), nullptr);
    // A package whose dependency failed still completes, with its own package.
    auto a = std::make_unique<AssetLoadRequest>();
    // The request is passed as a raw pointer, so `a` has to live until it is done.
    loader.LoadFromAbAsync("ui/a.bundle", "assets/ui/a.txt", a.get());
    ASSERT_TRUE(StepUntil([&] { return a->isDone(); }));
    EXPECT_NE(a->asset(), nullptr);
  }
  // Served again: the next load downloads it.
  server.Answer("ui/b.bundle", 200, full);
  EXPECT_TRUE(LoadPackage("ui/b.bundle")->assetHandle().isValid());
}

TEST_F(AbLoaderWebTest, InitWithoutAManifestLeavesTheLoaderEmpty) {
  root.Write();
  std::string other = ReadFile(root.FullPath("ui/b.bundle"));
  struct Case {
    const char* name;
    // Run just before its case, not while the table is built: the cases share one server, and each
    // answer for "AssetBundle" replaces the last.
    std::function<void()> setup;
    std::string url;
    std::string error;
  };
  const std::string url = server.Url();
  // A URL at which every request fails, those for the map and the packages as well as the one for
  // the manifest.
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x/AssetBundle";
  // The first three cases get no package at all, and the message names the path. In the last one a
  // valid package opens but holds no manifest, which gives the shorter message.
  const std::vector<Case> cases = {
      {"unreachable", [] {}, closed, "Load Manifest failed." + closed},
      {"manifest missing", [&] { server.Answer("AssetBundle", 404, "no"); }, url,
       "Load Manifest failed." + url},
      {"garbage manifest", [&] { server.Answer("AssetBundle", 200, "garbage"); }, url,
       "Load Manifest failed." + url},
      {"package without manifest", [&] { server.Answer("AssetBundle", 200, other); }, url,
       "Load Manifest failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    c.setup();
    // A new loader for each case, so no manifest or package is carried over from the one before.
    AbLoader l;
    ASSERT_TRUE(Run(l.InitFromWeb(c.url, 25)));
    EXPECT_EQ(l.manifest(), nullptr);
    EXPECT_EQ(log.Count(LogType::Error, c.error), 1);
    auto req = l.LoadAssetBundleAsync("ui/a.bundle", nullptr, AssetLoadRequest::Priority_Common);
    ASSERT_TRUE(StepUntil([&] { return req->isDone(); }));
    // If only the manifest is replaced, the package files are still served and ui/a.bundle loads,
    // though its dependencies are unknown. At the closed port the package download fails as well.
    EXPECT_EQ(req->assetHandle().isValid(), c.url == url) << "packages without dependencies";
  }
}

TEST_F(AbLoaderWebTest, ALoaderGoneBeforeItsDownloadsFinishIsNotTouched) {
  root.Write();
  auto l = std::make_unique<AbLoader>();
  ASSERT_TRUE(Run(l->InitFromWeb(server.Url(), 25)));
  auto req = l->LoadAssetBundleAsync("ui/a.bundle", nullptr, AssetLoadRequest::Priority_Common);
  // Destroyed while the download is still under way.
  l.reset();
  StepFrames(30);
  // Real time for the server thread to answer; the steps after it give the engine a chance to
  // deliver the result.
  std::this_thread::sleep_for(50ms);
  StepFrames(5);
  // The download callback finds the loader gone and returns before it marks anything, so the
  // request stays unfinished.
  EXPECT_FALSE(req->isDone());

  // An init routine outliving its loader ends without touching it.
  auto gone = std::make_unique<AbLoader>();
  engine::Routine init = gone->InitFromWeb(server.Url(), 25);
  gone.reset();
  // The routine still runs to its end: its next look at the life pointer finds no loader, and it
  // returns.
  EXPECT_TRUE(Run(std::move(init)));
}

// --- The facade's web mode ---------------------------------------------------------------------

TEST_F(AbLoaderWebTest, FacadeInitFromWebAddsAWebLoaderForScrambledPackages) {
  root.Add("scene/s.bundle", {}, {{"assets/scenes/s.txt", "scene"}});
  root.Write(true);
  // These settings are static and outlive the test, so the old values are kept here and put back
  // at the end.
  const bool encypt = app::AppConst::BundleEncyptMode;
  const app::ELoaderType type = app::ResourcesSetting::LoaderType;
  // No file loader at creation: the facade starts in editor mode.
  app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_Local;
  // Goes with root.Write(true) above: the packages are scrambled, and the web loader has to be set
  // up to decode them.
  app::AppConst::BundleEncyptMode = true;
  AssetVelotra* facade = AssetVelotra::Instance();
  ASSERT_NE(facade, nullptr);
  // Switched only now that the facade exists, so the web loader added next is the only one in the
  // list.
  app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
  ASSERT_TRUE(Run(facade->InitFromWeb(server.Url())));
  AssetManager* mgr = AssetManager::Instance();
  ASSERT_EQ(mgr->BundleLoaders().size(), 1u);
  auto* web = dynamic_cast<AbLoader*>(mgr->BundleLoaders()[0]);
  ASSERT_NE(web, nullptr);
  EXPECT_TRUE(web->IsLoadFromWeb());
  EXPECT_FALSE(web->preloadShader);
  // Web packages cannot be loaded synchronously until they are downloaded, so the web init
  // switches the manager to asynchronous loads.
  EXPECT_EQ(AssetManager::forceMode(), ForceMode::ForceAsync);
  EXPECT_EQ(mgr->maxLoadCountPerFrame(), 2);
  EXPECT_FALSE(mgr->isEditorMode);

  std::string got;
  mgr->LoadAssetAsync(
      "assets/ui/a",
      [&](AssetLoadRequest* req) {
        auto* t = dynamic_cast<engine::TextAsset*>(req->asset());
        got = t ? std::string(t->text()) : "<none>";
      },
      nullptr, AssetLoadRequest::Priority_Common);
  ASSERT_TRUE(StepUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, "text a");
  EXPECT_TRUE(web->lruCache().Contains("ui/a.bundle"));
  auto scene = web->LoadAssetBundleAsync("scene/s.bundle", nullptr, 1000);
  ASSERT_TRUE(StepUntil([&] { return scene->isDone(); }));
  EXPECT_TRUE(scene->assetHandle().isValid());
  // Downloaded by the same loader as ui/a.bundle, yet the scene package is kept out of the
  // recently used cache.
  EXPECT_FALSE(web->lruCache().Contains("scene/s.bundle"));

  // Undoes the static changes left by the web init, which would otherwise carry over into later
  // tests.
  AssetManager::set_forceMode(ForceMode::None);
  AssetBundleMap::forceLower = false;
  app::AppConst::BundleEncyptMode = encypt;
  app::ResourcesSetting::LoaderType = type;
}

// --- The bundle map's web read -----------------------------------------------------------------

class BundleMapWebTest : public AbLoaderWebTest {
 protected:
  // forceLower is static and shared by all maps, so it is reset after each test of this fixture.
  ~BundleMapWebTest() override { AssetBundleMap::forceLower = false; }
};

TEST_F(BundleMapWebTest, ParsesEveryLineEndAndSkipsBadLines) {
  root.Write();
  // One body mixes the three line ends CR LF, CR and LF. Three lines are valid, "bad line" has no
  // colon and is logged, and the blank lines are skipped without an error.
  server.Answer("bundle_map.txt", 200,
                "ui/Login.png:ui/login.bundle\r\nfx/a.b/glow.mat:fx/fx.bundle\rbad line\n"
                "x/y.txt:x.bundle\n\n");
  auto map = std::make_shared<AssetBundleMap>();
  ASSERT_TRUE(Run(AssetBundleMap::LoadFromWeb(server.Url(), map)));
  EXPECT_EQ(map->Count(), 3);
  std::string abPath, assetName;
  // The key is the path without its extension, while the asset name comes back with it.
  ASSERT_TRUE(map->GetAbPath("ui/Login", abPath, assetName));
  EXPECT_EQ(abPath, "ui/login.bundle");
  EXPECT_EQ(assetName, "ui/Login.png");
  // Only the last extension is cut: the dot in the folder "a.b" stays, and "fx/a.b/glow.mat" is
  // found as "fx/a.b/glow".
  ASSERT_NE(map->GetBundle("fx/a.b/glow"), nullptr);
  EXPECT_EQ(*map->GetBundle("x/y"), "x.bundle");
  EXPECT_EQ(log.Count(LogType::Error, "==== readLine Error bad line"), 1);
}

TEST_F(BundleMapWebTest, FailedRequestsAddNothing) {
  root.Write();
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x/AssetBundle";
  // The 404 answer carries a valid map line, so a reader that ignored the status would count 1
  // entry instead of 0.
  server.Answer("bundle_map.txt", 404, "a.png:a.bundle\n");
  for (const std::string& url : {server.Url(), closed}) {
    SCOPED_TRACE(url);
    log.Clear();
    auto map = std::make_shared<AssetBundleMap>();
    // A failed read ends its routine normally; the failure shows only in the empty map and the
    // logged error.
    ASSERT_TRUE(Run(AssetBundleMap::LoadFromWeb(url, map)));
    EXPECT_EQ(map->Count(), 0);
    EXPECT_EQ(log.Count(LogType::Error, "load bundle map failed:" + url + "/bundle_map.txt"), 1);
  }
}

}  // namespace
}  // namespace assets
