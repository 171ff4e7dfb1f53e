#include "ui/render_texture_atlas.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "ui/atlas_manager.h"

namespace ui {
namespace {

// A loader that keeps every request so a test answers them when and how it likes.
struct PendingLoads {
  struct Pending {
    std::string path;
    RenderTextureAtlas::TextureCallback done;
  };
  std::vector<Pending> pending;
  RenderTextureAtlas::Loader loader() {
    return [this](const std::string& path, RenderTextureAtlas::TextureCallback cb) {
      pending.push_back({path, std::move(cb)});
    };
  }
  int CountOf(const std::string& path) const {
    int n = 0;
    for (const auto& p : pending) n += p.path == path;
    return n;
  }
};

std::unique_ptr<engine::Texture2D> Solid(engine::Color32 c, int size = 8) {
  auto t = std::make_unique<engine::Texture2D>(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t->SetPixel(x, y, c);
  return t;
}

// The pixel at (x, y) counted from the bottom row, as the atlas's rectangles are.
engine::Color32 At(const RenderTextureAtlas& atlas, int x, int y) {
  const engine::RenderTexture* rt = atlas.renderTexture();
  return rt->GetPixel(x, rt->height() - 1 - y);
}

class RenderTextureAtlasTest : public testing_support::EngineTest {
 protected:
  void SetUp() override { RenderTextureAtlas::ResetForTesting(); }
  void TearDown() override {
    engine::Shaders::SetPresentForTesting("RenderTexture/IconRender", true);
    RenderTextureAtlas::ResetForTesting();
  }
  PendingLoads loads;
};

TEST_F(RenderTextureAtlasTest, CellsAreLaidOutRowByRowUntilTheAtlasIsFull) {
  RenderTextureAtlas atlas(256, 256, 64, 64, 1, loads.loader());
  EXPECT_EQ(atlas.capacity(), 9);
  const int cells[] = {1, 66, 131};
  for (int i = 0; i < 9; ++i) {
    engine::Rect uv;
    engine::Material* material = nullptr;
    ASSERT_TRUE(atlas.GetIcon("icon" + std::to_string(i), "", &material, &uv)) << i;
    const auto* rec = atlas.Find("icon" + std::to_string(i));
    const int column = i % 3;
    const int row = i / 3;
    EXPECT_EQ(rec->mX, cells[column]) << i;
    EXPECT_EQ(rec->mY, cells[row]) << i;
    EXPECT_FLOAT_EQ(uv.x, static_cast<float>(cells[column]) / 256.0f);
    EXPECT_FLOAT_EQ(uv.y, static_cast<float>(cells[row]) / 256.0f);
    EXPECT_FLOAT_EQ(uv.width, 0.25f);
    EXPECT_EQ(rec->mRefCount, 1);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shaderName(), RenderTextureAtlas::default_material_shader_name);
    EXPECT_EQ(material->mainTexture.get(), atlas.renderTexture());
    EXPECT_EQ(atlas.IsFull(), i == 8);
  }
  engine::Rect uv{1, 1, 1, 1};
  EXPECT_FALSE(atlas.GetIcon("tenth", "", nullptr, &uv)) << "full and nothing released";
  EXPECT_EQ(uv, engine::Rect{});
  EXPECT_EQ(loads.pending.size(), 9u);
}

TEST_F(RenderTextureAtlasTest, EmptyPathGivesNothing) {
  RenderTextureAtlas atlas(256, 256, 64, 64, 1, loads.loader());
  engine::Rect uv{1, 1, 1, 1};
  engine::Material* material = engine::Graphic::defaultMaterial();
  EXPECT_FALSE(atlas.GetIcon("", "", &material, &uv));
  EXPECT_EQ(uv, engine::Rect{});
  EXPECT_EQ(material, nullptr);
  EXPECT_FALSE(atlas.ReleaseIcon(""));
  EXPECT_FALSE(atlas.ReleaseIcon("never"));
  EXPECT_TRUE(loads.pending.empty());
}

TEST_F(RenderTextureAtlasTest, ReferencesKeepAReleasedIconDrawnAndReusedWithoutALoad) {
  RenderTextureAtlas atlas(256, 256, 64, 64, 1, loads.loader());
  engine::Rect a, b, c;
  ASSERT_TRUE(atlas.GetIcon("hero", "", nullptr, &a));
  ASSERT_TRUE(atlas.GetIcon("hero", "", nullptr, &b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(atlas.Find("hero")->mRefCount, 2);
  auto red = Solid({255, 0, 0, 255});
  loads.pending[0].done(red.get(), true);
  EXPECT_EQ(At(atlas, 1, 1), (engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(At(atlas, 64, 64), (engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(At(atlas, 65, 65), engine::Color32{}) << "the padding stays clear";

  EXPECT_TRUE(atlas.ReleaseIcon("hero"));
  EXPECT_TRUE(atlas.IsInUse("hero"));
  EXPECT_TRUE(atlas.ReleaseIcon("hero"));
  EXPECT_TRUE(atlas.IsUnused("hero"));
  EXPECT_FALSE(atlas.ReleaseIcon("hero"));
  EXPECT_EQ(At(atlas, 10, 10), (engine::Color32{255, 0, 0, 255})) << "kept drawn";

  const int keyBefore = atlas.Find("hero")->mLoadKey;
  ASSERT_TRUE(atlas.GetIcon("hero", "", nullptr, &c));
  EXPECT_EQ(c, a);
  EXPECT_TRUE(atlas.IsInUse("hero"));
  EXPECT_EQ(atlas.Find("hero")->mRefCount, 1);
  EXPECT_NE(atlas.Find("hero")->mLoadKey, keyBefore);
  EXPECT_EQ(loads.pending.size(), 1u) << "shown again without a new load";
}

TEST_F(RenderTextureAtlasTest, AFullAtlasEvictsTheFirstReleasedIconAndIgnoresItsLateTexture) {
  RenderTextureAtlas atlas(131, 66, 64, 64, 1, loads.loader());  // 2 cells
  ASSERT_EQ(atlas.capacity(), 2);
  engine::Rect first, second, third;
  ASSERT_TRUE(atlas.GetIcon("a", "", nullptr, &first));
  ASSERT_TRUE(atlas.GetIcon("b", "", nullptr, &second));
  ASSERT_TRUE(atlas.ReleaseIcon("b"));
  ASSERT_TRUE(atlas.ReleaseIcon("a"));
  // "b" was released first, so its cell goes first.
  ASSERT_TRUE(atlas.GetIcon("c", "", nullptr, &third));
  EXPECT_EQ(third, second);
  EXPECT_FALSE(atlas.IsUnused("b"));
  EXPECT_TRUE(atlas.IsUnused("a"));
  EXPECT_EQ(loads.CountOf("c"), 1);

  auto blue = Solid({0, 0, 255, 255});
  auto green = Solid({0, 255, 0, 255});
  loads.pending[1].done(blue.get(), true);  // the evicted "b" answers late
  EXPECT_EQ(At(atlas, 70, 10), engine::Color32{});
  loads.pending[2].done(green.get(), true);
  EXPECT_EQ(At(atlas, 70, 10), (engine::Color32{0, 255, 0, 255}));
  // A second answer after the final picture draws nothing.
  loads.pending[2].done(blue.get(), true);
  EXPECT_EQ(At(atlas, 70, 10), (engine::Color32{0, 255, 0, 255}));
}

TEST_F(RenderTextureAtlasTest, APictureThatIsNotFinalCanBeReplaced) {
  RenderTextureAtlas atlas(66, 66, 64, 64, 1, loads.loader());
  ASSERT_TRUE(atlas.GetIcon("p", "", nullptr, nullptr));
  auto blue = Solid({0, 0, 255, 255});
  auto green = Solid({0, 255, 0, 255});
  loads.pending[0].done(blue.get(), false);
  EXPECT_EQ(At(atlas, 5, 5), (engine::Color32{0, 0, 255, 255}));
  loads.pending[0].done(green.get(), true);
  EXPECT_EQ(At(atlas, 5, 5), (engine::Color32{0, 255, 0, 255}));
  loads.pending[0].done(nullptr, true);  // a missing texture draws nothing
  EXPECT_EQ(At(atlas, 5, 5), (engine::Color32{0, 255, 0, 255}));
}

TEST_F(RenderTextureAtlasTest, ALostRenderTextureIsRedrawnAndReleasedCellsBecomeFree) {
  RenderTextureAtlas atlas(131, 66, 64, 64, 1, loads.loader());
  engine::Rect a, b;
  ASSERT_TRUE(atlas.GetIcon("kept", "", nullptr, &a));
  ASSERT_TRUE(atlas.GetIcon("gone", "", nullptr, &b));
  auto red = Solid({255, 0, 0, 255});
  loads.pending[0].done(red.get(), true);
  ASSERT_TRUE(atlas.ReleaseIcon("gone"));

  atlas.CheckRenderTexture();  // still on the device: nothing
  EXPECT_EQ(loads.pending.size(), 2u);

  atlas.renderTexture()->Release();
  atlas.OnUpdate();
  EXPECT_TRUE(atlas.renderTexture()->IsCreated());
  EXPECT_EQ(At(atlas, 5, 5), engine::Color32{}) << "contents gone";
  ASSERT_EQ(loads.pending.size(), 3u);
  EXPECT_EQ(loads.pending[2].path, "kept");
  EXPECT_FALSE(atlas.Find("kept")->isImageSet);
  loads.pending[2].done(red.get(), true);
  EXPECT_EQ(At(atlas, 5, 5), (engine::Color32{255, 0, 0, 255})) << "drawn anew";
  EXPECT_FALSE(atlas.IsUnused("gone"));

  // The freed cell is used before any eviction, and the atlas is still full by its count.
  engine::Rect c;
  ASSERT_TRUE(atlas.GetIcon("new", "", nullptr, &c));
  EXPECT_EQ(c, b);
  EXPECT_TRUE(atlas.IsFull());
}

TEST_F(RenderTextureAtlasTest, MaterialKeysAndAMissingBlitShader) {
  RenderTextureAtlas atlas(66, 66, 64, 64, 1, loads.loader());
  const engine::Shader* lerp = engine::Shaders::Find("Custom/UI/UIColorLerp");
  EXPECT_TRUE(atlas.AddMaterialKey("grey", lerp));
  EXPECT_FALSE(atlas.AddMaterialKey("grey", lerp));
  EXPECT_FALSE(atlas.AddMaterialKey("", lerp));
  engine::Material* keyed = nullptr;
  engine::Material* plain = nullptr;
  ASSERT_TRUE(atlas.GetIcon("x", "grey", &keyed, nullptr));
  ASSERT_TRUE(atlas.GetIcon("x", "unknown", &plain, nullptr));
  EXPECT_NE(keyed, plain);
  EXPECT_EQ(keyed->mainTexture.get(), atlas.renderTexture());

  engine::Shaders::SetPresentForTesting("RenderTexture/IconRender", false);
  PendingLoads other;
  RenderTextureAtlas blank(66, 66, 64, 64, 1, other.loader());
  ASSERT_TRUE(blank.GetIcon("y", "", nullptr, nullptr));
  auto red = Solid({255, 0, 0, 255});
  other.pending[0].done(red.get(), true);
  EXPECT_EQ(At(blank, 5, 5), engine::Color32{}) << "nothing is drawn without the blit shader";
}

TEST_F(RenderTextureAtlasTest, ADisposedAtlasIgnoresLateAnswers) {
  auto atlas = std::make_unique<RenderTextureAtlas>(66, 66, 64, 64, 1, loads.loader());
  ASSERT_TRUE(atlas->GetIcon("x", "", nullptr, nullptr));
  atlas.reset();
  auto red = Solid({255, 0, 0, 255});
  loads.pending[0].done(red.get(), true);  // must not touch the gone atlas
}

// The manager: groups, levels from the configuration, new atlases only when all are full.
class AtlasManagerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    AtlasManager::ResetForTesting();
    RenderTextureAtlas::ResetForTesting();
    auto config = std::make_shared<AtlasManager::AtlasGroupConfig>();
    auto group = std::make_shared<AtlasManager::AtlasGroup>();
    group->key = "common";
    group->level.push_back(
        std::make_shared<AtlasManager::AtlasLevel>(AtlasManager::AtlasLevel{1, 512, 512, 32, 32}));
    group->level.push_back(
        std::make_shared<AtlasManager::AtlasLevel>(AtlasManager::AtlasLevel{0, 131, 66, 64, 64}));
    config->atlas_groups.push_back(group);
    AtlasManager::Instance()->SetConfig(config);
  }
  void TearDown() override { AtlasManager::ResetForTesting(); }
};

TEST_F(AtlasManagerTest, GroupsGetAtlasesOfTheirLevelAndANewOneWhenAllAreFull) {
  AtlasManager* mgr = AtlasManager::Instance();
  EXPECT_EQ(mgr->LoadRenderTextureAtlas("", false), nullptr);
  EXPECT_EQ(mgr->GetAtlas("nogroup", false), nullptr);
  RenderTextureAtlas* first = mgr->GetAtlas("common", false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->renderTexture()->width(), 131) << "level 0 is used";
  EXPECT_EQ(mgr->GetAtlas("common", false), first);
  first->GetIcon("a", "", nullptr, nullptr);
  first->GetIcon("b", "", nullptr, nullptr);
  RenderTextureAtlas* second = mgr->GetAtlas("common", false);
  EXPECT_NE(second, first) << "full by count: a second atlas";
  EXPECT_EQ(mgr->AtlasesOf("common")->size(), 2u);
  first->ReleaseIcon("b");
  EXPECT_EQ(mgr->GetAtlas("common", false), first) << "no longer full by count";

  // The checker redraws the atlases each frame.
  first->renderTexture()->Release();
  Step();
  EXPECT_TRUE(first->renderTexture()->IsCreated());
  mgr->ReleaseAllAtlas();
  EXPECT_EQ(mgr->AtlasesOf("common"), nullptr);
  EXPECT_TRUE(mgr->checker()->atlases().empty());
}

// A render texture lost at any later frame is redrawn at the next one, however many quiet frames
// came before, whichever atlases lose theirs, and as often as it happens.
TEST_F(AtlasManagerTest, ALostRenderTextureIsRedrawnAtTheNextFrameAfterQuietFrames) {
  AtlasManager* mgr = AtlasManager::Instance();
  RenderTextureAtlas* first = mgr->GetAtlas("common", false);
  ASSERT_NE(first, nullptr);
  first->GetIcon("a", "", nullptr, nullptr);
  first->GetIcon("b", "", nullptr, nullptr);
  RenderTextureAtlas* second = mgr->GetAtlas("common", false);
  ASSERT_NE(second, first);
  struct Case {
    const char* name;
    int quietFrames;
    std::vector<RenderTextureAtlas*> lost;
  };
  const Case cases[] = {
      {"the first, at once", 0, {first}},
      {"the second, after quiet frames", 10, {second}},
      {"both", 3, {first, second}},
      {"the first again", 1, {first}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepFrames(c.quietFrames);
    for (RenderTextureAtlas* atlas : c.lost) atlas->renderTexture()->Release();
    Step();
    EXPECT_TRUE(first->renderTexture()->IsCreated());
    EXPECT_TRUE(second->renderTexture()->IsCreated());
  }
  // An atlas made after quiet frames is checked too.
  StepFrames(5);
  second->GetIcon("c", "", nullptr, nullptr);
  second->GetIcon("d", "", nullptr, nullptr);
  RenderTextureAtlas* third = mgr->GetAtlas("common", false);
  ASSERT_NE(third, nullptr);
  ASSERT_NE(third, second);
  third->renderTexture()->Release();
  Step();
  EXPECT_TRUE(third->renderTexture()->IsCreated());
}

// A redraw whose loader answers into code that disposes of another atlas: the atlas gone is passed
// over in the same frame's checks, and the one redrawing is whole.
TEST_F(AtlasManagerTest, AnAtlasGoneDuringAnotherAtlassCheckIsPassedOver) {
  ASSERT_NE(AtlasManager::Instance()->checker(), nullptr);
  std::unique_ptr<RenderTextureAtlas> second;
  bool armed = false;
  int loads = 0;
  RenderTextureAtlas first(131, 66, 64, 64, 1,
                           [&](const std::string&, const RenderTextureAtlas::TextureCallback&) {
                             ++loads;
                             if (armed) second.reset();
                           });
  second = std::make_unique<RenderTextureAtlas>(131, 66, 64, 64, 1, nullptr);
  ASSERT_TRUE(first.GetIcon("a", "", nullptr, nullptr));
  armed = true;
  loads = 0;
  first.renderTexture()->Release();
  second->renderTexture()->Release();
  Step();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(first.renderTexture()->IsCreated());
  EXPECT_EQ(AtlasManager::Instance()->checker()->atlases(),
            (std::vector<RenderTextureAtlas*>{&first}));
}

}  // namespace
}  // namespace ui
