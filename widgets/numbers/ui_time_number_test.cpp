// The gradient number blends its gradient's top and bottom colours over each change's duration,
// with the tweening library's default ease, and repaints its text's mesh on every update.
#include "widgets/numbers/ui_time_number.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/tween.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "widgets/effects/material_effects.h"

namespace widgets {
namespace {

class UITimeNumberTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::GameObject* go = engine::GameObject::Create("number");
    go->AddComponent<engine::RectTransform>()->sizeDelta = {200, 40};
    text = go->AddComponent<engine::Text>();
    text->text = "12";
    text->fontSize = 20;
    gradient = go->AddComponent<TimeGradient>();
    number = engine::GameObject::Create("timer")->AddComponent<UITimeNumber>();
    number->mTimeGradient = gradient;
    number->m_Duration_Change1 = 0.5F;
    number->m_Color_Change1_Top_From = {1, 0, 0, 1};
    number->m_Color_Change1_Top_To = {0, 1, 0, 1};
    number->m_Color_Change1_Bottom_From = {0, 0, 1, 1};
    number->m_Color_Change1_Bottom_To = {1, 1, 1, 0.5F};
    number->m_Duration_Change2 = 1.0F;
    number->m_Color_Change2_Top_From = {0, 0, 0, 1};
    number->m_Color_Change2_Top_To = {0.2F, 0.4F, 0.6F, 1};
    number->m_Color_Change2_Bottom_From = {1, 1, 1, 1};
    number->m_Color_Change2_Bottom_To = {0, 0, 0, 0};
  }

  engine::Text* text = nullptr;
  TimeGradient* gradient = nullptr;
  UITimeNumber* number = nullptr;
};

TEST_F(UITimeNumberTest, DefaultsAreHalfSecondChangesOfOpaqueWhite) {
  auto* fresh = engine::GameObject::Create("fresh")->AddComponent<UITimeNumber>();
  EXPECT_EQ(fresh->m_Duration_Change1, 0.5F);
  EXPECT_EQ(fresh->m_Duration_Change2, 0.5F);
  EXPECT_EQ(fresh->m_ChangeValue, 1);
  const engine::Color white{1, 1, 1, 1};
  for (const engine::Color* c :
       {&fresh->m_Color_Change1_Top_From, &fresh->m_Color_Change1_Top_To,
        &fresh->m_Color_Change1_Bottom_From, &fresh->m_Color_Change1_Bottom_To,
        &fresh->m_Color_Change2_Top_From, &fresh->m_Color_Change2_Top_To,
        &fresh->m_Color_Change2_Bottom_From, &fresh->m_Color_Change2_Bottom_To})
    EXPECT_EQ(*c, white);
  fresh->DoChangeColor1();  // no gradient: nothing to paint
  StepFrames(40);
}

TEST_F(UITimeNumberTest, EachChangeBlendsItsOwnColoursOverItsDuration) {
  struct Case {
    int change;
    float duration;
    engine::Color32 topStart, bottomStart, topEnd, bottomEnd;
  };
  const Case cases[] = {
      {1, 0.5F, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 255, 128}},
      {2, 1.0F, {0, 0, 0, 255}, {255, 255, 255, 255}, {51, 102, 153, 255}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    engine::Tweens::KillAll(number);
    if (c.change == 1)
      number->DoChangeColor1();
    else
      number->DoChangeColor2();
    EXPECT_EQ(number->m_ChangeValue, c.change);
    EXPECT_EQ(number->tweenValue, 0);
    EXPECT_EQ(number->text(), text) << "the text on the gradient's object";
    auto tweens = engine::Tweens::TweensOf(number);
    ASSERT_EQ(tweens.size(), 1U);
    EXPECT_EQ(tweens[0]->duration, c.duration);
    EXPECT_EQ(tweens[0]->ease, engine::Tween{}.ease) << "the library's default ease";
    Step();
    const int rebuiltBefore = text->verticesDirtyCount;
    StepFrames(6);
    EXPECT_EQ(text->verticesDirtyCount, rebuiltBefore + 6) << "every update repaints";
    // Part way: the eased blend of the change's colours, rounded to 8 bits.
    const float k = engine::EaseValue(tweens[0]->ease, tweens[0]->elapsed() / c.duration);
    EXPECT_FLOAT_EQ(number->tweenValue, k);
    EXPECT_GT(k, 0);
    EXPECT_LT(k, 1);
    auto blend = [k](engine::Color32 from, engine::Color32 to) {
      const engine::Color f = engine::Color::FromColor32(from), t = engine::Color::FromColor32(to);
      return engine::Color{f.r * (1 - k) + t.r * k, f.g * (1 - k) + t.g * k,
                           f.b * (1 - k) + t.b * k, f.a * (1 - k) + t.a * k}
          .ToColor32();
    };
    EXPECT_EQ(gradient->topColor, blend(c.topStart, c.topEnd));
    EXPECT_EQ(gradient->bottomColor, blend(c.bottomStart, c.bottomEnd));
    StepFrames(static_cast<int>(c.duration * 60) + 2);
    EXPECT_EQ(number->tweenValue, 1);
    EXPECT_EQ(gradient->topColor, c.topEnd);
    EXPECT_EQ(gradient->bottomColor, c.bottomEnd);
  }
}

TEST_F(UITimeNumberTest, TheTextMeshIsRepaintedWithTheBlendedGradient) {
  number->DoChangeColor1();
  StepFrames(40);
  auto* cr = text->GetComponent<engine::CanvasRenderer>();
  ASSERT_NE(cr, nullptr) << "the text's mesh was rebuilt";
  const auto& verts = cr->uiVertices();
  ASSERT_FALSE(verts.empty());
  float lowest = verts[0].position.y, highest = verts[0].position.y;
  for (const auto& v : verts) {
    lowest = std::min(lowest, v.position.y);
    highest = std::max(highest, v.position.y);
  }
  for (const auto& v : verts) {
    if (v.position.y == highest) EXPECT_EQ(v.color, (engine::Color32{0, 255, 0, 255}));
    if (v.position.y == lowest) EXPECT_EQ(v.color, (engine::Color32{255, 255, 255, 128}));
  }
}

TEST_F(UITimeNumberTest, BlendsRoundHalvesToEven) {
  // 0.5 × 3/255 + 0.5 × 0 = 1.5/255: 8-bit 2 (halves to even), where truncation would give 1.
  number->m_Duration_Change1 = 1;
  number->m_Color_Change1_Top_From = {3.0F / 255, 0, 0, 1};
  number->m_Color_Change1_Top_To = {0, 0, 0, 1};
  number->DoChangeColor1();
  auto tween = engine::Tweens::TweensOf(number)[0];
  tween->ease = engine::Ease::Linear;
  tween->Step(0.5F);
  EXPECT_EQ(number->tweenValue, 0.5F);
  EXPECT_EQ(gradient->topColor.r, 2);
}

TEST_F(UITimeNumberTest, ACopyKeepsItsColoursAndMapsItsGradient) {
  number->m_ChangeValue = 2;
  engine::GameObject* root = engine::GameObject::Create("root");
  number->transform()->SetParent(root->transform());
  gradient->transform()->SetParent(root->transform());
  engine::GameObject* copy = engine::Object::Instantiate(root);
  auto* n = copy->GetComponentInChildren<UITimeNumber>();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->m_Color_Change2_Top_To, number->m_Color_Change2_Top_To);
  EXPECT_EQ(n->m_ChangeValue, 2);
  EXPECT_EQ(n->mTimeGradient.get(), copy->GetComponentInChildren<TimeGradient>());
}

}  // namespace
}  // namespace widgets
