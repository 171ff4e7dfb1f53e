#include "widgets/text/spine_atlas_font.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "app/engine_bindings.h"
#include "app/engine_component_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "widgets/text/spine_atlas_font_bindings.h"

namespace widgets {
namespace {

// An atlas whose regions "one", "two" and "zero" are 20 × 10 pixels, and a font on a 300 wide
// rectangle that maps the characters 1, 2 and 0 to them.
class SpineAtlasFontTest : public testing_support::EngineTest {
 protected:
  SpineAtlasFontTest() {
    for (const char* name : {"one", "two", "zero"})
      atlas.regions.push_back({name, 20, 10, 0.1f, 0.2f, 0.3f, 0.4f, 0});
    engine::GameObject* go = engine::GameObject::Create("font");
    go->AddComponent<engine::RectTransform>()->sizeDelta = {300, 50};
    font = go->AddComponent<SpineAtlasFont>();
    font->atlasAsset = &atlas;
    font->regionMap = {{u'1', "one"}, {u'2', "two"}, {u'0', "zero"}};
    font->space = {4, 0};
  }
  // The centre x of each picture and the span of the line.
  std::vector<float> Centres(float* left = nullptr, float* right = nullptr) {
    engine::VertexHelper vh;
    font->OnPopulateMesh(vh);
    std::vector<float> centres;
    const auto& v = vh.vertices();
    for (std::size_t i = 0; i + 5 < v.size(); i += 6)
      centres.push_back((v[i].position.x + v[i + 1].position.x) / 2);
    if (left && !v.empty()) *left = v.front().position.x;
    if (right && !v.empty()) *right = v[v.size() - 5].position.x;
    return centres;
  }

  engine::SpineAtlasAsset atlas;
  SpineAtlasFont* font = nullptr;
};

TEST_F(SpineAtlasFontTest, PicturesStandSideBySideByTheAlignmentsColumn) {
  struct Case {
    int alignment;
    std::vector<float> centres;
    float left, right;
  };
  const std::vector<Case> cases = {
      {0, {20, 64, 108}, 0, 128}, {3, {20, 64, 108}, 0, 128},     {4, {-44, 0, 44}, -64, 64},
      {7, {-44, 0, 44}, -64, 64}, {2, {-108, -64, -20}, -128, 0}, {8, {-108, -64, -20}, -128, 0},
  };
  font->str = "120";
  for (const Case& c : cases) {
    font->alignment = c.alignment;
    float left = 0, right = 0;
    EXPECT_EQ(Centres(&left, &right), c.centres) << c.alignment;
    EXPECT_FLOAT_EQ(left, c.left);
    EXPECT_FLOAT_EQ(right, c.right);
  }
  // An empty text draws nothing; an unmapped character is skipped.
  font->str = "";
  EXPECT_TRUE(Centres().empty());
  font->str = "1x2";
  font->alignment = 0;
  EXPECT_EQ(Centres(), (std::vector<float>{20, 64}));
}

TEST_F(SpineAtlasFontTest, BestFitCapsTheScaleAndShrinksToTheRectangle) {
  font->str = "120";
  font->bestFit = true;
  font->fontScale = 1.5f;
  font->bestFitMax = 1;
  EXPECT_EQ(Centres(), (std::vector<float>{20, 64, 108}));  // 128 fits in 300
  EXPECT_FLOAT_EQ(font->fontScale, 1);                      // and the field keeps the cap
  font->GetComponent<engine::RectTransform>()->sizeDelta.x = 100;
  const float r = 100.0f / 128;
  const std::vector<float> centres = Centres();
  ASSERT_EQ(centres.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(centres[i], (std::vector<float>{20, 64, 108})[i] * r);
}

TEST_F(SpineAtlasFontTest, RegionsAreDrawnAsTwoTrianglesWithTheirRotation) {
  struct Case {
    int degrees;
    // uv of vertices 0, 1, 2, 5 as (u, v) pairs.
    std::vector<float> uv;
  };
  // uA 0.1, vA 0.2, uB 0.3, vB 0.4.
  const std::vector<Case> cases = {
      {0, {0.1f, 0.4f, 0.3f, 0.4f, 0.3f, 0.2f, 0.1f, 0.2f}},
      {90, {0.3f, 0.4f, 0.3f, 0.2f, 0.1f, 0.2f, 0.1f, 0.4f}},
      {180, {0.3f, 0.2f, 0.1f, 0.2f, 0.1f, 0.4f, 0.3f, 0.4f}},
      {270, {0.1f, 0.2f, 0.1f, 0.4f, 0.3f, 0.4f, 0.3f, 0.2f}},
      {45, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  font->color = {10, 20, 30, 40};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    engine::AtlasRegion region{"r", 20, 10, 0.1f, 0.2f, 0.3f, 0.4f, c.degrees};
    engine::VertexHelper vh;
    vh.AddVert({});  // vertices already in the builder: triangles start after them
    font->DrawRegion(vh, region, 5, 6, 0.5f);
    ASSERT_EQ(vh.currentVertCount(), 7);
    EXPECT_EQ(vh.indices(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    const auto& v = vh.vertices();
    EXPECT_EQ(v[1].position, (engine::Vector3{-5, 1, 0}));  // (x − W, y − H), W 10, H 5
    EXPECT_EQ(v[3].position, (engine::Vector3{15, 11, 0}));
    EXPECT_EQ(v[6].position, (engine::Vector3{-5, 11, 0}));
    const int at[] = {1, 2, 3, 6};
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(v[at[k]].uv0.x, c.uv[2 * k]) << k;
      EXPECT_FLOAT_EQ(v[at[k]].uv0.y, c.uv[2 * k + 1]) << k;
    }
    EXPECT_EQ(v[4].uv0, v[1].uv0);
    EXPECT_EQ(v[5].uv0, v[3].uv0);
    EXPECT_EQ(v[2].color, (engine::Color32{10, 20, 30, 40}));
  }
}

class SpineAtlasFontBindingsTest : public SpineAtlasFontTest {
 protected:
  SpineAtlasFontBindingsTest() {
    {
      bridge::Binder b(m_state);
      b.BeginModule("");
      app::RegisterEngineObject(b);
      app::RegisterEngineComponent(b);
      app::RegisterEngineBehaviour(b);
      app::RegisterEngineVector2(b);
      app::RegisterEngineUIGraphic(b);
      app::RegisterEngineTexture(b);
      RegisterSpineAtlasFont(b);
      b.EndModule();
    }
    m_state.Start();
    bridge::Stack<SpineAtlasFont*>::Push(m_state.L(), font);
    lua_setglobal(m_state.L(), "font");
  }
  bridge::LuaState m_state;
};

TEST_F(SpineAtlasFontBindingsTest, ScriptsSetTheTextAndSettings) {
  using testing_support::LuaEval;
  lua_State* L = m_state.L();
  EXPECT_TRUE(testing_support::LuaRun(L, R"(
    font.fontScale = 2; font.alignment = 4; font.bestFit = true; font.bestFitMax = 3
    font.space = Vector2.New(6, 0)
    font.regionMap = {{"1", "two"}, {"9", "zero"}}
    font:Refresh()
  )"));
  EXPECT_FLOAT_EQ(font->fontScale, 2);
  EXPECT_EQ(font->alignment, 4);
  EXPECT_TRUE(font->bestFit);
  EXPECT_FLOAT_EQ(font->space.x, 6);
  ASSERT_EQ(font->regionMap.size(), 2u);
  EXPECT_EQ(font->regionMap[1].c, u'9');
  EXPECT_EQ(LuaEval(L, "font.regionMap[2][2]"), "zero");
  EXPECT_EQ(LuaEval(L, "font.atlasAsset == nil"), "false");
  EXPECT_EQ(LuaEval(L, "font.mainTexture"), "nil");
  // Writing str rebuilds nothing; writing content rebuilds the mesh.
  auto renderer = [&] { return font->GetComponent<engine::CanvasRenderer>(); };
  EXPECT_TRUE(testing_support::LuaRun(L, "font.str = '19'"));
  EXPECT_EQ(renderer(), nullptr);
  EXPECT_EQ(LuaEval(L, "font.content"), "19");
  EXPECT_TRUE(testing_support::LuaRun(L, "font.content = '91'"));
  ASSERT_NE(renderer(), nullptr);
  EXPECT_EQ(renderer()->uiVertices().size(), 12u);
  // Wrong argument types are Lua errors.
  EXPECT_NE(testing_support::LuaError(m_state, "font.fontScale = 'big'"), "<no error>");
  EXPECT_NE(testing_support::LuaError(m_state, "font.content = {}"), "<no error>");
  EXPECT_FLOAT_EQ(font->fontScale, 2);
}

}  // namespace
}  // namespace widgets
