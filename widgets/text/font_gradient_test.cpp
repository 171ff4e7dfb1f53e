#include "widgets/text/font_gradient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "ui/panel_manager.h"
#include "ui/widget_fixture_test.h"
#include "widgets/ui_widget_components.h"

namespace widgets {
namespace {

using engine::Color32;

engine::Gradient RedToBlue() {
  engine::Gradient g;
  g.SetKeys({{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, {{1, 0}, {1, 1}});
  return g;
}

class FontGradientTest : public testing_support::EngineTest {
 protected:
  FontGradientTest() {
    go = engine::GameObject::Create("text");
    go->AddComponent<engine::Text>();
    effect = go->AddComponent<FontGradient>();
    effect->_effectGradient = RedToBlue();
  }
  // Two quads side by side: x 0..50 and 50..100, y 0..20, all of one colour.
  engine::VertexHelper Mesh(Color32 color) {
    engine::VertexHelper vh;
    for (float x0 : {0.0f, 50.0f}) {
      std::array<engine::UIVertex, 4> q{};
      const float xs[4] = {x0, x0 + 50, x0 + 50, x0}, ys[4] = {20, 20, 0, 0};
      for (int k = 0; k < 4; ++k) {
        q[k].position = {xs[k], ys[k], 0};
        q[k].color = color;
      }
      vh.AddUIVertexQuad(q);
    }
    return vh;
  }
  std::vector<Color32> Colours(engine::VertexHelper& vh) {
    effect->ModifyMesh(vh);
    std::vector<Color32> out;
    for (const engine::UIVertex& v : vh.vertices()) out.push_back(v.color);
    return out;
  }
  engine::GameObject* go = nullptr;
  FontGradient* effect = nullptr;
};

TEST_F(FontGradientTest, EightBitChannelsRoundHalvesToEven) {
  struct Case {
    float value;
    int expected;
  };
  for (const Case& c : std::vector<Case>{{0.5f / 255, 0},  // 0.5 -> 0
                                         {1.5f / 255, 2},
                                         {0.5f, 128},  // 127.5 -> 128
                                         {-0.25f, 0},
                                         {1.75f, 255},
                                         {1, 255}})
    EXPECT_EQ(engine::Color::Channel8(c.value), c.expected) << c.value;
}

TEST_F(FontGradientTest, BlendsAndDirections) {
  const Color32 white{255, 255, 255, 255}, grey{128, 128, 128, 255};
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, purple{128, 0, 128, 255};
  struct Case {
    FontGradient::Type type;
    FontGradient::Blend blend;
    float offset;
    Color32 base;
    // Vertices of the first quad: upper left (x 0), upper right (x 50), lower right, lower left.
    std::vector<Color32> first;
    Color32 farRight;  // upper right of the second quad (x 100)
  };
  const std::vector<Case> cases = {
      {FontGradient::Type::Horizontal,
       FontGradient::Blend::Multiply,
       0,
       white,
       {red, purple, purple, red},
       blue},
      {FontGradient::Type::Horizontal,
       FontGradient::Blend::Override,
       0,
       grey,
       {red, purple, purple, red},
       blue},
      {FontGradient::Type::Horizontal,
       FontGradient::Blend::Add,
       0,
       grey,
       {{255, 128, 128, 255}, {255, 128, 255, 255}, {255, 128, 255, 255}, {255, 128, 128, 255}},
       {128, 128, 255, 255}},
      {FontGradient::Type::Horizontal,
       FontGradient::Blend::Multiply,
       0.5f,
       white,
       {red, red, red, red},
       purple},  // the left edge evaluates at -0.5: the first key
      {FontGradient::Type::Middle,
       FontGradient::Blend::Override,
       0,
       white,
       {blue, red, red, blue},
       blue},  // equal distances from the centre, equal colours
      {FontGradient::Type::Vertical,
       FontGradient::Blend::Override,
       0,
       white,
       {blue, blue, red, red},
       blue},  // bottom 0, top 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type) * 10 + static_cast<int>(c.blend));
    effect->_gradientType = c.type;
    effect->_blendMode = c.blend;
    effect->_offset = c.offset;
    engine::VertexHelper vh = Mesh(c.base);
    const std::vector<Color32> colours = Colours(vh);
    EXPECT_EQ(std::vector<Color32>(colours.begin(), colours.begin() + 4), c.first);
    EXPECT_EQ(colours[5], c.farRight);
  }
  // Without a gradient, or disabled, nothing changes.
  effect->_effectGradient.reset();
  engine::VertexHelper vh = Mesh(grey);
  EXPECT_EQ(Colours(vh)[0], grey);
}

TEST_F(FontGradientTest, GradientsPickedByNumberFromTheList) {
  GradientList list;
  engine::Gradient gold;
  gold.SetKeys({{{1, 0.8f, 0, 1}, 0}}, {{1, 0}});
  gold.mode = engine::GradientMode::Fixed;
  list.infoList = {{"Gold", gold}, {"Ice", RedToBlue()}};
  EXPECT_EQ(list.GetAllDesc(), (std::vector<std::string>{"<-1> None", "<0> Gold", "<1> Ice"}));
  EXPECT_EQ(list.GetAllIndex(), (std::vector<int>{-1, 0, 1}));
  effect->gradientList = &list;
  effect->SetGetGradietIndex(0);
  EXPECT_EQ(effect->_effectGradient->mode, engine::GradientMode::Fixed);
  EXPECT_EQ(effect->_effectGradient->colorKeys.size(), 1u);
  list.infoList[0].grandient.colorKeys.clear();  // a copy: later changes do not reach it
  EXPECT_EQ(effect->_effectGradient->colorKeys.size(), 1u);
  for (int index : {-1, 2}) {
    effect->SetGetGradietIndex(index);
    EXPECT_EQ(effect->gradientIndex, index);
    EXPECT_EQ(effect->_effectGradient->mode, engine::GradientMode::Fixed);  // kept
  }
}

class FontGradientHelperTest : public ui::testing_ui::WidgetTest {
 protected:
  FontGradientHelperTest()
      : WidgetTest([](WidgetTest& t, engine::GameObject* root) {
          engine::GameObject* g = t.Child(root, "grad");
          g->AddComponent<engine::Text>();
          g->AddComponent<FontGradient>();
          RegisterUIWidgetComponents();
        }) {}
};

TEST_F(FontGradientHelperTest, ReadsAndWritesTheEffectOfAWidget) {
  const int id = ui::PanelManager::GetPanelComponent(pid, "FontGradient", "grad");
  ASSERT_GE(id, 0);
  auto* effect = ui::PanelManager::GetComponent<FontGradient>(pid, id);
  ASSERT_NE(effect, nullptr);
  FontGradientHelper::SetGradientType(pid, id, 2);
  FontGradientHelper::SetBlendMode(pid, id, 1);
  FontGradientHelper::SetOffset(pid, id, 0.25f);
  EXPECT_EQ(FontGradientHelper::GetGradientType(pid, id), 2);
  EXPECT_EQ(FontGradientHelper::GetBlendMode(pid, id), 1);
  EXPECT_FLOAT_EQ(FontGradientHelper::GetOffset(pid, id), 0.25f);
  GradientList list;
  list.infoList = {{"Ice", RedToBlue()}};
  effect->gradientList = &list;
  FontGradientHelper::SetGradientIndex(pid, id, 0);
  EXPECT_TRUE(effect->_effectGradient.has_value());
  // A component id without the effect.
  const int other = ui::PanelManager::GetPanelComponent(pid, "Text", "txt");
  EXPECT_EQ(FontGradientHelper::GetGradientType(pid, other), -1);
  EXPECT_EQ(FontGradientHelper::GetBlendMode(pid, other), -1);
  EXPECT_EQ(FontGradientHelper::GetOffset(pid, other), 0);
  FontGradientHelper::SetOffset(pid, other, 3);  // nothing to change
}

}  // namespace
}  // namespace widgets
