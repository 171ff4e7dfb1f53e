// The skeleton, particle, frame animation and follower operations from Lua, against the
// components on a panel, stepped over frame time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/graphics.h"
#include "engine/legacy_animation.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/skeleton.h"
#include "ui/ui_camera.h"
#include "ui/widget_fixture_test.h"
#include "widgets/ui_widget_components.h"
#include "widgets/views/base_anim_controller.h"
#include "widgets/views/follow_item.h"
#include "widgets/views/res_anim_controller.h"
#include "widgets/views/ui_particle.h"
#include "widgets/views/ui_spine.h"

namespace widgets {
namespace {

using ui::testing_ui::WidgetTest;

// The panel holds a skeleton widget "hero", a particle widget "fx", an object "anim" with an
// animator state "wave" (0.5 s), a follower "bar" and an object "plainobj". The skeleton loader
// answers at once with "hero" (animations "idle" 1 s, "attack" 0.5 s; skin "gold"); the
// particle loader with an effect "spark" holding a particle system and a mesh renderer.
class SpineParticleTest : public WidgetTest {
 protected:
  SpineParticleTest()
      : WidgetTest([](WidgetTest& t, engine::GameObject* root) {
          RegisterUIWidgetComponents();
          engine::GameObject* hero = t.Child(root, "hero");
          hero->AddComponent<engine::SkeletonGraphic>();
          hero->AddComponent<UISpine>();
          engine::GameObject* fx = t.Child(root, "fx");
          fx->AddComponent<UIParticle>();
          fx->AddComponent<engine::MeshRenderer>();
          engine::GameObject* anim = t.Child(root, "anim");
          auto controller = std::make_shared<engine::AnimatorController>();
          controller->AddClip("wave", 0.5f, false);
          anim->AddComponent<engine::Animator>()->set_runtimeAnimatorController(controller);
          t.Child(root, "bar")->AddComponent<FollowItem>();
          t.Child(root, "plainobj");
        }) {
    auto data = std::make_shared<engine::SkeletonDataAsset>("hero");
    data->AddAnimation("idle", 1.0f);
    data->AddAnimation("attack", 0.5f);
    data->AddSkin("gold");
    UISpine::loadSpineRes.Fill(
        [this, data](const std::string& name, UISpine::SpineLoaded done, engine::GameObject*) {
          loads.push_back(name);
          if (!holdLoads)
            done(data);
          else
            held = [done, data] { done(data); };
        });
    m_spark = engine::GameObject::Create("spark");
    m_spark->AddComponent<engine::RectTransform>();
    m_spark->AddComponent<engine::ParticleSystem>();
    m_spark->AddComponent<engine::MeshRenderer>();
    m_spark->SetActive(false);
    UIParticle::getParticleManagerFakeNum.Fill([] { return 50; });
    UIParticle::loadParticleRes.Fill([this](const std::string&, UIParticle::ParticleLoaded done,
                                            engine::GameObject*) { done(m_spark); });
    engine::BuiltinResources::AddClip("Anim/pop", 0.25f, false);
    Run(R"(
      hero = reg("UISpine", "hero"); fx = reg("UIParticle", "fx"); bar = reg("FollowItem", "bar")
      anim = reg("Transform", "anim"); plainobj = reg("Transform", "plainobj")
      txt = reg("Text", "txt"); item = reg("ControlLuaBehaviour", "item")
      ispine = PM.GetPanelComponent(pid, item, "UISpine", "")
    )");
  }
  ~SpineParticleTest() override { engine::BuiltinResources::ClearForTesting(); }

  UISpine* Spine() { return Get<UISpine>("hero"); }
  engine::SkeletonGraphic* Graphic() { return Get<engine::SkeletonGraphic>("hero"); }

  std::vector<std::string> loads;
  bool holdLoads = false;
  std::function<void()> held;
  engine::GameObject* m_spark = nullptr;
};

TEST_F(SpineParticleTest, AddressFormsReachTheSkeletonAndWrongAddressesDoNothing) {
  // An item carrying its own skeleton widget, for the item and nested item forms.
  engine::GameObject* itemGo = At("item");
  itemGo->AddComponent<UISpine>();
  Run("ispine = PM.GetPanelComponent(pid, item, 'UISpine', '')");
  struct Case {
    const char* call;
    int loads;  // skeleton loads asked for afterwards
  };
  const std::vector<Case> cases = {
      {"PM.SetSpine(pid, hero, 'hero', nil)", 1},
      {"PM.SetSpine(panel, hero, 'hero', nil)", 2},
      {"PM.SetSpine(pid, item, ispine, 'hero', nil)", 3},
      {"PM.SetSpine(-1, hero, 'hero', nil)", 3},
      {"PM.SetSpine(pid + 100, hero, 'hero', nil)", 3},
      {"PM.SetSpine(pid, 999, 'hero', nil)", 3},
      {"PM.SetSpine(pid, txt, 'hero', nil)", 3},  // a text is no skeleton
      {"PM.SetSpine(pid, item, 999, 'hero', nil)", 3},
      {"PM.SetSpine(pid, hero, '', nil)", 3},  // empty name
  };
  for (const Case& c : cases) {
    Run(c.call);
    EXPECT_EQ(static_cast<int>(loads.size()), c.loads) << c.call;
  }
  EXPECT_GT(log().Count("faild behaviour type is"), 0);

  Run("PM.SpinePlay(pid, hero, 'attack', false)");
  const std::vector<std::pair<const char*, const char*>> ends = {
      {"PM.GetAnimEndTime(pid, hero)", "0.5"},
      {"PM.GetAnimEndTime(panel, hero)", "0.5"},
      {"PM.GetAnimEndTime(pid, item, ispine)", "0"},  // nothing playing there
      {"PM.GetAnimEndTime(-1, hero)", "0"},
      {"PM.GetAnimEndTime(pid, txt)", "0"},
      {"PM.GetAnimEndTime(pid, item, 7, ispine)", "0"},
  };
  for (const auto& [call, expect] : ends) EXPECT_EQ(Eval(call), expect) << call;
}

TEST_F(SpineParticleTest, WrongArgumentTypesAreScriptErrors) {
  for (const char* call : {"PM.SpinePlay(pid, hero, {}, false)", "PM.SetSpineGray(pid, hero, 'x')",
                           "PM.SetAnimationMix(pid, hero, 'idle', 'attack', 'long')",
                           "PM.SetParticleScale(pid, fx, 'a', 1, 1)"}) {
    EXPECT_NE(testing_support::LuaError(*m_state, call), "<no error>") << call;
  }
}

TEST_F(SpineParticleTest, PlayRunsOverFrameTimeAndCallsBackOnCompletion) {
  Run(R"(
    ready = 0; done = 0; loops = 0
    PM.SetSpine(pid, hero, 'hero', function() ready = ready + 1 end)
    PM.SpinePlayFunc(pid, hero, 'attack', false, function() done = done + 1 end)
  )");
  EXPECT_EQ(Eval("ready"), "1");
  StepFrames(20);  // 1/3 s
  EXPECT_EQ(Eval("done"), "0");
  StepFrames(20);
  EXPECT_EQ(Eval("done"), "1");
  StepFrames(60);
  EXPECT_EQ(Eval("done"), "1");  // played once

  Run("PM.SpinePlay(panel, hero, 'idle', true, function() loops = loops + 1 end)");
  StepFrames(150);  // 2.5 s of a 1 s loop: the callback runs once, at the end of the first cycle
  EXPECT_EQ(Eval("loops"), "1");
  EXPECT_EQ(Eval("PM.GetAnimEndTime(pid, hero)"), "1");

  // Unknown animations are remembered, not played; stop forgets the current one.
  Run("PM.SpinePlay(pid, hero, 'nope', false)");
  EXPECT_EQ(Spine()->currentName(), "nope");
  EXPECT_EQ(Graphic()->AnimationState().GetCurrent(0)->animation, "idle");
  Run("PM.SpineStop(pid, hero)");
  EXPECT_EQ(Spine()->currentName(), "");
  EXPECT_EQ(Graphic()->AnimationState().GetCurrent(0), nullptr);
  EXPECT_EQ(Eval("PM.GetAnimEndTime(pid, hero)"), "0");
}

TEST_F(SpineParticleTest, WhatIsAskedBeforeTheSkeletonArrivesIsAppliedOnArrival) {
  holdLoads = true;
  Run(R"(
    done = 0
    PM.SetSpine(pid, hero, 'hero', nil)
    PM.SetSpineSkin(pid, hero, 'gold')
    PM.SpinePlay(pid, item, 999, 'attack', false, nil)
    PM.SpinePlayFunc(pid, hero, 'attack', false, function() done = done + 1 end)
  )");
  EXPECT_EQ(Eval("PM.GetAnimEndTime(pid, hero)"), "0");
  ASSERT_TRUE(held);
  held();
  EXPECT_EQ(Graphic()->skin(), "gold");
  EXPECT_EQ(Eval("PM.GetAnimEndTime(pid, hero)"), "0.5");
  StepFrames(40);
  EXPECT_EQ(Eval("done"), "1");
  // Deleting forgets the skeleton and the current name.
  Run("PM.DeleteSpine(pid, hero)");
  EXPECT_EQ(Graphic()->skeletonDataAsset(), nullptr);
  EXPECT_EQ(Spine()->currentName(), "");
}

TEST_F(SpineParticleTest, FadeGreyAndMix) {
  Run("PM.SetSpine(pid, hero, 'hero', nil)");
  Run("PM.PlaySpineFadeIn(pid, hero, -0.5, 5)");
  EXPECT_FALSE(Spine()->fading());
  EXPECT_EQ(Graphic()->color.a, 1);
  Run("PM.PlaySpineFadeIn(pid, hero, 0.5, 0)");  // speed 0 means 10 a frame on 0..255
  EXPECT_TRUE(Spine()->fading());
  EXPECT_EQ(Graphic()->color.a, 0);
  StepFrames(1);
  EXPECT_FLOAT_EQ(Graphic()->color.a, 10.1f / 255);
  StepFrames(24);
  EXPECT_TRUE(Spine()->fading());
  StepFrames(1);  // the 26th frame ends it
  EXPECT_EQ(Graphic()->color.a, 1);
  EXPECT_FALSE(Spine()->fading());

  Run("PM.SetSpineGray(pid, hero, true)");
  engine::Material* grey = Spine()->grayMaterial();
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(Graphic()->material.get(), grey);
  EXPECT_EQ(grey->GetFloat("_GrayLerp"), 0);
  Run("PM.SetSpineGray(pid, hero, false)");
  EXPECT_EQ(Spine()->grayMaterial(), grey);
  EXPECT_EQ(grey->GetFloat("_GrayLerp"), 1);

  Run("PM.SetAnimationMix(pid, hero, '', 'attack', 0.2)");
  Run("PM.SetAnimationMix(pid, hero, 'idle', '', 0.2)");
  EXPECT_EQ(Graphic()->AnimationState().GetCurrent(0), nullptr);
  EXPECT_EQ(Graphic()->AnimationState().GetMix("idle", "attack"), 0);
  Run("PM.SetAnimationMix(pid, hero, 'idle', 'attack', 0.2)");
  EXPECT_FLOAT_EQ(Graphic()->AnimationState().GetMix("idle", "attack"), 0.2f);
  engine::TrackEntry* e = Graphic()->AnimationState().GetCurrent(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->animation, "idle");
  EXPECT_TRUE(e->loop);
}

TEST_F(SpineParticleTest, ParticlesAttachScalePlayAndShedTheirChildren) {
  Run("PM.SetParticle(pid, fx, '')");
  EXPECT_EQ(Get<UIParticle>("fx")->effect(), nullptr);
  Run(R"(
    PM.SetParticle(pid, fx, 'spark')
    PM.SetParticleScale(pid, fx, 2, 3, 4)
    PM.SetParticlePos(panel, fx, Vector3.New(1, 2, 3))
    PM.PlayParticle(pid, fx)
    PM.SetMaterialAttribute(pid, fx, '_Alpha', 0.25)
    PM.PlayParticle(-1, fx)
  )");
  engine::GameObject* effect = Get<UIParticle>("fx")->effect();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->transform()->parent(), At("fx")->transform());
  EXPECT_EQ(effect->transform()->localScale().y, 3);
  EXPECT_EQ(effect->transform()->localPosition().z, 3);
  EXPECT_TRUE(effect->GetComponent<engine::ParticleSystem>()->isPlaying());
  EXPECT_EQ(effect->GetComponent<engine::MeshRenderer>()->GetFloat("_Alpha"), 0.25f);
  EXPECT_EQ(Get<engine::MeshRenderer>("fx")->GetFloat("_Alpha"), 0.25f);
  EXPECT_FALSE(m_spark->GetComponent<engine::MeshRenderer>()->HasProperty("_Alpha"));

  // Nested children under the effect and beside it: all go, the particle object stays.
  engine::GameObject* extra = Child(At("fx"), "extra");
  Child(Child(extra, "deeper"), "deepest");
  Run("PM.RemoveParticleAllChildren(pid, item, fx)");  // no such item entry: nothing
  EXPECT_EQ(At("fx")->transform()->childCount(), 2);
  Run("PM.RemoveParticleAllChildren(pid, fx)");
  ASSERT_NE(At("fx"), nullptr);
  EXPECT_EQ(At("fx")->transform()->childCount(), 0);
  EXPECT_EQ(Get<UIParticle>("fx")->effect(), nullptr);
}

TEST_F(SpineParticleTest, ParticlesLoadNothingWithoutABudget) {
  struct Case {
    std::function<int()> budget;
    bool loads;
    int warnings;
  };
  const std::vector<Case> cases = {
      {[] { return 0; }, false, 0}, {nullptr, true, 1}, {[] { return 3; }, true, 0}};
  for (const Case& c : cases) {
    if (engine::GameObject* e = Get<UIParticle>("fx")->effect())
      engine::Object::DestroyImmediate(e);
    if (c.budget)
      UIParticle::getParticleManagerFakeNum.Fill(c.budget);
    else
      UIParticle::getParticleManagerFakeNum.Reset();
    int before = log().Count("UIParticle.SetParticle getParticleManagerFakeNum is null");
    Run("PM.SetParticle(pid, fx, 'spark')");
    EXPECT_EQ(Get<UIParticle>("fx")->effect() != nullptr, c.loads);
    EXPECT_EQ(log().Count("UIParticle.SetParticle getParticleManagerFakeNum is null") - before,
              c.warnings);
  }
}

TEST_F(SpineParticleTest, FrameAnimationsCallBackWhenTheyEndOrAtOnceWithoutAnObject) {
  Run(R"(
    calls = {}
    function note(tag) return function() calls[#calls + 1] = tag end end
    PM.PlayBaseResAnim(-1, anim, 'wave', note('missing'))
    PM.PlayResAnim(pid, 999, 'pop', note('missingres'))
  )");
  EXPECT_EQ(Eval("table.concat(calls, ',')"), "missing,missingres");
  Run("PM.PlayBaseResAnim(pid, anim, 'wave', note('wave'))");
  auto* base = Get<BaseAnimController>("anim");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->m_AnimName, "wave");
  StepFrames(20);
  EXPECT_EQ(Eval("#calls"), "2");
  StepFrames(20);
  EXPECT_EQ(Eval("table.concat(calls, ',')"), "missing,missingres,wave");

  // Stopped before the end: no callback.
  Run("PM.PlayBaseResAnim(pid, anim, 'wave', note('again')); PM.StopBaseResAnim(pid, anim, '')");
  StepFrames(60);
  EXPECT_EQ(Eval("#calls"), "3");

  // The built-in clip "Anim/pop" on a legacy animation added to the object.
  Run("PM.PlayResAnim(pid, anim, 'pop', note('pop'))");
  ASSERT_NE(Get<ResAnimController>("anim"), nullptr);
  EXPECT_EQ(Get<engine::Animation>("anim")->playing(), "pop");
  StepFrames(20);
  EXPECT_EQ(Eval("calls[#calls]"), "pop");
  // A second clip replaces the first.
  engine::BuiltinResources::AddClip("Anim/spin", 1, true);
  Run("PM.PlayResAnim(pid, anim, 'spin', nil)");
  EXPECT_EQ(Get<engine::Animation>("anim")->clipCount(), 1u);
}

TEST_F(SpineParticleTest, FollowerClearsAndHeadPlacementNeedsCamerasAndAGetter) {
  auto* follow = Get<FollowItem>("bar");
  follow->m_worldOffset = {1, 2, 3};
  follow->m_target = At("plainobj")->transform();
  Run("PM.SetHpBarFollowItem(pid, bar, 4); PM.ClearFollowItem(-1, bar)");
  EXPECT_EQ(follow->m_worldOffset.y, 2);
  Run("PM.ClearFollowItem(pid, bar)");
  EXPECT_EQ(follow->m_worldOffset.y, 0);
  EXPECT_FALSE(follow->m_target);

  const char* warning = "PanelManager.SetSubPidPos2EntityHead getGetHeadPosition is null";
  Run("PM.SetSubPidPos2EntityHead(pid, item, 7)");  // no cameras: stops at once
  EXPECT_EQ(log().Count(warning), 0);
  // The main camera sees 10 world units high, the UI camera 20: the UI world is twice as large.
  engine::GameObject* mainCam = engine::GameObject::Create("Main Camera");
  mainCam->AddComponent<engine::Camera>()->orthographicSize = 5;
  Run("PM.SetSubPidPos2EntityHead(pid, item, 7)");  // no UI camera yet
  EXPECT_EQ(log().Count(warning), 0);
  engine::GameObject* uiCam = engine::GameObject::Create("UICamera");
  uiCam->AddComponent<engine::Camera>()->orthographicSize = 10;
  uiCam->AddComponent<ui::UICamera>();
  Run("PM.SetSubPidPos2EntityHead(pid, 999, 7)");  // no such item
  EXPECT_EQ(log().Count(warning), 0);
  Run("PM.SetSubPidPos2EntityHead(pid, item, 7)");
  EXPECT_EQ(log().Count(warning), 1);
  ui::PanelManager::getGetHeadPosition.Fill([](unsigned id) -> std::optional<engine::Vector3> {
    if (id == 7) return engine::Vector3{10, 20, 5};
    return std::nullopt;
  });
  Run("PM.SetSubPidPos2EntityHead(pid, item, 7)");
  engine::Vector3 p = At("item")->transform()->position();
  EXPECT_NEAR(p.x, 20, 2.0001);
  EXPECT_NEAR(p.y, 40, 2.0001);
  EXPECT_EQ(p.z, 0);
}

}  // namespace
}  // namespace widgets
