// The skeleton view over the stepped clock: the idle fallback after a play without callback,
// callbacks once per play, the frame-counted fade, the one-frame mix key check, the shadow's flip,
// the grey material copy and that nothing of the view runs or stays once it is destroyed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/keyboard.h"
#include "engine/skeleton.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"
#include "ui/widget_components.h"
#include "widgets/views/ui_spine.h"

namespace widgets {
namespace {

class ShadowProbe : public engine::MonoBehaviour, public ui::ISpineshadow {
 public:
  void ResetShadow(bool flip) override { flips.push_back(flip); }
  std::vector<bool> flips;
};

// A view whose loader answers at once with the skeleton `data` ("shot" 0.5 s, "walk" 1 s and the
// fallbacks the case adds).
class UISpinePlayTest : public testing_support::EngineTest {
 protected:
  UISpinePlayTest() {
    UISpine::loadSpineRes.Fill(
        [this](const std::string&, UISpine::SpineLoaded done, engine::GameObject*) {
          ++loads;
          done(data);
        });
  }
  UISpine* Make(const std::vector<std::string>& extra = {}) {
    data = std::make_shared<engine::SkeletonDataAsset>("hero");
    data->AddAnimation("shot", 0.5f);
    data->AddAnimation("walk", 1.0f);
    data->AddSkin("gold");
    for (const std::string& name : extra) data->AddAnimation(name, 1.0f);
    go = engine::GameObject::Create("spine");
    graphic = go->AddComponent<engine::SkeletonGraphic>();
    return go->AddComponent<UISpine>();
  }
  std::string Current() {
    engine::TrackEntry* e = graphic->AnimationState().GetCurrent(0);
    return e ? e->animation + (e->loop ? " loop" : " once") : "none";
  }
  std::shared_ptr<engine::SkeletonDataAsset> data;
  engine::GameObject* go = nullptr;
  engine::SkeletonGraphic* graphic = nullptr;
  int loads = 0;
};

TEST_F(UISpinePlayTest, AOneShotWithoutCallbackFallsBackToAnIdleLoop) {
  struct Case {
    std::vector<std::string> fallbacks;
    const char* after;
  };
  const std::vector<Case> cases = {
      {{"idle_01", "loop"}, "loop loop"},  // "loop" wins
      {{"idle_01"}, "idle_01 loop"},
      {{}, "shot once"},  // nothing to fall back to: the ended entry stays
  };
  for (const Case& c : cases) {
    UISpine* spine = Make(c.fallbacks);
    spine->SetSpine("hero", nullptr);
    spine->Play("shot", false, nullptr);
    EXPECT_EQ(Current(), "shot once");
    StepFrames(31);  // 0.517 s
    EXPECT_EQ(Current(), c.after) << c.fallbacks.size();
    EXPECT_EQ(graphic->AnimationState().completeHandlerCount(), 0u) << "the handler went";
  }
}

TEST_F(UISpinePlayTest, PendingRequestsWaitForTheLoadAndAMissingNameIsRetriedOnTheNext) {
  UISpine* spine = Make();
  int done = 0;
  spine->Play("shot", false, [&] { ++done; });
  spine->SetSkin("gold");
  EXPECT_EQ(Current(), "none");
  int ready = 0;
  spine->SetSpine("hero", [&] { ++ready; });
  EXPECT_EQ(graphic->skin(), "gold");
  EXPECT_EQ(Current(), "shot once");
  EXPECT_FLOAT_EQ(spine->AnimEndTime(), 0.5f);
  StepFrames(31);
  EXPECT_EQ(done, 1);

  spine->Play("jump", true, nullptr);  // not in this skeleton: kept for the next load
  EXPECT_EQ(spine->currentName(), "jump");
  data->AddAnimation("jump", 2);
  spine->SetSpine("hero", nullptr);
  EXPECT_EQ(Current(), "jump loop");
  EXPECT_EQ(ready, 1) << "replaced by the second SetSpine";
  EXPECT_TRUE(spine->IsPlayingAnimation());
  spine->Stop();
  EXPECT_FALSE(spine->IsPlayingAnimation());
  EXPECT_EQ(spine->AnimEndTime(), 0);
  spine->SetSpine("hero", nullptr);
  EXPECT_EQ(Current(), "none") << "Stop forgot the pending name";
}

TEST_F(UISpinePlayTest, FadeCountsFramesOnAScaleOf255) {
  struct Case {
    int speed;
    float first, second;
    int endFrame;
  };
  for (const Case& c : {Case{0, 10.1f, 20.1f, 26}, Case{51, 51.1f, 102.1f, 5}}) {
    UISpine* spine = Make();
    spine->SpineFadeIn(0.5f, c.speed);
    EXPECT_EQ(graphic->color.a, 0);
    Step();
    EXPECT_FLOAT_EQ(graphic->color.a, c.first / 255);
    Step();
    EXPECT_FLOAT_EQ(graphic->color.a, c.second / 255);
    StepFrames(c.endFrame - 3);
    EXPECT_TRUE(spine->fading()) << c.speed;
    Step();
    EXPECT_FALSE(spine->fading()) << c.speed;
    EXPECT_EQ(graphic->color.a, 1);
  }
}

TEST_F(UISpinePlayTest, MixKeysAreReadInTheOneFrameAfterTheMix) {
  struct Case {
    bool pressA, pressD, late;
    const char* after;
  };
  const std::vector<Case> cases = {
      {false, false, false, "walk loop"},
      {true, false, false, "shot loop"},
      {false, true, false, "walk loop"},
      {true, false, true, "walk loop"},  // a frame too late
  };
  for (const Case& c : cases) {
    UISpine* spine = Make();
    spine->SetSpine("hero", nullptr);
    spine->SetAnimationMix("walk", "shot", 0.25f);
    EXPECT_FLOAT_EQ(data->GetMix("walk", "shot"), 0.25f);
    EXPECT_EQ(Current(), "walk loop");
    if (c.late) Step();
    if (c.pressA) engine::Keyboard::PressForTesting(engine::KeyCode::A);
    if (c.pressD) engine::Keyboard::PressForTesting(engine::KeyCode::D);
    Step();
    EXPECT_EQ(Current(), c.after) << c.pressA << c.pressD << c.late;
    EXPECT_FALSE(spine->isAnimationMix);
  }
  UISpine* spine = Make();
  spine->SetAnimationMix("", "shot", 1);
  EXPECT_FALSE(spine->isAnimationMix);
}

TEST_F(UISpinePlayTest, TheShadowIsFlippedWhenTheViewIsTurnedHalfARound) {
  for (float y : {0.0f, 180.0f, 90.0f}) {
    data = nullptr;
    go = engine::GameObject::Create("spine");
    graphic = go->AddComponent<engine::SkeletonGraphic>();
    auto* shadow = go->AddComponent<ShadowProbe>();
    UISpine* spine = go->AddComponent<UISpine>();
    data = std::make_shared<engine::SkeletonDataAsset>("hero");
    data->AddAnimation("walk", 1);
    go->transform()->set_localRotation(engine::Quaternion::Euler(0, y, 0));
    spine->SetSpine("hero", nullptr);
    EXPECT_TRUE(shadow->flips.empty()) << "nothing asked to play";
    spine->Play("walk", true, nullptr);
    spine->SetSpine("hero", nullptr);
    ASSERT_EQ(shadow->flips.size(), 1u);
    EXPECT_EQ(shadow->flips[0], y == 180.0f) << y;
  }
}

TEST_F(UISpinePlayTest, GreyUsesOneOwnCopyFreedWithTheView) {
  UISpine* spine = Make();
  spine->SetGray(true);
  engine::Handle<engine::Material> grey(spine->grayMaterial());
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->GetFloat("_GrayLerp"), 0);
  EXPECT_EQ(grey->shaderName(), "Spine/SkeletonGraphic") << "a copy of the graphic's material";
  for (int i = 0; i < 100; ++i) spine->SetGray(i % 2 == 0);
  EXPECT_EQ(spine->grayMaterial(), grey.get()) << "one copy, reused";
  EXPECT_EQ(graphic->material.get(), grey.get());
  EXPECT_EQ(grey->GetFloat("_GrayLerp"), 1);
  engine::Object::DestroyImmediate(spine);
  EXPECT_FALSE(grey) << "freed with the view";
  EXPECT_FALSE(graphic->material) << "the graphic is not left on a freed material";
}

TEST_F(UISpinePlayTest, NothingOfAViewRunsAfterItIsDestroyed) {
  UISpine* spine = Make();
  spine->SetSpine("hero", nullptr);
  int done = 0;
  spine->Play("shot", false, [&] { ++done; });
  StepFrames(20);
  // The view goes, its graphic stays and goes on animating.
  engine::Object::DestroyImmediate(spine);
  graphic->AnimationState().Update(0.5f);
  EXPECT_EQ(done, 0);
  StepFrames(40);
  EXPECT_EQ(done, 0);

  // A load that answers after the view is gone.
  UISpine::SpineLoaded held;
  UISpine::loadSpineRes.Fill(
      [&](const std::string&, UISpine::SpineLoaded cb, engine::GameObject*) { held = cb; });
  UISpine* other = Make();
  int ready = 0;
  other->SetSpine("hero", [&] { ++ready; });
  engine::Object::DestroyImmediate(go);
  ASSERT_TRUE(held);
  held(data);
  EXPECT_EQ(ready, 0);
}

}  // namespace
}  // namespace widgets
