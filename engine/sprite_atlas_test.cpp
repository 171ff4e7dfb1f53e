#include "engine/sprite_atlas.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/asset_bundle.h"
#include "engine/asset_type.h"
#include "engine/package_format.h"
#include "engine/texture.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

using package::ObjectType;

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A 4 × 2 PNG: left half red, right half blue.
std::vector<std::uint8_t> AtlasPng() {
  Texture2D t(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      t.SetPixel(x, y, x < 2 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255});
  return t.EncodeToPNG();
}

constexpr std::string_view kCommon = R"({"tag":"common","texture":"src/common.png","sprites":[
    {"name":"ok","x":0,"y":0,"width":2,"height":2},
    {"name":"cancel","x":2,"y":0,"width":2,"height":2,"pivotX":0,"pivotY":1}]})";

class SpriteAtlasTest : public testing_support::EngineTest {
 protected:
  SpriteAtlasTest() { SpriteAtlasManager::ResetForTesting(); }
  ~SpriteAtlasTest() override { AssetBundle::UnloadAllAssetBundles(true); }
};

TEST_F(SpriteAtlasTest, APackagedAtlasHoldsItsNamedSpritesOverItsTexture) {
  package::PackageWriter w("ui/atlas.bundle");
  package::AddSpriteAtlasObjects(w, "assets/arts/ui/atlas/common.spriteatlas", AtlasPng(),
                                 Bytes(kCommon));
  package::AddSpriteAtlasObjects(w, "assets/arts/ui/atlas/untagged.spriteatlas", AtlasPng(),
                                 Bytes(R"({"sprites":[{"name":"all"}]})"));
  AssetBundle* b = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_NE(b, nullptr);

  auto* atlas = dynamic_cast<SpriteAtlas*>(
      b->LoadAsset("assets/arts/ui/atlas/common", &AssetTypeOf<SpriteAtlas>()));
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(AssetTypeOfObject(atlas), &AssetTypeOf<SpriteAtlas>());
  EXPECT_EQ(atlas->tag(), "common");
  ASSERT_EQ(atlas->spriteCount(), 2);
  Sprite* ok = atlas->GetSprite("ok");
  Sprite* cancel = atlas->GetSprite("cancel");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(atlas->GetSprite("help"), nullptr);
  EXPECT_EQ(ok->texture(), cancel->texture());
  ASSERT_NE(ok->texture(), nullptr);
  EXPECT_EQ(ok->texture()->GetPixel(0, 0), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(cancel->rect(), (Rect{2, 0, 2, 2}));
  EXPECT_FLOAT_EQ(ok->pivotX(), 0.5f);
  EXPECT_FLOAT_EQ(cancel->pivotY(), 1);
  // The texture is named after its atlas, the atlas's name being its fifth '-' part.
  EXPECT_EQ(ok->texture()->name(), "atlas-0-4x2-RGBA32-common");
  EXPECT_EQ(ok->texture()->name(), SpriteAtlas::TextureName("common", 4, 2));
  // The entry's texture is there too; a sprite is not.
  EXPECT_NE(b->LoadAsset("assets/arts/ui/atlas/common", &AssetTypeOf<Texture2D>()), nullptr);
  EXPECT_EQ(b->LoadAsset("assets/arts/ui/atlas/common", &AssetTypeOf<Sprite>()), nullptr);

  // Without a tag the atlas is tagged by its file; a sprite without a rectangle covers it all.
  auto* untagged = dynamic_cast<SpriteAtlas*>(
      b->LoadAsset("assets/arts/ui/atlas/untagged", &AssetTypeOf<SpriteAtlas>()));
  ASSERT_NE(untagged, nullptr);
  EXPECT_EQ(untagged->tag(), "untagged");
  EXPECT_EQ(untagged->GetSprite("all")->rect(), (Rect{0, 0, 4, 2}));
}

TEST_F(SpriteAtlasTest, BrokenAtlasesLoadAsNullWithAnErrorLine) {
  struct Case {
    const char* entry;
    bool texture;
    std::string_view description;
    const char* why;
  };
  const Case cases[] = {
      {"notexture.spriteatlas", false, kCommon, "no texture in its entry"},
      {"notjson.spriteatlas", true, "{sprites", "not a JSON object"},
      {"nolist.spriteatlas", true, R"({"sprites":{"ok":1}})", "no \"sprites\" list"},
      {"noname.spriteatlas", true, R"({"sprites":[{"x":1}]})", "a sprite without a name"},
  };
  package::PackageWriter w("bad.bundle");
  for (const Case& c : cases) {
    if (c.texture) w.AddObject(c.entry, ObjectType::Texture2D, AtlasPng());
    w.AddObject(c.entry, ObjectType::SpriteAtlas, Bytes(c.description));
  }
  AssetBundle* b = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_NE(b, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    log().Clear();
    EXPECT_EQ(b->LoadAsset(c.entry, &AssetTypeOf<SpriteAtlas>()), nullptr);
    EXPECT_EQ(log().Count(LogType::Error, "is broken: " + std::string(c.why)), 1);
  }
}

// A sprite naming an unbound tag raises the event; what its handler binds answers every later
// look-up without another request; a null answer leaves the tag unbound.
TEST_F(SpriteAtlasTest, AnUnboundTagIsRequestedAndTheCallbackBindsIt) {
  Texture2D texture(4, 2);
  SpriteAtlas atlas("common", "common");
  atlas.AddSprite(Sprite::Create(&texture, {0, 0, 2, 2}, 0.5f, 0.5f, "ok"));
  std::vector<std::string> requests;
  const int id =
      SpriteAtlasManager::atlasRequested().Add([&](const std::string& tag, const AtlasBind& bind) {
        requests.push_back(tag);
        bind(tag == "common" ? &atlas : nullptr);
      });

  EXPECT_EQ(SpriteAtlasManager::GetBoundAtlas("common"), nullptr);
  EXPECT_EQ(SpriteAtlasManager::GetSprite("common", "ok"), atlas.GetSprite("ok"));
  EXPECT_EQ(SpriteAtlasManager::GetSprite("common", "cancel"), nullptr);
  EXPECT_EQ(SpriteAtlasManager::GetBoundAtlas("common"), &atlas);
  EXPECT_EQ(requests, std::vector<std::string>{"common"});

  EXPECT_EQ(SpriteAtlasManager::GetSprite("icons", "star"), nullptr);
  EXPECT_EQ(SpriteAtlasManager::GetSprite("icons", "star"), nullptr);
  EXPECT_EQ(requests, (std::vector<std::string>{"common", "icons", "icons"}));

  // Without a handler nothing binds.
  SpriteAtlasManager::atlasRequested().Remove(id);
  EXPECT_EQ(SpriteAtlasManager::GetSprite("icons", "star"), nullptr);
  EXPECT_EQ(requests.size(), 3u);
}

TEST_F(SpriteAtlasTest, ADestroyedAtlasReadsAsUnbound) {
  Texture2D texture(2, 2);
  auto atlas = std::make_unique<SpriteAtlas>("fx", "fx");
  atlas->AddSprite(Sprite::Create(&texture, {0, 0, 2, 2}, 0.5f, 0.5f, "spark"));
  SpriteAtlas* raw = atlas.get();
  int requests = 0;
  const int id =
      SpriteAtlasManager::atlasRequested().Add([&](const std::string&, const AtlasBind& bind) {
        ++requests;
        bind(raw);
      });
  ASSERT_NE(SpriteAtlasManager::GetSprite("fx", "spark"), nullptr);
  atlas.reset();
  raw = nullptr;
  EXPECT_EQ(SpriteAtlasManager::GetBoundAtlas("fx"), nullptr);
  EXPECT_EQ(SpriteAtlasManager::GetSprite("fx", "spark"), nullptr);
  EXPECT_EQ(requests, 2);
  SpriteAtlasManager::atlasRequested().Remove(id);
}

}  // namespace
}  // namespace engine
