#include "ui/ui_res_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/sprite_atlas.h"
#include "engine/texture.h"
#include "ui/panel_fixture_test.h"

namespace ui {
namespace {

// The loader over a package with the sprite atlas "common" (sprite "ok").
class AtlasRequestTest : public testing_ui::UITest {
 protected:
  AtlasRequestTest() {
    engine::SpriteAtlasManager::ResetForTesting();
    auto atlas = std::make_unique<engine::SpriteAtlas>("common", "common");
    atlas->AddSprite(engine::Sprite::Create(&m_texture, {0, 0, 2, 2}, 0.5f, 0.5f, "ok"));
    m_common = m_loader->AddPlain("Assets/Arts/ui/atlas/common", "ui/atlas", std::move(atlas));
  }
  ~AtlasRequestTest() override { engine::SpriteAtlasManager::ResetForTesting(); }

  engine::Texture2D m_texture{4, 2};
  engine::SpriteAtlas* m_common = nullptr;
};

// A request loads the atlas of the tag at once, held for the loader's object, and always calls
// back.
TEST_F(AtlasRequestTest, ARequestLoadsTheAtlasOfTheTagAndAlwaysCallsBack) {
  UIResMgr* res = UIResMgr::Instance();
  ASSERT_NE(res, nullptr);
  struct Case {
    const char* tag;
    bool found;
  };
  for (const Case& c : {Case{"common", true}, Case{"icons", false}}) {
    SCOPED_TRACE(c.tag);
    log().Clear();
    int calls = 0;
    engine::SpriteAtlas* got = nullptr;
    res->OnAtlasRequested(c.tag, [&](engine::SpriteAtlas* atlas) {
      ++calls;
      got = atlas;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, c.found ? m_common : nullptr);
    EXPECT_EQ(
        log().Count(engine::LogType::Warning, "load SpriteAtlas failed." + std::string(c.tag)),
        c.found ? 0 : 1);
  }
  assets::AssetRefPtr ref = assets::AssetManager::Instance()->GetAssetRef(m_common);
  ASSERT_NE(ref, nullptr);
  EXPECT_TRUE(ref->HasRef()) << "held for the loader's object";
}

// The engine's requests reach the loader once it woke (no other object is needed), and what it
// loads is bound; gone with its object, it hears none.
TEST_F(AtlasRequestTest, TheEnginesRequestsReachTheLoaderOnceItWoke) {
  UIResMgr::ResetForTesting();
  EXPECT_EQ(engine::SpriteAtlasManager::GetSprite("common", "ok"), nullptr);
  UIResMgr* res = UIResMgr::Instance();
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(engine::SpriteAtlasManager::GetSprite("common", "ok"), m_common->GetSprite("ok"));
  EXPECT_EQ(engine::SpriteAtlasManager::GetBoundAtlas("common"), m_common);
  EXPECT_EQ(engine::SpriteAtlasManager::GetSprite("icons", "star"), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load SpriteAtlas failed.icons"), 1);

  engine::Object::DestroyImmediate(res->gameObject());
  log().Clear();
  EXPECT_EQ(engine::SpriteAtlasManager::GetSprite("icons", "star"), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "load SpriteAtlas failed.icons"), 0);
}

}  // namespace
}  // namespace ui
