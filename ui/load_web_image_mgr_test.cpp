#include "ui/load_web_image_mgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/engine_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/asset_bundle.h"
#include "foundation/md5_helper.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"
#include "ui/load_web_image_mgr_bindings.h"

namespace ui {
namespace {

std::string Png(engine::Color32 c) {
  engine::Texture2D t(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) t.SetPixel(x, y, c);
  auto bytes = t.EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

// Pictures on loopback: "/red.png" and "/blue.png"; "/flaky.png" fails until it is mended;
// "/text" is not a picture. Every GET is counted by path.
class LoadWebImageMgrTest : public testing_support::EngineTest {
 protected:
  LoadWebImageMgrTest() {
    engine::ApplicationFacts facts;
    facts.persistentDataPath = m_dir.str();
    engine::Application::Configure(facts);
    m_server.routes().Get("/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string name = req.matches[1];
      {
        std::lock_guard lock(m_mutex);
        ++m_gets[name];
      }
      if (name == "red.png" || (name == "flaky.png" && m_mended))
        res.set_content(Png({255, 0, 0, 255}), "image/png");
      else if (name == "blue.png")
        res.set_content(Png({0, 0, 255, 255}), "image/png");
      else if (name == "text")
        res.set_content("not a picture", "text/plain");
      else
        res.status = 500;
    });
    m_server.Start();
    LoadWebImageMgr::ResetForTesting();
  }
  ~LoadWebImageMgrTest() override { m_server.Stop(); }
  LoadWebImageMgr* Mgr() { return LoadWebImageMgr::Instance(); }
  int Gets(const std::string& name) {
    std::lock_guard lock(m_mutex);
    return m_gets[name];
  }
  // Steps until the URL's load has ended (the waiting list is gone).
  bool Settle(const std::string& url) {
    return StepUntil([&] { return !Mgr()->IsLoading(url); }, 20);
  }

  testing_support::TempDir m_dir;
  testing_support::LoopbackServer m_server;
  std::mutex m_mutex;
  std::map<std::string, int> m_gets;
  std::atomic<bool> m_mended{false};
};

TEST_F(LoadWebImageMgrTest, CacheFileIsTheLowerCaseMd5OfTheUrl) {
  // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
  EXPECT_EQ(LoadWebImageMgr::CacheFileOf("abc"),
            m_dir.str() + "/pics/900150983cd24fb0d6963f7d28e17f72.png");
}

TEST_F(LoadWebImageMgrTest, OneDownloadServesEveryWaiterAndIsStoredOnDisk) {
  const std::string url = m_server.Url("/red.png");
  std::vector<engine::Texture2D*> got;
  int keyA = 0, keyB = 0;
  auto record = [&](engine::Texture2D* t) { got.push_back(t); };
  Mgr()->LoadImage(url, record, &keyA);
  Mgr()->LoadImage(url, record, &keyA);  // the same waiter once
  Mgr()->LoadImage(url, record, &keyB);
  ASSERT_TRUE(Settle(url));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[0]->GetPixel(0, 0), (engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(Gets("red.png"), 1);
  EXPECT_EQ(Mgr()->CachedOf(url)->referenceCount, 2);
  EXPECT_TRUE(Mgr()->ExistsFile(url));
  EXPECT_TRUE(LoadWebImageMgr::S_ExistsFile(url));

  // A hit answers at once and counts.
  engine::Texture2D* hit = nullptr;
  Mgr()->LoadImage(url, [&](engine::Texture2D* t) { hit = t; });
  EXPECT_EQ(hit, got[0]);
  EXPECT_EQ(Mgr()->CachedOf(url)->referenceCount, 3);

  // Released down to 0 the texture goes; the next request loads it again, from the file.
  for (int i = 0; i < 3; ++i) Mgr()->ReleaseImage(hit);
  EXPECT_EQ(Mgr()->CachedOf(url)->Tex2d, nullptr);
  const auto written = std::filesystem::last_write_time(LoadWebImageMgr::CacheFileOf(url));
  engine::Texture2D* again = nullptr;
  Mgr()->LoadImage(url, [&](engine::Texture2D* t) { again = t; });
  ASSERT_TRUE(Settle(url));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetPixel(1, 1), (engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(Gets("red.png"), 1) << "loaded from the cache file";
  EXPECT_EQ(std::filesystem::last_write_time(LoadWebImageMgr::CacheFileOf(url)), written);
}

// ReleaseAll destroys every cached texture whatever its count, then asks the engine to unload
// what is unused.
TEST_F(LoadWebImageMgrTest, ReleaseAllDestroysEveryTextureAndUnloadsUnusedAssets) {
  const std::string red = m_server.Url("/red.png"), blue = m_server.Url("/blue.png");
  for (const std::string& url : {red, blue}) {
    Mgr()->LoadImage(url, [](engine::Texture2D*) {});
    ASSERT_TRUE(Settle(url));
    ASSERT_NE(Mgr()->CachedOf(url)->Tex2d, nullptr);
  }
  const int calls = engine::Resources::unloadUnusedAssetsCalls();
  Mgr()->ReleaseAll();
  EXPECT_EQ(Mgr()->CachedOf(red)->Tex2d, nullptr);
  EXPECT_EQ(Mgr()->CachedOf(blue)->Tex2d, nullptr);
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCalls(), calls + 1);
}

// The scripts' form: the same function waiting twice for one URL is called once; another
// function is called too.
TEST_F(LoadWebImageMgrTest, AScriptFunctionWaitsForAUrlOnce) {
  bridge::LuaState state;
  bridge::Binder b(state);
  b.BeginModule("");
  app::RegisterEngineObject(b);
  app::RegisterEngineComponent(b);
  app::RegisterEngineBehaviour(b);
  app::RegisterEngineMonoBehaviour(b);
  app::RegisterEngineTexture(b);
  app::RegisterEngineTexture2D(b);
  RegisterLoadWebImageMgrSingleton(b);
  RegisterLoadWebImageMgr(b);
  b.EndModule();
  state.Start();
  const std::string url = m_server.Url("/red.png");
  ASSERT_TRUE(testing_support::LuaRun(state.L(),
                                      "n, m = 0, 0\n"
                                      "local mgr = LoadWebImageMgr.Instance()\n"
                                      "local function f(t) n = n + 1 end\n"
                                      "mgr:LoadImage('" +
                                          url +
                                          "', f)\n"
                                          "mgr:LoadImage('" +
                                          url +
                                          "', f)\n"
                                          "mgr:LoadImage('" +
                                          url + "', function(t) m = m + 1 end)"));
  ASSERT_TRUE(Settle(url));
  EXPECT_EQ(testing_support::LuaNumber(state.L(), "n"), 1);
  EXPECT_EQ(testing_support::LuaNumber(state.L(), "m"), 1);
  EXPECT_EQ(Mgr()->CachedOf(url)->referenceCount, 2);
}

TEST_F(LoadWebImageMgrTest, AFailedDownloadDoesNotBlockTheUrl) {
  const std::string url = m_server.Url("/flaky.png");
  int calls = 0;
  Mgr()->LoadImage(url, [&](engine::Texture2D*) { ++calls; });
  ASSERT_TRUE(Settle(url));
  EXPECT_EQ(calls, 0) << "a failed download calls nobody";
  EXPECT_EQ(Mgr()->CachedOf(url), nullptr);
  EXPECT_FALSE(Mgr()->ExistsFile(url));

  m_mended = true;
  engine::Texture2D* got = nullptr;
  Mgr()->LoadImage(url, [&](engine::Texture2D* t) { got = t; });
  ASSERT_TRUE(Settle(url));
  EXPECT_NE(got, nullptr) << "the next request tries again";
  EXPECT_EQ(Gets("flaky.png"), 2);
}

TEST_F(LoadWebImageMgrTest, AnswersThatAreNoPictureOrNoServerCallNobody) {
  for (const std::string& url :
       {m_server.Url("/text"), m_server.Url("/missing"), std::string("http://127.0.0.1:1/x")}) {
    int calls = 0;
    Mgr()->LoadImage(url, [&](engine::Texture2D*) { ++calls; });
    ASSERT_TRUE(Settle(url)) << url;
    EXPECT_EQ(calls, 0) << url;
    EXPECT_EQ(Mgr()->CachedOf(url), nullptr) << url;
    EXPECT_FALSE(Mgr()->ExistsFile(url)) << url;
  }
}

TEST_F(LoadWebImageMgrTest, SweepDropsEveryUnreferencedEntryOnceOverTheLimit) {
  // Cache files stand in for eleven pictures, three of them kept referenced.
  std::vector<std::string> urls;
  for (int i = 0; i < 11; ++i) {
    urls.push_back("http://pictures.invalid/" + std::to_string(i));
    std::filesystem::create_directories(LoadWebImageMgr::CacheFolder());
    std::ofstream(LoadWebImageMgr::CacheFileOf(urls.back()), std::ios::binary)
        << Png({0, 255, 0, 255});
  }
  std::vector<engine::Texture2D*> textures(11, nullptr);
  for (int i = 0; i < 11; ++i)
    Mgr()->LoadImage(urls[i], [&, i](engine::Texture2D* t) { textures[i] = t; });
  ASSERT_TRUE(StepFramesUntil([&] { return Mgr()->CachedCount() == 11; }, 30));
  for (int i = 3; i < 11; ++i) Mgr()->ReleaseImage(textures[i]);
  Mgr()->maxCachedCount = 10;

  Mgr()->checkExpireAdd = 0;
  StepFrames(LoadWebImageMgr::CheckExpireTime);
  EXPECT_EQ(Mgr()->CachedCount(), 11u) << "not yet the 901st frame";
  StepFrames(1);
  EXPECT_EQ(Mgr()->CachedCount(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NE(Mgr()->CachedOf(urls[i]), nullptr);

  // Under the limit nothing is dropped.
  Mgr()->ReleaseImage(textures[0]);
  Mgr()->Sweep();
  EXPECT_EQ(Mgr()->CachedCount(), 3u);
}

TEST_F(LoadWebImageMgrTest, PreloadStoresTheBytesAndSkipsUrlsWithAFile) {
  const std::string red = m_server.Url("/red.png"), blue = m_server.Url("/blue.png");
  LoadWebImageMgr::S_PreLoadImage({red, blue, red});
  ASSERT_TRUE(StepUntil([&] { return Mgr()->ExistsFile(red) && Mgr()->ExistsFile(blue); }, 20));
  StepFrames(3);
  EXPECT_EQ(Gets("red.png"), 1);
  std::ifstream in(LoadWebImageMgr::CacheFileOf(blue), std::ios::binary);
  std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, Png({0, 0, 255, 255})) << "the bytes as they came";
  EXPECT_EQ(Mgr()->CachedCount(), 0u);

  LoadWebImageMgr::S_RreLoadImageToDic(blue);
  ASSERT_TRUE(StepFramesUntil([&] { return Mgr()->CachedOf(blue) != nullptr; }, 30));
  EXPECT_EQ(Mgr()->CachedOf(blue)->referenceCount, 0);
}

TEST_F(LoadWebImageMgrTest, CachedCountFollowsTheDeviceMemory) {
  const std::pair<int, int> cases[] = {{1024, 10}, {2048, 10}, {2049, 15}, {4096, 15}, {8192, 25}};
  for (auto [mb, count] : cases) {
    engine::SystemInfoFacts facts;
    facts.systemMemorySize = mb;
    engine::SystemInfo::Configure(facts);
    Mgr()->InitCachedCount();
    EXPECT_EQ(Mgr()->maxCachedCount, count) << mb;
  }
  engine::SystemInfo::Configure(engine::SystemInfoFacts{});
}

}  // namespace
}  // namespace ui
