// The animation controllers over stepped frames: the animator state's end check and its one-shot
// callback, the built-in clip player that hides its object at the clip's end, and the floating
// text's opacity.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/legacy_animation.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "widgets/views/base_anim_controller.h"
#include "widgets/views/res_anim_controller.h"

namespace widgets {
namespace {

class AnimControllersTest : public testing_support::EngineTest {
 protected:
  AnimControllersTest() {
    engine::BuiltinResources::AddClip("Anim/pop", 0.25f, false);
    engine::BuiltinResources::AddClip("Anim/fx/flash", 0.5f, false);
  }
  ~AnimControllersTest() override { engine::BuiltinResources::ClearForTesting(); }
  // An object with an animator whose controller has "wave" (0.5 s) and "loop" (0.25 s, looping).
  BaseAnimController* Base(bool withController = true) {
    engine::GameObject* go = engine::GameObject::Create("anim");
    auto* anim = go->AddComponent<engine::Animator>();
    if (withController) {
      auto controller = std::make_shared<engine::AnimatorController>();
      controller->AddClip("wave", 0.5f, false);
      controller->AddClip("loop", 0.25f, true);
      anim->set_runtimeAnimatorController(controller);
    }
    return go->AddComponent<BaseAnimController>();
  }
};

TEST_F(AnimControllersTest, StateCallbackRunsOnceAfterTheStateRanPastItsEnd) {
  struct Case {
    const char* state;
    bool controller;
    int framesToCallback;  // -1: never within 60 frames of 1/64 s
  };
  const Case cases[] = {
      {"wave", true, 33},  // normalised time above 1 once past 0.5 s
      {"loop", true, 17},  // a looping state: after its first cycle
      {"none", true, -1},  // the controller lacks it: no switch, no end
      {"wave", false, 1},  // no controller: ended at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    BaseAnimController* base = Base(c.controller);
    int calls = 0;
    base->SetCallBack([&] { ++calls; });
    ASSERT_NE(base->SetAnimClip(c.state), nullptr);
    base->Play();
    int frame = 0;
    while (calls == 0 && frame < 60) {
      Step(1.0 / 64);
      ++frame;
    }
    EXPECT_EQ(calls == 0 ? -1 : frame, c.framesToCallback);
    StepFrames(40);
    EXPECT_LE(calls, 1);
    engine::Object::DestroyImmediate(base->gameObject());
  }
}

TEST_F(AnimControllersTest, ACallbackThatPlaysAgainKeepsItsNextCallback) {
  BaseAnimController* base = Base();
  int first = 0, second = 0;
  base->SetCallBack([&] {
    ++first;
    base->SetCallBack([&] { ++second; });
    base->SetAnimClip("loop");
    base->Play();
  });
  base->SetAnimClip("wave");
  base->Play();
  StepFrames(60);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // Stop freezes the animator: no end is reached.
  base->SetCallBack([&] { ++second; });
  base->Play();
  base->Stop();
  EXPECT_FALSE(base->m_Anim->enabled());
  StepFrames(60);
  EXPECT_EQ(second, 1);
}

TEST_F(AnimControllersTest, BuiltinClipIsHeldUnderItsOwnNameAndReplacedByANewOne) {
  auto* res = engine::GameObject::Create("pop")->AddComponent<ResAnimController>();
  EXPECT_EQ(res->SetAnimClip("missing"), nullptr);
  EXPECT_EQ(res->m_Anim, nullptr);  // nothing changes
  engine::Animation* anim = res->SetAnimClip("pop");
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(res->m_AnimName, "pop");
  EXPECT_EQ(res->SetAnimClip("pop"), anim);  // kept as it is
  EXPECT_EQ(anim->clipCount(), 1u);
  // A name with a folder part: held as "flash"; the same folder name again re-adds it.
  res->SetAnimClip("fx/flash");
  EXPECT_EQ(res->m_AnimName, "flash");
  EXPECT_EQ(anim->clipCount(), 1u);
  EXPECT_NE(anim->GetClip("flash"), nullptr);
  res->SetAnimClip("fx/flash");
  EXPECT_EQ(anim->clipCount(), 1u);
  EXPECT_EQ(res->SetAnimClip("missing"), nullptr);
  EXPECT_EQ(res->m_AnimName, "flash");
}

TEST_F(AnimControllersTest, ClipEndRunsTheCallbackHidesTheObjectAndRunsAgainAfterTheNextPlay) {
  auto* res = engine::GameObject::Create("pop")->AddComponent<ResAnimController>();
  int calls = 0;
  res->SetCallBack([&] { ++calls; });
  res->SetAnimClip("pop");
  res->Play();
  StepFrames(10);
  EXPECT_EQ(calls, 0);
  StepFrames(10);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(res->gameObject()->activeSelf());
  res->Play();  // activates the object again
  EXPECT_TRUE(res->gameObject()->activeSelf());
  StepFrames(20);
  EXPECT_EQ(calls, 2);

  // A callback that destroys the object: the controller touches it no more.
  res->SetCallBack([&] {
    ++calls;
    engine::Object::DestroyImmediate(res->gameObject());
  });
  res->Play();
  StepFrames(20);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(log().Count("destroyed"), 0);
}

TEST_F(AnimControllersTest, FloatingTextFadesEveryGraphicFromItsOwnAlpha) {
  engine::GameObject* go = engine::GameObject::Create("float");
  auto* own = go->AddComponent<engine::Text>();
  own->color.a = 200;
  engine::GameObject* child = engine::GameObject::Create("icon");
  child->transform()->SetParent(go->transform(), false);
  auto* icon = child->AddComponent<engine::Image>();
  icon->color.a = 100;
  auto* fade = go->AddComponent<FloatTextAnimController>();
  Step();  // start: the graphics and their alphas are taken; the first frame applies 1
  EXPECT_EQ(fade->m_GraphicArray.size(), 2u);
  EXPECT_EQ(own->color.a, 200);
  struct Case {
    float alpha;
    int own, icon;
  };
  for (const Case& c : {Case{0.5f, 100, 50}, Case{0.25f, 50, 25}, Case{0, 0, 0}}) {
    fade->m_fAlpha = c.alpha;
    Step();
    EXPECT_EQ(own->color.a, c.own) << c.alpha;
    EXPECT_EQ(icon->color.a, c.icon) << c.alpha;
  }
  // An unchanged factor leaves a colour set meanwhile alone.
  own->color.a = 9;
  Step();
  EXPECT_EQ(own->color.a, 9);
}

}  // namespace
}  // namespace widgets
