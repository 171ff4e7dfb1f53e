#include "widgets/lists/ui_page_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui/scroll_view_fixture_test.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

using engine::testing_ui::BuildScrollView;
using engine::testing_ui::Rect;

// A pager of `pages` pages 400 wide in a 400 x 500 view; `turned` collects the callbacks.
class PageViewTest : public testing_support::EngineTest {
 protected:
  void Build(int pages) {
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::RectTransform>()->sizeDelta = {800, 600};
    view = BuildScrollView(root, "pager");
    view->vertical = false;
    view->inertia = false;
    content = view->content();
    content->anchorMax = {0, 1};
    content->sizeDelta = {400.0f * pages, 500};
    for (int i = 0; i < pages; ++i)
      Rect(content->gameObject(), "page" + std::to_string(i), {0, 1}, {0, 1}, {0, 1}, {400, 500});
    pager = view->gameObject()->AddComponent<UIPageView>();
    pager->Init([this](int page) { turned.push_back(page); });
  }
  // A drag of `x` normalised units (the content moves the other way).
  void Drag(float x) {
    engine::GameObject* go = view->gameObject();
    engine::UIInput::Pointer(go, engine::PointerEvent::BeginDrag, {nullptr, {0, 0}, {}});
    const float units = x * (content->sizeDelta.x - 400);
    engine::UIInput::Pointer(go, engine::PointerEvent::Drag, {nullptr, {-units, 0}, {}});
    Step();
    engine::UIInput::Pointer(go, engine::PointerEvent::EndDrag, {nullptr, {-units, 0}, {}});
  }
  float X() const { return view->normalizedPosition().x; }

  engine::ScrollRect* view = nullptr;
  engine::RectTransform* content = nullptr;
  UIPageView* pager = nullptr;
  std::vector<int> turned;
};

TEST_F(PageViewTest, ADragTurnsOnePageWhenItReachesItsShareOfAStep) {
  Build(5);
  EXPECT_EQ(pager->m_listPos, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
  struct Case {
    float drag;
    int target;
    std::vector<int> turned;
  };
  const Case cases[] = {
      {0.02f, 0, {}},   // below 0.1 x 0.25: glides back
      {0.03f, 1, {1}},  // one page
      {0.9f, 2, {2}},   // however far: one page
      {-0.03f, 1, {1}},
  };
  for (const Case& c : cases) {
    turned.clear();
    Drag(c.drag);
    EXPECT_EQ(pager->m_targetIndex, c.target) << c.drag;
    EXPECT_EQ(turned, c.turned) << c.drag;
    StepFrames(120);  // the glide: about 8 % of the way a frame at 60 fps
    EXPECT_NEAR(X(), pager->m_listPos[c.target], 0.001f) << c.drag;
  }
  // One frame of glide moves 1/60 x 5 of the way.
  pager->JumpTo(3);
  const float before = X();
  Step();
  EXPECT_NEAR(X(), before + (0.75f - before) * 5 / 60.0f, 1e-4f);
  StepFrames(200);
  // Forward on the last page sets the target back to it without a callback.
  pager->JumpTo(4);
  StepFrames(200);
  turned.clear();
  Drag(0.2f);
  EXPECT_EQ(pager->m_targetIndex, 4);
  EXPECT_TRUE(turned.empty());
  // Jumps outside the pages are ignored.
  pager->JumpTo(5);
  pager->JumpTo(-1);
  EXPECT_EQ(pager->m_targetIndex, 4);
  EXPECT_TRUE(turned.empty());
}

TEST_F(PageViewTest, OnePageNeitherGlidesNorTurns) {
  Build(1);
  EXPECT_TRUE(pager->m_listPos.empty());
  pager->JumpTo(0);
  Drag(0.5f);
  EXPECT_TRUE(turned.empty());
  EXPECT_FALSE(pager->m_isDraging);
}

// Cards 300 high, named by index, laid out downwards in a view 500 high.
class PassCardTest : public testing_support::EngineTest {
 protected:
  PassCardTest() {
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::RectTransform>()->sizeDelta = {800, 600};
    view = BuildScrollView(root, "cards");
    view->horizontal = false;
    content = view->content();
    content->sizeDelta.y = 3000;
    for (int i = 0; i < 10; ++i) {
      auto* card =
          Rect(content->gameObject(), std::to_string(i), {0, 1}, {0, 1}, {0, 1}, {400, 300});
      card->anchoredPosition.y = -300.0f * i;
    }
    cards = view->gameObject()->AddComponent<PassCardScrollView>();
    Step();  // start
  }
  engine::ScrollRect* view = nullptr;
  engine::RectTransform* content = nullptr;
  PassCardScrollView* cards = nullptr;
};

TEST_F(PassCardTest, TheBottomCardAndJumpsToACardsCentre) {
  struct Case {
    float contentY;
    std::optional<std::string> bottom;
  };
  // e = -y - 500; the first card with e + 300 <= its y <= e + 600.
  const Case cases[] = {{0, "0"},   {100, "0"},  {400, "1"},
                        {401, "2"}, {2600, "9"}, {5000, std::nullopt}};
  for (const Case& c : cases) {
    content->anchoredPosition.y = c.contentY;
    EXPECT_EQ(cards->CalculateBottomIndex(), c.bottom) << c.contentY;
  }
  content->anchoredPosition = {7, 0};
  cards->JumpTo(4, 0.5f);  // 1200 - 250 + 150
  StepFrames(31);
  EXPECT_EQ(content->anchoredPosition, (engine::Vector2{7, 1100}));
  cards->JumpTo(0, 0.2f);  // the first card: clamped to the top
  StepFrames(13);
  EXPECT_EQ(content->anchoredPosition.y, 0);
  cards->JumpTo(42, 0.2f);  // no such card
  StepFrames(13);
  EXPECT_EQ(content->anchoredPosition.y, 0);
  cards->m_scrollRect.reset();
  EXPECT_EQ(cards->CalculateBottomIndex(), std::nullopt);
}

}  // namespace
}  // namespace widgets
