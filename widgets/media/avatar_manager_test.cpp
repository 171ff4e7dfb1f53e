#include "widgets/media/avatar_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"
#include "testing/file_server.h"
#include "testing/temp_dir.h"

namespace widgets {
namespace {

namespace fs = std::filesystem;

std::string Png(int w, int h) {
  engine::Texture2D t(w, h);
  auto bytes = t.EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

TEST(AvatarHashTest, TheTextHashOfTheUrl) {
  struct Case {
    const char* text;
    int hash;
  };
  const std::vector<Case> cases = {
      {"", 371857150},
      {"a", 372029373},
      {"abc", 1099313834},
      {"/avatar/0.png", -2008377548},
      {"h\xC3\xA9llo\xF0\x9F\x98\x80", 1839379967},  // a code unit pair beyond the BMP
  };
  for (const Case& c : cases) EXPECT_EQ(AvatarManager::HashOf(c.text), c.hash) << c.text;
}

class AvatarManagerTest : public testing_support::EngineTest {
 protected:
  AvatarManagerTest() {
    engine::ApplicationFacts facts;
    facts.persistentDataPath = m_dir.str();
    engine::Application::Configure(facts);
    AvatarManager::ResetForTesting();
    m_server.Put("/avatar/1.png", Png(4, 3));
  }
  ~AvatarManagerTest() override {
    AvatarManager::ResetForTesting();
    engine::Application::Reset();
  }
  engine::Image* NewImage() {
    return engine::GameObject::Create("head")->AddComponent<engine::Image>();
  }

  testing_support::TempDir m_dir{"avatar"};
  testing_support::FileServer m_server;
};

TEST_F(AvatarManagerTest, DownloadsOnceKeepsTheSpriteAndThePictureFile) {
  AvatarManager* mgr = AvatarManager::Instance();
  EXPECT_EQ(mgr->gameObject()->name(), "AvatarManager");
  EXPECT_EQ(mgr->path, m_dir.str() + "/Texture/Avatar");
  EXPECT_TRUE(fs::is_directory(mgr->path));
  const std::string url = m_server.Url("/avatar/1.png");
  const int hash = AvatarManager::HashOf(url);
  EXPECT_EQ(mgr->FileOf(-42), m_dir.str() + "/Texture/Avatar-42.txt");

  engine::Image* image = NewImage();
  mgr->SetAsyncSprite(url, image);
  ASSERT_TRUE(StepUntil([&] { return mgr->SpriteOf(hash) != nullptr; }));
  const engine::Sprite* sprite = image->sprite.get();
  ASSERT_EQ(sprite, mgr->SpriteOf(hash));
  EXPECT_EQ(sprite->rect().width, 4);
  EXPECT_EQ(sprite->rect().height, 3);
  EXPECT_EQ(sprite->pivotX(), 0);
  EXPECT_EQ(sprite->pivotY(), 0);
  EXPECT_TRUE(fs::is_regular_file(mgr->FileOf(hash)));
  EXPECT_TRUE(fs::is_empty(mgr->path)) << "the pictures lie beside the folder";

  // From memory at once.
  engine::Image* second = NewImage();
  mgr->SetAsyncSprite(url, second);
  EXPECT_EQ(second->sprite.get(), sprite);
  EXPECT_EQ(m_server.Count("GET", "/avatar/1.png"), 1);
}

TEST_F(AvatarManagerTest, ALaterRunLoadsThePictureFile) {
  const std::string url = m_server.Url("/avatar/1.png");
  const int hash = AvatarManager::HashOf(url);
  AvatarManager::Instance()->SetAsyncSprite(url, NewImage());
  ASSERT_TRUE(StepUntil([&] { return AvatarManager::Instance()->SpriteOf(hash) != nullptr; }));
  // The next run: a new manager, nothing in memory.
  engine::Object::DestroyImmediate(AvatarManager::Instance()->gameObject());
  AvatarManager::ResetForTesting();
  AvatarManager* mgr = AvatarManager::Instance();
  EXPECT_EQ(mgr->SpriteOf(hash), nullptr);
  engine::Image* image = NewImage();
  mgr->SetAsyncSprite(url, image);
  ASSERT_TRUE(StepUntil([&] { return mgr->SpriteOf(hash) != nullptr; }));
  EXPECT_EQ(image->sprite.get(), mgr->SpriteOf(hash));
  EXPECT_EQ(m_server.Count("GET", "/avatar/1.png"), 1);
}

TEST_F(AvatarManagerTest, AFailedDownloadLeavesTheImageAsItWas) {
  m_server.Fail("/avatar/1.png", 404);
  AvatarManager* mgr = AvatarManager::Instance();
  const std::string url = m_server.Url("/avatar/1.png");
  engine::Image* image = NewImage();
  mgr->SetAsyncSprite(url, image);
  // The routine ends with the request's error text as a plain log line.
  ASSERT_TRUE(StepUntil([&] { return log().Count(engine::LogType::Log, "404") == 1; }));
  EXPECT_EQ(image->sprite.get(), nullptr);
  EXPECT_EQ(mgr->SpriteOf(AvatarManager::HashOf(url)), nullptr);
  EXPECT_FALSE(fs::exists(mgr->FileOf(AvatarManager::HashOf(url))));
}

}  // namespace
}  // namespace widgets
