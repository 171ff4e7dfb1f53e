// The guide mask on an overlay canvas 800 x 600 (canvas units = pixels - (400, 300)): the hole's
// numbers, its shrink and follow over stepped frames, which taps pass, the forced press, the
// pointer's tap animation and the light circle.
#include "widgets/input/mask_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/particle_system.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "widgets/input/event_trigger_listener.h"
#include "widgets/views/avatar_rt_manager.h"
#include "widgets/views/ui_particle.h"

namespace widgets {
namespace {

engine::GameObject* Node(engine::GameObject* parent, const std::string& path) {
  engine::GameObject* go = engine::GameObject::Create(path.substr(path.rfind('/') + 1));
  go->transform()->SetParent(parent->transform(), false);
  go->AddComponent<engine::RectTransform>();
  return go;
}

class MaskImageTest : public testing_support::EngineTest {
 protected:
  MaskImageTest() {
    canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* canvasRect = canvas->AddComponent<engine::RectTransform>();
    canvasRect->sizeDelta = {800, 600};
    canvasRect->set_position({400, 300, 0});
    engine::GameObject* maskGo = Node(canvas, "mask");
    maskGo->GetComponent<engine::RectTransform>()->sizeDelta = {800, 600};
    engine::GameObject* centre = Node(maskGo, "center");
    engine::GameObject* holder = Node(centre, "center_finger");
    Node(centre, "btn_guide")->AddComponent<engine::Button>();
    engine::GameObject* finger = Node(holder, "img_finger");
    finger->AddComponent<engine::Image>();
    finger->GetComponent<engine::RectTransform>()->sizeDelta = {40, 60};
    for (int i = 1; i <= 4; ++i)
      Node(holder, "img_arrow" + std::to_string(i))->AddComponent<engine::Image>();
    Node(centre, "guide_dialog_big");
    Node(centre, "particle")->AddComponent<UIParticle>();
    mask = maskGo->AddComponent<MaskImage>();
    // The target: 200 x 100 centred at (500, 350), canvas (100, 50).
    engine::GameObject* t = Node(canvas, "target");
    target = t->GetComponent<engine::RectTransform>();
    target->sizeDelta = {200, 100};
    target->set_position({500, 350, 0});
    button = t->AddComponent<engine::Button>();
  }
  float Silder() { return mask->maskMaterial()->GetFloat("_Silder"); }

  engine::GameObject* canvas = nullptr;
  MaskImage* mask = nullptr;
  engine::RectTransform* target = nullptr;
  engine::Button* button = nullptr;
};

TEST_F(MaskImageTest, RectangleHoleStartsAtTheFarthestCanvasCornerAndShrinksOntoTheTarget) {
  EXPECT_FALSE(mask->ShowMaskRect(nullptr, 1));
  EXPECT_FALSE(mask->gameObject()->activeSelf());
  ASSERT_TRUE(mask->ShowMaskRect(target, 1));
  EXPECT_TRUE(mask->gameObject()->activeSelf());
  engine::Material* m = mask->maskMaterial();
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, engine::Graphic::defaultMaterial());
  EXPECT_EQ(m->GetVector("_Center"), (engine::Material::Vector4{100, 50, 0, 0}));
  EXPECT_FLOAT_EQ(m->GetFloat("_Ratio"), 2);
  EXPECT_EQ(mask->halfSize, (engine::Vector2{100, 50}));
  EXPECT_NEAR(mask->diameter, 111.8034f, 1e-3);
  // From (100, 50) the farthest canvas corner is (-400, -300).
  EXPECT_NEAR(Silder(), std::sqrt(500.0f * 500 + 350 * 350), 1e-3);
  EXPECT_EQ(mask->rectCenter->localPosition(), (engine::Vector3{100, 50, 0}));

  float last = Silder();
  int frames = 0;
  while (mask->isUpdate && frames < 600) {
    Step();
    ++frames;
    EXPECT_LE(Silder(), last);
    last = Silder();
  }
  EXPECT_FALSE(mask->isUpdate);
  EXPECT_GT(frames, 30);  // about 0.3 s of smoothing and its tail
  EXPECT_NEAR(Silder(), 111.8034f, 1e-2);

  // Size 2: the radius doubles, "_Silder" starts at twice the corner distance.
  ASSERT_TRUE(mask->ShowMaskRect(target, 2));
  EXPECT_NEAR(mask->diameter, 223.6068f, 1e-3);
  EXPECT_NEAR(Silder(), 2 * std::sqrt(500.0f * 500 + 350 * 350), 1e-2);
}

TEST_F(MaskImageTest, DelayIsKeptWithinItsBoundsAndFollowMovesTheHoleExactly) {
  for (auto [in, out] : {std::pair{0.0f, 0.01f}, {20.0f, 10.0f}, {0.5f, 0.5f}, {-3.0f, 0.01f}}) {
    mask->SetMaskDelay(in);
    EXPECT_FLOAT_EQ(mask->maskDelay, out) << in;
  }
  mask->SetMaskDelay(0);
  ASSERT_TRUE(mask->ShowMaskRect(target, 1));
  StepFrames(30);
  EXPECT_FALSE(mask->isUpdate);  // 0.01 s of smoothing: settled within half a second
  target->set_position({500.25f, 350, 0});
  Step();
  EXPECT_FLOAT_EQ(mask->center.x, 100.25f);
  EXPECT_EQ(mask->maskMaterial()->GetVector("_Center")[0], 100.25f);
  // Resizing while settled: the radius and "_Silder" follow at once.
  target->sizeDelta = {300, 100};
  Step();
  EXPECT_EQ(mask->halfSize, (engine::Vector2{150, 50}));
  EXPECT_NEAR(Silder(), std::sqrt(150.0f * 150 + 50 * 50), 1e-3);
  EXPECT_FLOAT_EQ(mask->maskMaterial()->GetFloat("_Ratio"), 3);
}

TEST_F(MaskImageTest, WhichTapsPassDependsOnTheModeAndTheShrink) {
  const engine::Vector2 inside{500, 350}, outside{50, 50};
  ASSERT_TRUE(mask->ShowMaskRect(target, 1));
  EXPECT_TRUE(mask->IsRaycastLocationValid(inside, nullptr));  // a target: every tap consumed
  EXPECT_TRUE(mask->IsRaycastLocationValid(outside, nullptr));
  // Focus mode: consumed while shrinking, everything passes once settled.
  ASSERT_TRUE(mask->ShowMaskFocusItem(target, 0, 0, 0, 0));
  EXPECT_TRUE(mask->isNoBlock);
  EXPECT_TRUE(mask->IsRaycastLocationValid(inside, nullptr));
  ASSERT_TRUE(StepFramesUntil([&] { return !mask->isUpdate; }, 600));
  EXPECT_FALSE(mask->IsRaycastLocationValid(inside, nullptr));
  EXPECT_FALSE(mask->IsRaycastLocationValid(outside, nullptr));
  // The target goes: the hole's rectangle decides (strictly inside passes).
  ASSERT_TRUE(mask->ShowMaskRect(target, 1));
  engine::Object::DestroyImmediate(target->gameObject());
  Step();
  EXPECT_EQ(mask->center.x, 100);  // the hole stays where it was
  EXPECT_FALSE(mask->IsRaycastLocationValid(inside, nullptr));
  EXPECT_TRUE(mask->IsRaycastLocationValid(outside, nullptr));
  EXPECT_TRUE(mask->IsRaycastLocationValid({600, 350}, nullptr));  // on the edge: consumed
}

TEST_F(MaskImageTest, FocusItemTakesAnExplicitSizeAndOffset) {
  ASSERT_TRUE(mask->ShowMaskFocusItem(target, 60, 80, 5, -5));
  EXPECT_FLOAT_EQ(mask->diameter, 50);  // half the diagonal of 60 x 80
  EXPECT_EQ(mask->halfSize, (engine::Vector2{30, 40}));
  // The centre: the target's lower-left corner plus the explicit half size, then the offset.
  EXPECT_EQ(mask->center, (engine::Vector3{0 + 30 + 5, 0 + 40 - 5, 0}));
  EXPECT_FLOAT_EQ(mask->maskMaterial()->GetFloat("_Ratio"), 0.75f);
  EXPECT_FALSE(mask->ShowMaskFocusItem(nullptr, 0, 0, 0, 0));
}

TEST_F(MaskImageTest, GuideButtonLiesOverTheHoleAndHideClearsEverything) {
  EXPECT_FALSE(mask->ShowMaskBtn("p_any", nullptr, nullptr, 1));
  ASSERT_TRUE(mask->ShowMaskBtn("p_buildingOperPanel", button, nullptr, 1.5f));
  EXPECT_TRUE(mask->isHideAreaMask);
  EXPECT_EQ(mask->targetBtn.get(), button);
  engine::Button* guide = mask->btnGuide.get();
  ASSERT_NE(guide, nullptr);
  EXPECT_TRUE(guide->gameObject()->activeSelf());
  EXPECT_EQ(guide->GetComponent<engine::RectTransform>()->sizeDelta, (engine::Vector2{300, 150}));
  EXPECT_EQ(guide->onClick.listenerCount(), 1);  // only the mask's own (empty) handler
  mask->ShowDialog({320, 0}, {10, 20});          // a zero part keeps the dialog's size
  EXPECT_EQ(mask->rectDialog->sizeDelta, (engine::Vector2{100, 100}));
  EXPECT_TRUE(mask->rectDialog->gameObject()->activeSelf());

  // Disabling the mask hides it.
  mask->set_enabled(false);
  EXPECT_FALSE(mask->isShow);
  EXPECT_FALSE(mask->targetBtn);
  EXPECT_FALSE(mask->isHideAreaMask);
  EXPECT_FLOAT_EQ(mask->sizeDelta, 1);
  EXPECT_EQ(mask->targetCell1, (engine::Vector2{-1, -1}));
  EXPECT_FALSE(guide->gameObject()->activeSelf());
  EXPECT_FALSE(mask->rectDialog->gameObject()->activeSelf());
  EXPECT_FALSE(mask->gameObject()->activeSelf());
  EXPECT_NEAR(mask->diameter, 167.7051f, 1e-3);  // survives
  // The stubs hide and report as they do.
  mask->set_enabled(true);
  EXPECT_FALSE(mask->ShowMaskMonster(1, {}, {}));
  EXPECT_FALSE(mask->ShowMaskBuildingPos(1));
  EXPECT_FALSE(mask->ShowMaskUnlockArea(1));
  EXPECT_TRUE(mask->ShowMaskTwoCell(1, 2, 3, 4));
  EXPECT_FALSE(mask->gameObject()->activeSelf());
}

TEST_F(MaskImageTest, ForcedPressRunsTheClickOrElseThePointerHandlers) {
  std::vector<std::string> heard;
  struct Case {
    const char* name;
    bool clickListener, down, up, pointerClick, active;
    bool result;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"click event", true, true, true, true, true, true, {"click"}},
      {"press and release", false, true, true, true, true, true, {"down", "up"}},
      {"press only: the click handler", false, true, false, true, true, true, {"pclick"}},
      {"no handlers", false, false, false, false, true, false, {}},
      {"inactive", true, false, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* go = Node(canvas, "btn");
    auto* b = go->AddComponent<engine::Button>();
    if (c.clickListener) b->onClick.AddListener([&] { heard.push_back("click"); });
    if (c.down || c.up || c.pointerClick) {
      EventTriggerListener* l = EventTriggerListener::Get(go);
      auto note = [&heard](const char* what) {
        return [&heard, what](engine::GameObject*) { heard.push_back(what); };
      };
      if (c.down) l->onDown.AddListener(note("down"));
      if (c.up) l->onUp.AddListener(note("up"));
      if (c.pointerClick) l->onClick.AddListener(note("pclick"));
    }
    go->SetActive(c.active);
    heard.clear();
    EXPECT_EQ(mask->ForceBtnClick("p", b), c.result);
    EXPECT_EQ(heard, c.heard);
  }
  EXPECT_FALSE(mask->ForceBtnClick("p", nullptr));
}

TEST_F(MaskImageTest, PointerTapsFromTheFirstShrinkingFrameAndRestartsOnANewIndex) {
  ASSERT_TRUE(mask->ShowMaskRect(target, 1));
  engine::Image* finger = mask->imgFinger.get();
  EXPECT_FALSE(mask->isFingerShowed);
  Step();
  EXPECT_TRUE(mask->isFingerShowed);
  EXPECT_TRUE(finger->gameObject()->activeSelf());
  auto* rect = finger->GetComponent<engine::RectTransform>();
  EXPECT_EQ(rect->localPosition(), (engine::Vector3{20, 30, 0}));  // half its size, x scale 1
  EXPECT_EQ(rect->pivot, (engine::Vector2{0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(mask->tweenerFinger->duration, 0.2f);
  StepFrames(14);  // past 0.2 s: the swing back
  EXPECT_FLOAT_EQ(mask->tweenerFinger->duration, 0.5f);

  // The same index only places the holder; a new one restarts with arrow 1 at (0, 50).
  auto first = mask->tweenerFinger;
  mask->SetGuideImage(1, {7, 8}, 90, 2);
  EXPECT_EQ(mask->tweenerFinger, first);
  EXPECT_EQ(mask->rectCenterFinger->localPosition(), (engine::Vector3{7, 8, 0}));
  EXPECT_EQ(mask->rectCenterFinger->localScale(), (engine::Vector3{2, 2, 2}));
  EXPECT_EQ(mask->rectCenterFinger->localRotation(), engine::Quaternion::identity());
  for (auto [index, arrow, start] : {std::tuple{2, 1, engine::Vector3{0, 50, 0}},
                                     {3, 2, {0, -50, 0}},
                                     {4, 3, {-50, 0, 0}},
                                     {5, 4, {0, 50, 0}}}) {
    SCOPED_TRACE(index);
    mask->SetGuideImage(index, {0, 0}, 0, 1);
    EXPECT_FALSE(first->IsActive());
    EXPECT_FALSE(finger->gameObject()->activeSelf());
    engine::Image* img = (arrow == 1   ? mask->imgArrow1
                          : arrow == 2 ? mask->imgArrow2
                          : arrow == 3 ? mask->imgArrow3
                                       : mask->imgArrow4)
                             .get();
    EXPECT_TRUE(img->gameObject()->activeSelf());
    EXPECT_EQ(img->GetComponent<engine::RectTransform>()->localPosition(), start);
    EXPECT_FLOAT_EQ(mask->tweenerFinger->duration, 0.3f);
    first = mask->tweenerFinger;
  }
  mask->SetGuideImage(0, {0, 0}, 0, 1);  // none: the pointer stops
  EXPECT_FALSE(mask->isFingerShowed);
  EXPECT_FALSE(mask->imgArrow4->gameObject()->activeSelf());
  // Destroyed with its tween running: the tween dies with it.
  mask->SetGuideImage(1, {0, 0}, 0, 1);
  auto running = mask->tweenerFinger;
  engine::Object::DestroyImmediate(mask->gameObject());
  StepFrames(60);
  EXPECT_FALSE(running->IsActive());
}

TEST_F(MaskImageTest, TapOnTheMaskBurstsTheLightCircleThenItsIdleEffectReturns) {
  std::vector<std::string> loads;
  engine::GameObject* fx = engine::GameObject::Create("fx");
  fx->AddComponent<engine::RectTransform>();
  auto* burst = fx->AddComponent<engine::ParticleSystem>();
  burst->set_duration(0.1f);
  burst->stopAction = engine::ParticleSystemStopAction::Callback;  // the stop is reported
  UIParticle::getParticleManagerFakeNum.Fill([] { return 50; });
  UIParticle::loadParticleRes.Fill(
      [&](const std::string& name, UIParticle::ParticleLoaded done, engine::GameObject*) {
        loads.push_back(name);
        done(fx);
      });
  ASSERT_TRUE(mask->ShowMaskRect(target, 1));
  engine::UIInput::Pointer(mask->gameObject(), engine::PointerEvent::Click);
  EXPECT_TRUE(loads.empty());  // no light circle: a tap only is consumed
  mask->ShowLightCircle("ignored");
  EXPECT_EQ(loads, std::vector<std::string>{"fx_01_ui_yin_dao_quan_01"});
  engine::UIInput::Pointer(mask->gameObject(), engine::PointerEvent::Click);
  EXPECT_EQ(loads.back(), "fx_01_ui_yin_dao_quan_02");
  EXPECT_EQ(mask->particleRoot->transform()->children().size(), 1u);
  StepFrames(10);  // the burst of 0.1 s stops
  EXPECT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads.back(), "fx_01_ui_yin_dao_quan_01");
  mask->Hide();
  EXPECT_FALSE(mask->showCircleEff);
  EXPECT_TRUE(mask->particleRoot->transform()->children().empty());
}

// A panel holding a guide mask and an avatar camera, opened and closed 1,000 times: the mask's
// material copy and the camera's render texture go with each closing.
TEST_F(MaskImageTest, PanelOpenedAndClosedAThousandTimesLeavesNoMaterialOrRenderTexture) {
  for (int i = 0; i < 1000; ++i) {
    engine::GameObject* panel = engine::GameObject::Create("p_guidePanel");
    panel->transform()->SetParent(canvas->transform(), false);
    panel->AddComponent<engine::RectTransform>();
    engine::GameObject* maskGo = Node(panel, "mask");
    Node(maskGo, "center");
    auto* m = maskGo->AddComponent<MaskImage>();
    engine::GameObject* cam = Node(panel, "AvatarCam");
    cam->SetActive(false);
    cam->AddComponent<engine::Camera>();
    cam->AddComponent<AvatarRtManager>()->textureSize = {8, 8};
    cam->SetActive(true);
    engine::Handle<engine::Material> material(m->maskMaterial());
    engine::Handle<engine::RenderTexture> rt(cam->GetComponent<AvatarRtManager>()->m_rendertexture);
    ASSERT_TRUE(material && rt);
    ASSERT_TRUE(m->ShowMaskRect(target, 1));
    Step();
    engine::Object::Destroy(panel);
    Step();
    ASSERT_FALSE(material) << i;
    ASSERT_FALSE(rt) << i;
  }
}

}  // namespace
}  // namespace widgets
