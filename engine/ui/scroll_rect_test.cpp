#include "engine/ui/scroll_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui/scroll_view_fixture_test.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

// A vertical view 400 x 500 over a content 1000 high; `moves` records the positions the
// value-changed listeners got.
class ScrollRectTest : public testing_support::EngineTest {
 protected:
  ScrollRectTest() {
    root = GameObject::Create("Canvas");
    root->AddComponent<RectTransform>()->sizeDelta = {800, 600};
    view = testing_ui::BuildScrollView(root, "scroll");
    view->horizontal = false;
    content = view->content();
    content->sizeDelta.y = 1000;
    Step();  // the view's first frame reports where the content is
    view->onValueChanged.AddListener([this](Vector2 p) { moves.push_back(p.y); });
  }
  void Drag(std::vector<float> pointerYs) {
    UIInput::Pointer(view->gameObject(), PointerEvent::BeginDrag, {nullptr, {0, 0}, {}});
    for (float y : pointerYs) {
      UIInput::Pointer(view->gameObject(), PointerEvent::Drag, {nullptr, {0, y}, {}});
      Step();
    }
    UIInput::Pointer(view->gameObject(), PointerEvent::EndDrag,
                     {nullptr, {0, pointerYs.back()}, {}});
  }
  float Y() const { return content->anchoredPosition.y; }

  GameObject* root = nullptr;
  ScrollRect* view = nullptr;
  RectTransform* content = nullptr;
  std::vector<float> moves;
};

TEST_F(ScrollRectTest, BoundsAndNormalisedPositionFollowTheContent) {
  EXPECT_EQ(view->viewBounds(), (UIBounds{{0, -500}, {400, 0}}));
  EXPECT_EQ(view->contentBounds(), (UIBounds{{0, -1000}, {400, 0}}));
  struct Case {
    float anchoredY;
    float normalisedY;
  };
  for (const Case& c :
       {Case{0, 1}, Case{250, 0.5f}, Case{500, 0}, Case{-100, 1.2f}, Case{700, -0.4f}}) {
    content->anchoredPosition.y = c.anchoredY;
    EXPECT_FLOAT_EQ(view->normalizedPosition().y, c.normalisedY) << c.anchoredY;
  }
  // Setting the position moves the content, clamped to the ends, and tells the listeners once.
  moves.clear();
  view->set_normalizedPosition({0, 0.25f});
  EXPECT_FLOAT_EQ(Y(), 375);
  view->set_normalizedPosition({0, -3});
  EXPECT_FLOAT_EQ(Y(), 500);
  EXPECT_EQ(moves, (std::vector<float>{0.25f, 0}));
  Step();
  EXPECT_EQ(moves.size(), 2u);  // no second report for the same move
  // A content shorter than the view counts as the view's size.
  content->sizeDelta.y = 200;
  content->anchoredPosition.y = 0;
  EXPECT_EQ(view->contentBounds(), (UIBounds{{0, -500}, {400, 0}}));
}

TEST_F(ScrollRectTest, ADragMovesTheContentAndItGlidesOnSlowingDown) {
  Drag({10, 20, 30, 40});  // the pointer moves up: the content follows (later rows show)
  EXPECT_FLOAT_EQ(Y(), 40);
  EXPECT_EQ(moves.size(), 4u);  // one report per moved frame
  EXPECT_FLOAT_EQ(moves.back(), 1 - 40.0f / 500);
  // The release leaves the drag's velocity (a blend toward 600 units/s), which decays.
  const float v0 = view->velocity.y;
  EXPECT_GT(v0, 300);
  EXPECT_LT(v0, 600);
  Step();
  EXPECT_NEAR(view->velocity.y, v0 * std::pow(0.135f, 1 / 60.0f), 0.01f);
  EXPECT_NEAR(Y(), 40 + view->velocity.y / 60, 0.01f);
  StepFrames(600);
  EXPECT_EQ(view->velocity.y, 0);
  const float rest = Y();
  EXPECT_GT(rest, 100);
  EXPECT_LT(rest, 500);
  const size_t reports = moves.size();
  StepFrames(10);
  EXPECT_EQ(moves.size(), reports);  // at rest: no more reports
  // Without inertia the content stops where the finger left it.
  view->inertia = false;
  Drag({10, 20});
  StepFrames(5);
  EXPECT_FLOAT_EQ(Y(), rest + 20);
}

TEST_F(ScrollRectTest, MovementModesBoundThePullPastTheEnds) {
  struct Case {
    ScrollRect::MovementType mode;
    float pulledY;   // after dragging 200 past the top
    float restingY;  // after a second of frames
  };
  // Elastic: the rubber band leaves 1 - 1 / (200 * 0.55 / 500 + 1) of the view's 500 (90.16).
  const Case cases[] = {
      {ScrollRect::MovementType::Elastic, -90.1639f, 0},
      {ScrollRect::MovementType::Clamped, 0, 0},
      {ScrollRect::MovementType::Unrestricted, -200, -200},
  };
  for (const Case& c : cases) {
    content->anchoredPosition.y = 0;
    view->StopMovement();
    view->movementType = c.mode;
    view->inertia = false;
    Drag({-100, -200});
    EXPECT_NEAR(Y(), c.pulledY, 0.01f) << static_cast<int>(c.mode);
    StepFrames(60);
    EXPECT_NEAR(Y(), c.restingY, 0.05f) << static_cast<int>(c.mode);
  }
  // The elastic view springs back within about its elasticity (0.1 s), reporting positions above 1.
  view->movementType = ScrollRect::MovementType::Elastic;
  content->anchoredPosition.y = 0;
  Drag({-200});
  moves.clear();
  StepFrames(30);
  ASSERT_FALSE(moves.empty());
  EXPECT_GT(moves.front(), 1);
  EXPECT_NEAR(Y(), 0, 0.5f);
}

TEST_F(ScrollRectTest, ContentMovedFromOutsideIsReportedAtTheFrameEnd) {
  content->anchoredPosition.y = 125;
  EXPECT_TRUE(moves.empty());
  Step();
  EXPECT_EQ(moves, (std::vector<float>{0.75f}));
  // A drag that starts on a disabled view does nothing.
  view->set_enabled(false);
  Drag({50});
  EXPECT_FLOAT_EQ(Y(), 125);
}

}  // namespace
}  // namespace engine
