// The press-feel buttons and the team pager, driven by injected pointer events over stepped
// frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/tween.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "widgets/input/button_base.h"
#include "widgets/input/ui_drag_ojbect.h"

namespace widgets {
namespace {

using engine::PointerEvent;
using GameUI::ButtonBase;
using GameUI::ButtonColor;
using GameUI::ButtonScale;
using GameUI::ButtonTween;
using GameUI::ButtonTweenType;

engine::GameObject* Child(engine::GameObject* parent, const char* name) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  return go;
}

class ButtonsTest : public testing_support::EngineTest {};

TEST_F(ButtonsTest, CreatedButtonsByTypeAndListenersThatAccumulate) {
  engine::GameObject* a = engine::GameObject::Create("a");
  EXPECT_EQ(ButtonBase::CreateButtonBase(a, static_cast<ButtonTweenType>(7)), nullptr);
  ButtonBase* plain = ButtonBase::CreateButtonBase(a, ButtonTweenType::None);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(dynamic_cast<ButtonScale*>(plain), nullptr);
  engine::GameObject* b = engine::GameObject::Create("b");
  int clicks = 0;
  ButtonBase* scale = ButtonBase::SetEventListener(
      b, [&] { ++clicks; }, ButtonTweenType::Scale);
  ASSERT_NE(dynamic_cast<ButtonScale*>(scale), nullptr);
  EXPECT_EQ(ButtonBase::SetEventListener(
                b, [&] { clicks += 10; }, ButtonTweenType::None),
            scale);
  engine::UIInput::Click(b);
  EXPECT_EQ(clicks, 11);
}

TEST_F(ButtonsTest, PressTweensTheFirstChildAndReleaseSpringsBack) {
  engine::GameObject* go = engine::GameObject::Create("btn");
  auto* button = go->AddComponent<ButtonScale>();
  engine::GameObject* face = Child(go, "face");
  Child(go, "second");
  EXPECT_EQ(button->tTween(), face->transform());
  std::vector<bool> presses;
  button->onPress = [&](bool p) { presses.push_back(p); };
  engine::UIInput::Pointer(go, PointerEvent::Down);
  ASSERT_EQ(engine::Tweens::TweensOf(face->transform()).size(), 1u);
  auto down = engine::Tweens::TweensOf(face->transform()).front();
  EXPECT_FLOAT_EQ(down->duration, 0.16f);
  EXPECT_EQ(down->ease, engine::Ease::OutBack);
  StepFrames(12);
  EXPECT_NEAR(face->transform()->localScale().x, 0.9f, 1e-4);
  EXPECT_EQ(go->transform()->localScale(), (engine::Vector3{1, 1, 1}));  // the button itself
  engine::UIInput::Pointer(go, PointerEvent::Up);
  auto up = engine::Tweens::TweensOf(face->transform()).back();
  EXPECT_EQ(up->ease, engine::Ease::INTERNAL_Custom);
  ASSERT_TRUE(up->curve);
  EXPECT_NEAR(up->curve->Evaluate(0.5003868f), 1.09817f, 1e-5);
  StepFrames(12);
  EXPECT_NEAR(face->transform()->localScale().x, 1, 1e-4);
  EXPECT_EQ(presses, (std::vector<bool>{true, false}));

  // Not interactable: no tween, the press is still raised.
  button->interactable = false;
  engine::UIInput::Pointer(go, PointerEvent::Down);
  engine::UIInput::Pointer(go, PointerEvent::Up);
  EXPECT_TRUE(engine::Tweens::TweensOf(face->transform()).empty());
  EXPECT_EQ(presses, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ButtonsTest, ColourPressTintsTheTargetAndItsDescendantsAndReleaseReturnsToWhite) {
  engine::GameObject* go = engine::GameObject::Create("btn");
  auto* own = go->AddComponent<engine::Image>();
  auto* button = go->AddComponent<ButtonColor>();
  engine::GameObject* face = Child(go, "face");
  auto* faceImage = face->AddComponent<engine::Image>();
  auto* label = Child(face, "label")->AddComponent<engine::Text>();
  engine::UIInput::Pointer(go, PointerEvent::Down);
  StepFrames(12);
  for (engine::Graphic* g :
       {static_cast<engine::Graphic*>(faceImage), static_cast<engine::Graphic*>(label)})
    EXPECT_EQ(g->color.r, 160);
  EXPECT_EQ(own->color.r, 255);  // the button's own graphic is not the target
  label->color = {10, 20, 30, 255};
  engine::UIInput::Pointer(go, PointerEvent::Up);
  StepFrames(12);
  EXPECT_EQ(label->color.r, 255);
  EXPECT_EQ(label->color.b, 255);
  button->recursive = false;
  engine::UIInput::Pointer(go, PointerEvent::Down);
  StepFrames(12);
  EXPECT_EQ(faceImage->color.r, 160);
  EXPECT_EQ(label->color.r, 255);
}

TEST_F(ButtonsTest, TweenAddOnJoinsTheButtonsPressAndResetsWhenEnabled) {
  engine::GameObject* lone = engine::GameObject::Create("lone");
  auto* inert = lone->AddComponent<ButtonTween>();
  StepFrames(2);
  EXPECT_EQ(inert->button(), nullptr);
  inert->set_enabled(false);
  inert->set_enabled(true);  // nothing at all

  engine::GameObject* go = engine::GameObject::Create("btn");
  auto* button = go->AddComponent<ButtonBase>();
  auto* img = go->AddComponent<engine::Image>();
  int earlier = 0;
  button->onPress = [&](bool) { ++earlier; };
  auto* addOn = go->AddComponent<ButtonTween>();
  Step();  // start: bound
  ASSERT_EQ(addOn->button(), button);
  engine::UIInput::Pointer(go, PointerEvent::Down);
  StepFrames(12);
  EXPECT_EQ(earlier, 1);
  EXPECT_NEAR(go->transform()->localScale().x, 0.9f, 1e-4);
  EXPECT_EQ(img->color.g, 160);
  // Hidden while pressed: comes back unpressed.
  addOn->set_enabled(false);
  addOn->set_enabled(true);
  EXPECT_EQ(go->transform()->localScale(), (engine::Vector3{1, 1, 1}));
  EXPECT_EQ(img->color.g, 255);
  // The add-on removed: the button's press goes on without it.
  engine::Object::DestroyImmediate(addOn);
  engine::UIInput::Pointer(go, PointerEvent::Up);
  EXPECT_EQ(earlier, 2);
  EXPECT_TRUE(engine::Tweens::TweensOf(go->transform()).empty());
}

TEST_F(ButtonsTest, EffectObjectIsHiddenWhileHeld) {
  engine::GameObject* go = engine::GameObject::Create("btn");
  engine::GameObject* fx = engine::GameObject::Create("fx");
  fx->SetActive(false);
  go->SetActive(false);
  auto* effect = go->AddComponent<UIButtonEffect>();
  effect->m_GEffect = fx;
  go->SetActive(true);
  EXPECT_TRUE(fx->activeSelf());
  engine::UIInput::Pointer(go, PointerEvent::Down);
  EXPECT_FALSE(fx->activeSelf());
  engine::UIInput::Pointer(go, PointerEvent::Up);
  EXPECT_TRUE(fx->activeSelf());
}

// Five page toggles in one group under "sola", a canvas "Canvas" with a rectangle at the origin.
class PagerTest : public ButtonsTest {
 protected:
  PagerTest() {
    engine::GameObject* c = engine::GameObject::Create("Canvas");
    c->AddComponent<engine::Canvas>();
    c->AddComponent<engine::RectTransform>()->sizeDelta = {800, 600};
    bar = engine::GameObject::Create("bar")->AddComponent<engine::Scrollbar>();
    engine::GameObject* sola = engine::GameObject::Create("sola");
    for (int i = 0; i < 5; ++i) toggles.push_back(Child(sola, "t")->AddComponent<engine::Toggle>());
    for (engine::Toggle* t : toggles)
      t->onValueChanged.AddListener([this, t](bool on) {
        if (on)
          for (engine::Toggle* other : toggles)
            if (other != t) other->set_isOn(false);
      });
    toggles[0]->set_isOn(true);
    pager = engine::GameObject::Create("pager")->AddComponent<UIDragOjbect>();
    pager->m_Scrollbar = bar;
    pager->sola = sola;
    Step();
  }
  void Swipe(float from, float to) {
    engine::UIInput::Pointer(pager->gameObject(), PointerEvent::BeginDrag,
                             {nullptr, {from, 0}, {}});
    engine::UIInput::Pointer(pager->gameObject(), PointerEvent::EndDrag, {nullptr, {to, 0}, {}});
  }
  engine::Scrollbar* bar = nullptr;
  std::vector<engine::Toggle*> toggles;
  UIDragOjbect* pager = nullptr;
};

TEST_F(PagerTest, SwipesMoveOnePageAndTheGlideLandsExactlyOnIt) {
  ASSERT_EQ(pager->toggles.size(), 5u);
  struct Case {
    float from, to;
    int page;
  };
  const Case cases[] = {
      {300, 150, 1},  // left by 150: next page
      {300, 200, 1},  // exactly 100: a short drag, back to the same page
      {300, 199, 2}, {300, 199, 3}, {300, 199, 4}, {300, 100, 4},  // the last page stays
      {100, 250, 3},                                               // right: previous page
      {0, 500, 2},   {0, 500, 1},   {0, 500, 0},   {0, 500, 0},    // page 0 stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    Swipe(c.from, c.to);
    EXPECT_TRUE(toggles[c.page]->isOn());
    EXPECT_TRUE(pager->mNeedMove);
    ASSERT_TRUE(StepFramesUntil([&] { return !pager->mNeedMove; }, 300));
    EXPECT_EQ(bar->value(), UIDragOjbect::kPages[c.page]);  // exactly the table's value
  }
  // A toggle switched on by the user glides there too.
  toggles[3]->set_isOn(true);
  ASSERT_TRUE(StepFramesUntil([&] { return !pager->mNeedMove; }, 300));
  EXPECT_EQ(bar->value(), 0.75f);
}

}  // namespace
}  // namespace widgets
