#include "widgets/screen/screen_adapters.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/screen_space.h"
#include "testing/engine_fixture.h"
#include "ui/ui_camera.h"
#include "widgets/screen/game_view_utils.h"

namespace widgets {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

class ScreenAdaptersTest : public testing_support::EngineTest {
 protected:
  ScreenAdaptersTest() {
    GameViewUtils::ResetForTesting();
    SetScreen(1080, 2400);
  }
  ~ScreenAdaptersTest() override {
    GameViewUtils::ResetForTesting();
    engine::Application::Reset();
  }

  static void SetScreen(int width, int height, engine::Rect safe = {}) {
    engine::ApplicationFacts facts = engine::Application::facts();
    facts.screenWidth = width;
    facts.screenHeight = height;
    facts.safeAreaX = safe.x;
    facts.safeAreaY = safe.y;
    facts.safeAreaWidth = safe.width;
    facts.safeAreaHeight = safe.height;
    engine::Application::Configure(facts);
    GameViewUtils::set_CameraScale(0);
  }
  static void Notch(bool notch, int offset) {
    ScreenAdaptHooks::isNotchScreen.Fill([notch] { return notch; });
    ScreenAdaptHooks::offsetSafeArea.Fill([offset] { return offset; });
  }
  // An inactive object with a rectangle, so fields can be set before its adapter wakes.
  static GameObject* Element(const std::string& name, engine::Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->SetActive(false);
    go->AddComponent<RectTransform>();
    return go;
  }
};

TEST_F(ScreenAdaptersTest, CameraAdjustScalesOrthographicAndWidensPerspective) {
  GameObject* ortho = GameObject::Create("ortho");
  auto* o = ortho->AddComponent<engine::Camera>();
  o->orthographicSize = 10;
  ortho->AddComponent<CameraAdjust>();
  GameObject* persp = GameObject::Create("persp");
  auto* p = persp->AddComponent<engine::Camera>();
  p->orthographic = false;
  p->orthographicSize = 10;
  persp->AddComponent<CameraAdjust>();
  Step();
  EXPECT_FLOAT_EQ(o->orthographicSize, 12.5f);
  EXPECT_FLOAT_EQ(p->fieldOfView, 75);
  EXPECT_FLOAT_EQ(p->orthographicSize, 10);
}

TEST_F(ScreenAdaptersTest, CanvasScaleMatchesWidthOnNarrowScreensAndHeightOtherwise) {
  struct Case {
    int width, height;
    float match;
  } cases[] = {{1080, 2400, 0}, {1536, 2048, 1}, {1080, 1920, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    SetScreen(c.width, c.height);
    GameObject* canvas = GameObject::Create("canvas");
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->matchWidthOrHeight = 0.5f;
    canvas->AddComponent<CanvasScale>();
    Step();
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, c.match);
  }
}

// UIAdjust on a stretched element (offsets (10, 20) and (-30, -40)) anchored at y 100.
TEST_F(ScreenAdaptersTest, UIAdjustMovesOrStretchesByTypeWhenTheScreenIsTall) {
  struct Case {
    UIAdjustType type;
    bool topAdjustable;
    Vector2 anchored, offsetMin, offsetMax;
  };
  // Scale 1.25, height 80: a bar of 100.
  const Case cases[] = {
      {UIAdjustType::Top, true, {0, 20}, {}, {}},
      {UIAdjustType::Top, false, {5, 100}, {}, {}},
      {UIAdjustType::Bottom, false, {0, 180}, {}, {}},
      {UIAdjustType::Center, false, {}, {0, 100}, {0, -100}},
      {static_cast<UIAdjustType>(9), false, {}, {0, 100}, {0, -100}},
      {UIAdjustType::StretchCenter, true, {}, {0, 100}, {0, -120}},
      {UIAdjustType::StretchCenter, false, {}, {0, 100}, {-30, -40}},
      {UIAdjustType::StretchTop, true, {}, {10, 20}, {0, -120}},
      {UIAdjustType::StretchTop, false, {}, {10, 20}, {-30, -40}},
      {UIAdjustType::StretchBottom, true, {}, {0, 100}, {-30, -40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + (c.topAdjustable ? " top" : ""));
    ScreenAdaptHooks::qualityWhiteList.Fill([&c] { return c.topAdjustable; });
    GameObject* go = Element("adjust");
    auto* rt = go->GetComponent<RectTransform>();
    GameObject* top = Element("top", go->transform());
    GameObject* bottom = Element("bottom", go->transform());
    const bool stretched = c.anchored == Vector2{};
    if (stretched) {
      rt->anchorMin = {0, 0};
      rt->anchorMax = {1, 1};
      rt->set_offsetMin({10, 20});
      rt->set_offsetMax({-30, -40});
    } else {
      rt->anchoredPosition = {5, 100};
    }
    auto* adjust = go->AddComponent<UIAdjust>();
    adjust->adjustType = c.type;
    adjust->m_top = top;
    adjust->m_bottom = bottom;
    go->SetActive(true);
    if (stretched) {
      EXPECT_EQ(rt->offsetMin(), c.offsetMin);
      EXPECT_EQ(rt->offsetMax(), c.offsetMax);
    } else {
      EXPECT_EQ(rt->anchoredPosition, c.anchored);
    }
    const bool bars = c.type != UIAdjustType::Top && c.type != UIAdjustType::Bottom &&
                      static_cast<int>(c.type) < 3;
    if (bars || static_cast<int>(c.type) > 5) {
      EXPECT_TRUE(top->activeSelf());
      EXPECT_EQ(top->GetComponent<RectTransform>()->sizeDelta, (Vector2{0, 100}));
      EXPECT_EQ(bottom->GetComponent<RectTransform>()->sizeDelta, (Vector2{0, 100}));
    } else {
      EXPECT_FALSE(top->activeSelf());
    }
    GameObject::DestroyImmediate(go);
  }
}

TEST_F(ScreenAdaptersTest, UIAdjustOnAStandardScreenHidesItsBarsOnly) {
  SetScreen(1536, 2048);
  ScreenAdaptHooks::qualityWhiteList.Fill([] { return true; });
  GameObject* go = Element("adjust");
  auto* rt = go->GetComponent<RectTransform>();
  rt->anchoredPosition = {5, 100};
  GameObject* top = GameObject::Create("top", go->transform());
  GameObject* bottom = GameObject::Create("bottom", go->transform());
  auto* adjust = go->AddComponent<UIAdjust>();
  adjust->m_top = top;
  adjust->m_bottom = bottom;
  adjust->IsFullScreen = true;
  go->SetActive(true);
  EXPECT_FALSE(top->activeSelf());
  EXPECT_FALSE(bottom->activeSelf());
  EXPECT_EQ(rt->anchoredPosition, (Vector2{5, 100}));
}

TEST_F(ScreenAdaptersTest, UIAdjustOnIPhoneAsksTheStatusBarAndCanFillTheScreen) {
  engine::ApplicationFacts facts = engine::Application::facts();
  facts.platform = engine::RuntimePlatform::IPhonePlayer;
  engine::Application::Configure(facts);
  int asked = 0;
  ScreenAdaptHooks::statusBarHidden.Fill([&asked](bool hidden) {
    EXPECT_FALSE(hidden);
    ++asked;
    return true;
  });
  ScreenAdaptHooks::qualityWhiteList.Fill([] { return false; });
  GameObject* go = Element("adjust");
  auto* rt = go->GetComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  auto* adjust = go->AddComponent<UIAdjust>();
  adjust->adjustType = UIAdjustType::StretchTop;
  go->SetActive(true);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(rt->offsetMax(), (Vector2{0, 50 - 80}));

  GameObject* full = Element("full");
  auto* fullRt = full->GetComponent<RectTransform>();
  fullRt->anchorMin = {0, 0};
  fullRt->anchorMax = {1, 1};
  auto* fill = full->AddComponent<UIAdjust>();
  fill->adjustType = UIAdjustType::Center;
  fill->IsFullScreen = true;
  full->SetActive(true);
  EXPECT_EQ(fullRt->offsetMin(), (Vector2{0, 100}));
  EXPECT_EQ(fullRt->offsetMax(), (Vector2{0, 0}));
}

TEST_F(ScreenAdaptersTest, SafeAreaAdaptersOnNotchAndPlainScreens) {
  for (bool notch : {true, false}) {
    SCOPED_TRACE(notch ? "notch" : "plain");
    Notch(notch, 81);
    SetScreen(1080, 2400, {0, 34, 1080, 2286});

    // LobbyAdjust acts on every screen: half of 81 is 40.
    GameObject* lobby = GameObject::Create("lobby");
    lobby->transform()->set_localPosition({7, 10, 3});
    lobby->AddComponent<LobbyAdjust>();

    // IosAdjust: direct children Canvas0 and Canvas2; a deeper Canvas1 does not count.
    GameObject* root = GameObject::Create("root");
    GameObject* c0 = Element("Canvas0", root->transform());
    GameObject* c2 = Element("Canvas2", root->transform());
    GameObject* deep = Element("Canvas1", c2->transform());
    for (GameObject* g : {c0, c2, deep}) g->SetActive(true);
    auto* ios = root->AddComponent<IosAdjust>();
    ASSERT_EQ(ios->m_rtList.size(), 2u);

    // PanelAdjust with two backgrounds (one destroyed) and the bottom adjusted.
    GameObject* panel = Element("panel");
    GameObject* bg = Element("bg", panel->transform());
    GameObject* gone = Element("gone", panel->transform());
    bg->GetComponent<RectTransform>()->set_offsetMin({3, 4});
    auto* pa = panel->AddComponent<PanelAdjust>();
    pa->offsetRate = 0.5f;
    pa->adjustBottom = true;
    pa->bgTrans = {bg->GetComponent<RectTransform>(), gone->GetComponent<RectTransform>()};
    GameObject::DestroyImmediate(gone);
    panel->SetActive(true);
    Step();

    EXPECT_EQ(lobby->transform()->localPosition(), (engine::Vector3{7, 50, 0}));
    const Vector2 iosMax = notch ? Vector2{0, -34} : Vector2{50, 50};
    EXPECT_EQ(c0->GetComponent<RectTransform>()->offsetMax(), iosMax);
    EXPECT_EQ(c2->GetComponent<RectTransform>()->offsetMax(), iosMax);
    EXPECT_EQ(deep->GetComponent<RectTransform>()->offsetMax(), (Vector2{50, 50}));
    EXPECT_EQ(panel->GetComponent<RectTransform>()->offsetMax(),
              (notch ? Vector2{0, -40.5f} : Vector2{50, 50}));
    EXPECT_EQ(bg->GetComponent<RectTransform>()->offsetMax(),
              (notch ? Vector2{0, 81} : Vector2{50, 50}));
    EXPECT_EQ(bg->GetComponent<RectTransform>()->offsetMin(),
              (notch ? Vector2{0, 0} : Vector2{3, 4}));
    for (GameObject* g : {lobby, root, panel}) GameObject::DestroyImmediate(g);
  }
}

TEST_F(ScreenAdaptersTest, LobbyAdjustHalvesTowardZero) {
  Notch(false, -81);
  GameObject* lobby = GameObject::Create("lobby");
  lobby->AddComponent<LobbyAdjust>();
  Step();
  EXPECT_FLOAT_EQ(lobby->transform()->localPosition().y, -40);
}

TEST_F(ScreenAdaptersTest, AdapteScaleFollowsItsParentsWidthOrSwitchesOff) {
  GameObject* lonely = GameObject::Create("lonely");
  auto* off = lonely->AddComponent<AdapteScale>();
  EXPECT_FALSE(off->enabled());

  GameObject* parent = Element("parent");
  parent->SetActive(true);
  auto* parentRect = parent->GetComponent<RectTransform>();
  parentRect->sizeDelta = {540, 100};
  GameObject* child = GameObject::Create("child", parent->transform());
  auto* scale = child->AddComponent<AdapteScale>();
  ASSERT_TRUE(scale->enabled());
  Step();
  EXPECT_EQ(child->transform()->localScale(), (engine::Vector3{0.5f, 0.5f, 0.5f}));
  child->transform()->set_localScale({3, 3, 3});
  Step();  // the width did not change: the scale is left alone
  EXPECT_EQ(child->transform()->localScale(), (engine::Vector3{3, 3, 3}));
  parentRect->sizeDelta = {2160, 100};
  Step();
  EXPECT_EQ(child->transform()->localScale(), (engine::Vector3{2, 2, 2}));
}

TEST_F(ScreenAdaptersTest, ItemSizeAdapterTakesTheScreenWidth) {
  GameObject* item = Element("item");
  item->GetComponent<RectTransform>()->sizeDelta = {10, 20};
  item->AddComponent<ItemSizeAdapter>();
  item->SetActive(true);
  EXPECT_EQ(item->GetComponent<RectTransform>()->sizeDelta, (Vector2{1080, 20}));
}

TEST_F(ScreenAdaptersTest, WorldmapsScrollKeepsTheContentWithinTheOverhang) {
  // Without a panel manager the canvas counts as 0 x 0: the overhang is half the inner content.
  GameObject* view = Element("view");
  GameObject* content = Element("content", view->transform());
  GameObject* inner = Element("inner", content->transform());
  inner->GetComponent<RectTransform>()->sizeDelta = {400, 100};
  auto* scroll = view->AddComponent<WorldmapsScroll>();
  scroll->Content = content->GetComponent<RectTransform>();
  scroll->InnerContent = inner->GetComponent<RectTransform>();
  view->SetActive(true);
  content->SetActive(true);
  Step();
  EXPECT_FLOAT_EQ(scroll->offsetX, 200);
  EXPECT_FLOAT_EQ(scroll->offsetY, 50);
  engine::UIInput::Pointer(view, engine::PointerEvent::Drag, {view, {}, {150, -30}});
  EXPECT_EQ(content->GetComponent<RectTransform>()->anchoredPosition, (Vector2{150, -30}));
  engine::UIInput::Pointer(view, engine::PointerEvent::Drag, {view, {}, {150, -30}});
  EXPECT_EQ(content->GetComponent<RectTransform>()->anchoredPosition, (Vector2{200, -50}));
}

TEST_F(ScreenAdaptersTest, UIEntityPosPlacesOverTheHeadOnlyWithAProvider) {
  SetScreen(1000, 2000);
  GameObject* mainCam = GameObject::Create("Main Camera");
  mainCam->AddComponent<engine::Camera>()->orthographicSize = 10;
  GameObject* uiCam = GameObject::Create("UI");
  uiCam->AddComponent<engine::Camera>()->orthographicSize = 1000;  // one unit per pixel
  uiCam->AddComponent<ui::UICamera>();
  GameObject* label = GameObject::Create("label");
  label->transform()->set_localScale({4, 4, 4});
  auto* pos = label->AddComponent<UIEntityPos>();
  pos->set_entity_id(7);
  Step();
  EXPECT_EQ(label->transform()->localScale(), (engine::Vector3{4, 4, 4}));

  unsigned asked = 0;
  UIEntityPos::s_GetEntityHeadPosHandler.Fill([&asked](unsigned id) {
    asked = id;
    return std::optional<engine::Vector3>(engine::Vector3{1, 2, 5});
  });
  Step();
  EXPECT_EQ(asked, 7u);
  // (1, 2) at 100 pixels per unit is 100, 200 pixels off the centre; the UI camera maps a pixel
  // to a unit.
  EXPECT_NEAR(label->transform()->position().x, 100, 1e-3);
  EXPECT_NEAR(label->transform()->position().y, 200, 1e-3);
  EXPECT_EQ(label->transform()->position().z, 0);
  EXPECT_EQ(label->transform()->localScale(), (engine::Vector3{1, 1, 1}));
}

}  // namespace
}  // namespace widgets
