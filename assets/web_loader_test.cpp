#include "assets/web_loader.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/asset_manager.h"
#include "engine/game_object.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"

namespace assets {
namespace {

class WebLoaderTest : public testing_support::EngineTest {
 protected:
  WebLoaderTest() {
    AssetManager::ResetForTesting();
    AssetManager::set_forceMode(ForceMode::None);
    mgr = AssetManager::Instance();
    engine::Texture2D image(4, 3);
    const std::vector<std::uint8_t> png = image.EncodeToPNG();
    std::string pngBytes(png.begin(), png.end());
    server.routes().Get("/img.png",
                        [this, pngBytes](const httplib::Request&, httplib::Response& res) {
                          ++hits;
                          res.set_content(pngBytes, "image/png");
                        });
    server.routes().Get("/data.bin", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content("raw bytes", "application/octet-stream");
    });
    server.routes().Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    server.Start();
  }
  ~WebLoaderTest() override {
    if (AssetManager::HasInstance()) mgr->Release();
  }

  // A texture request whose completion is appended to `done`.
  AssetLoadRequest* Texture(const std::string& path, engine::GameObject* owner = nullptr) {
    return mgr->LoadWebTexture(
        "icons", server.Url(path), owner,
        [this](AssetLoadRequest* r) { done.push_back(r->asset()); }, 101);
  }
  bool WaitDone(size_t count) {
    return StepUntil([&] { return done.size() >= count; });
  }

  testing_support::LoopbackServer server;
  std::atomic<int> hits{0};
  AssetManager* mgr = nullptr;
  std::vector<engine::Object*> done;
};

TEST_F(WebLoaderTest, WebLoadsAreNeverSynchronousAndGroupsAreMadeOnDemand) {
  EXPECT_THROW(mgr->LoadWebTexture("icons", server.Url("/img.png"), nullptr, nullptr, 100),
               std::invalid_argument);
  EXPECT_EQ(mgr->GetWebLoader("icons"), nullptr);
  ASSERT_NE(Texture("/img.png"), nullptr);
  ASSERT_NE(mgr->GetWebLoader("icons"), nullptr);
  mgr->AddWebLoader("icons", 9);
  EXPECT_TRUE(log().Count(engine::LogType::Error, "already has group name:icons") == 1);
  ASSERT_TRUE(WaitDone(1));
  auto* texture = dynamic_cast<engine::Texture2D*>(done[0]);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 4);
  EXPECT_EQ(texture->height(), 3);
}

TEST_F(WebLoaderTest, OneDownloadPerUrlAndServedAgainFromTheGroup) {
  WebLoader* web = nullptr;
  Texture("/img.png");
  Texture("/img.png");
  web = mgr->GetWebLoader("icons");
  ASSERT_TRUE(WaitDone(2));
  EXPECT_EQ(hits.load(), 1);
  ASSERT_NE(done[0], nullptr);
  EXPECT_EQ(done[0], done[1]);
  // Freshly downloaded: not in the recent-use cache.
  EXPECT_FALSE(web->Cache()->Contains(server.Url("/img.png")));

  // Served again: at once, one per frame under a budget of 0, and entered in the cache.
  mgr->set_maxLoadCountPerFrame(0);
  Texture("/img.png");
  Texture("/img.png");
  Step();
  EXPECT_EQ(done.size(), 3u);
  Step();
  EXPECT_EQ(done.size(), 4u);
  EXPECT_EQ(done[3], done[0]);
  EXPECT_EQ(hits.load(), 1);
  EXPECT_TRUE(web->Cache()->Contains(server.Url("/img.png")));
}

TEST_F(WebLoaderTest, UnreferencedDownloadsGoAfterThirtyFramesUnlessRecentOrHeld) {
  engine::GameObject* holder = engine::GameObject::Create("holder");
  // One after the other, so that done[0] is the unheld picture.
  Texture("/img.png");
  ASSERT_TRUE(WaitDone(1));
  Texture("/data.bin?held", holder);
  ASSERT_TRUE(WaitDone(2));
  WebLoader* web = mgr->GetWebLoader("icons");
  const std::string url = server.Url("/img.png");
  ASSERT_TRUE(web->HasAsset(url));
  web->UnloadUnused(false);  // marks it
  EXPECT_TRUE(web->HasAsset(url));
  StepFrames(29);
  web->UnloadUnused(false);
  EXPECT_TRUE(web->HasAsset(url));
  StepFrames(1);
  web->UnloadUnused(false);
  EXPECT_FALSE(web->HasAsset(url));
  EXPECT_FALSE(done[0]->IsAlive());
  EXPECT_TRUE(web->HasAsset(server.Url("/data.bin?held")));

  // Downloaded again; then made recent, it survives the grace period.
  Texture("/img.png");
  ASSERT_TRUE(WaitDone(3));
  EXPECT_EQ(hits.load(), 3);
  for (int i = 0; i < 2; ++i) {
    Texture("/img.png");
    Step();
  }
  ASSERT_TRUE(web->Cache()->Contains(url));
  web->UnloadUnused(false);
  StepFrames(40);
  web->UnloadUnused(false);
  EXPECT_TRUE(web->HasAsset(url));
  // Clearing drops every unreferenced download at once, never a held one.
  mgr->UnloadUnused(true);
  EXPECT_FALSE(web->HasAsset(url));
  EXPECT_TRUE(web->HasAsset(server.Url("/data.bin?held")));
  engine::Object::DestroyImmediate(holder);
  mgr->UnloadUnused(true);
  EXPECT_EQ(web->AssetCount(), 0);
}

TEST_F(WebLoaderTest, ErrorsAndUnconvertibleResponses) {
  struct Case {
    const char* path;
    bool withType;
    bool wantBytes;
  };
  const Case cases[] = {
      {"/missing", true, false},   // HTTP error: null object, null bytes
      {"/data.bin", false, true},  // no wanted type: the bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<WebLoader::BytesPtr> bytes;
    std::vector<engine::Object*> assets;
    for (int i = 0; i < 2; ++i) {
      auto request =
          std::shared_ptr<engine::WebRequest>(engine::WebRequest::Get(server.Url(c.path)));
      AssetLoadRequest* req = mgr->LoadFromWeb(
          "raw", request, nullptr,
          [&](AssetLoadRequest* r) {
            assets.push_back(r->asset());
            bytes.push_back(r->GetDataValue<WebLoader::BytesPtr>(WebLoader::kWebBytesKey, nullptr));
          },
          1000);
      if (c.withType) req->set_type(&typeid(engine::Texture2D));
    }
    ASSERT_TRUE(StepUntil([&] { return assets.size() == 2; }));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(assets[i], nullptr);
      EXPECT_EQ(bytes[i] != nullptr, c.wantBytes);
      if (bytes[i]) EXPECT_EQ(*bytes[i], "raw bytes");
    }
    EXPECT_FALSE(mgr->GetWebLoader("raw")->HasAsset(server.Url(c.path)));
  }
  EXPECT_TRUE(log().Count(engine::LogType::Error, "404") > 0);
  // A failure leaves nothing behind: the next request downloads again.
  const int before = hits.load();
  Texture("/missing");
  ASSERT_TRUE(WaitDone(1));
  EXPECT_EQ(hits.load(), before + 1);
}

}  // namespace
}  // namespace assets
