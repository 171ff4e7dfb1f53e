// The fading text follows its image's colour each frame; ReBack hides an object and rewinds its
// tween animations with their delays.
#include "widgets/numbers/auto_fade_text.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/ui/tween_animation.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

class AutoFadeTextTest : public testing_support::EngineTest {};

TEST_F(AutoFadeTextTest, TheTextTakesTheImageColourEachFrame) {
  engine::GameObject* go = engine::GameObject::Create("label");
  auto* text = go->AddComponent<engine::Text>();
  text->color = {10, 20, 30, 255};
  auto* fade = go->AddComponent<AutoFadeText>();
  Step();
  EXPECT_EQ(text->color, (engine::Color32{10, 20, 30, 255})) << "no image: its own colour";
  auto* image = engine::GameObject::Create("bg")->AddComponent<engine::Image>();
  image->color = {200, 100, 50, 128};
  fade->m_Image = image;
  Step();
  EXPECT_EQ(text->color, (engine::Color32{200, 100, 50, 128}));
  image->color.a = 0;
  Step();
  EXPECT_EQ(text->color.a, 0);
}

TEST_F(AutoFadeTextTest, ReBackHidesAndRewindsWithDelays) {
  engine::GameObject* panel = engine::GameObject::Create("panel");
  panel->AddComponent<engine::RectTransform>();
  panel->AddComponent<engine::CanvasGroup>();
  auto* anim = panel->AddComponent<engine::TweenAnimation>();
  anim->animationType = engine::TweenAnimation::AnimationType::Fade;
  anim->duration = 1;
  anim->delay = 0.5F;
  anim->endValueFloat = 0;
  anim->RebuildTween();
  StepFrames(60, 1.0 / 60);
  ASSERT_NE(anim->tween(), nullptr);
  ASSERT_GT(anim->tween()->elapsed(), 0);
  auto* fade = engine::GameObject::Create("label")->AddComponent<AutoFadeText>();
  fade->ReBack(panel);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(anim->tween()->elapsed(), 0);
  EXPECT_EQ(anim->tween()->elapsedDelay(), 0);
  fade->ReBack(nullptr);  // nothing to do
}

}  // namespace
}  // namespace widgets
