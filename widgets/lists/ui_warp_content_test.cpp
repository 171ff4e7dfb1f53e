#include "widgets/lists/ui_warp_content.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui/scroll_rect.h"
#include "testing/engine_fixture.h"
#include "widgets/lists/warp_list_fixture_test.h"

namespace widgets {
namespace {

using engine::Vector2;
using engine::Vector3;
using Arr = UIWarpContent::Arrangement;

// A vertical list of 400 x 100 rows, five lines shown, on a 400 x 500 view; `told` collects the
// data indices the callback was given.
class WarpContentTest : public testing_support::EngineTest {
 protected:
  WarpContentTest() {
    root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::RectTransform>()->sizeDelta = {800, 600};
    list = testing_lists::BuildWarpList(root, "list");
    list->onInitializeItem = [this](engine::GameObject* go, int index) {
      told.push_back(index);
      objects.push_back(go);
    };
  }
  engine::RectTransform* Content() { return list->content.get(); }
  std::vector<int> Live() {
    std::vector<int> out;
    for (UIWarpContentItem* item : list->liveItems()) out.push_back(item->Index());
    return out;
  }
  std::vector<std::string> LiveNames() {
    std::vector<std::string> out;
    for (UIWarpContentItem* item : list->liveItems()) out.push_back(item->gameObject()->name());
    return out;
  }
  int ItemObjects() { return Content()->transform()->childCount() - 1; }  // less the template
  std::vector<int> Told() {
    std::vector<int> out;
    out.swap(told);
    return out;
  }
  // Moves the content as a scroll would and lets the view report it at the frame's end.
  void ScrollTo(float anchoredY) {
    Content()->anchoredPosition.y = anchoredY;
    Step();
  }

  engine::GameObject* root = nullptr;
  UIWarpContent* list = nullptr;
  std::vector<int> told;
  std::vector<engine::GameObject*> objects;
};

TEST_F(WarpContentTest, ItemPositionsAndContentSizeFollowTheCells) {
  struct Case {
    Arr arrangement;
    int maxPerLine;
    int index;
    Vector3 position;
  };
  list->cellWidth = 100;
  list->cellHeight = 50;
  list->cellWidthSpace = 10;
  list->cellHeightSpace = 5;
  const Case cases[] = {
      {Arr::Vertical, 1, 0, {0, 0, 0}},       {Arr::Vertical, 1, 3, {0, -165, 0}},
      {Arr::Vertical, 3, 4, {110, -55, 0}},   {Arr::Vertical, 3, -1, {-110, 0, 0}},
      {Arr::Horizontal, 2, 5, {220, -55, 0}}, {Arr::Horizontal, 1, 2, {220, 0, 0}},
      {static_cast<Arr>(7), 2, 5, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    list->arrangement = c.arrangement;
    list->maxPerLine = c.maxPerLine;
    EXPECT_EQ(list->getLocalPositionByIndex(c.index), c.position)
        << static_cast<int>(c.arrangement) << "/" << c.maxPerLine << "/" << c.index;
  }
  // 7 elements, 3 per line: 3 lines of 50 with 2 gaps of 5; only the scrolling axis changes.
  list->arrangement = Arr::Vertical;
  list->maxPerLine = 3;
  Content()->sizeDelta = {12, 34};
  list->Init(7, true);
  EXPECT_EQ(Content()->sizeDelta, (Vector2{12, 160}));
  list->arrangement = Arr::Horizontal;
  list->Init(8, true);  // 3 columns of 100 with 2 gaps of 10
  EXPECT_EQ(Content()->sizeDelta, (Vector2{320, 160}));
  list->Init(8, true);  // an equal count recomputes nothing
  Content()->sizeDelta.x = 1;
  list->Init(8, true);
  EXPECT_EQ(Content()->sizeDelta.x, 1);
}

TEST_F(WarpContentTest, ScrollingParksTheItemsThatLeaveAndReusesThemForTheLinesComingIn) {
  list->Init(100, true);
  EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(Told(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(LiveNames(), (std::vector<std::string>{"00", "01", "02", "03", "04"}));
  EXPECT_EQ(Content()->sizeDelta.y, 10000);
  // Parked walking from the last live item: 1 before 0.
  std::vector<engine::GameObject*> firstTwo{objects[1], objects[0]};
  objects.clear();
  ScrollTo(250);  // lines 2..6
  EXPECT_EQ(list->curScrollPerLineIndex(), 2);
  EXPECT_EQ(Live(), (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(Told(), (std::vector<int>{5, 6}));
  EXPECT_EQ(objects, firstTwo);  // the parked items, oldest first
  EXPECT_EQ(ItemObjects(), 5);
  // Items sit at their rows' local positions, and so their rectangles (top left pivots).
  EXPECT_EQ(list->liveItems()[3]->GetComponent<engine::RectTransform>()->anchoredPosition,
            (Vector2{0, -500}));
  ScrollTo(299);  // the same line: nothing
  EXPECT_TRUE(Told().empty());
  // Names: two digits below 10, then the plain number.
  ScrollTo(800);
  EXPECT_EQ(LiveNames(), (std::vector<std::string>{"08", "09", "10", "11", "12"}));
  EXPECT_EQ(Told(), (std::vector<int>{8, 9, 10, 11, 12}));
  // A jump back to the top: the window follows the tween as it moves the content.
  list->JumpToPosByPercent(0);
  StepFrames(10);
  EXPECT_EQ(list->curScrollPerLineIndex(), 0);
  EXPECT_EQ(LiveNames().size(), 5u);
  EXPECT_EQ(ItemObjects(), 5);
}

TEST_F(WarpContentTest, FewElementsEmptyInitsAndClearing) {
  list->Init(3, true);
  EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ItemObjects(), 3);
  Told();
  // Init(0) parks every item and leaves the count and the content size as they were.
  list->Init(0, true);
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(list->dataCount(), 3);
  EXPECT_EQ(Content()->sizeDelta.y, 300);
  ASSERT_EQ(list->parkedItems().size(), 3u);
  for (UIWarpContentItem* item : list->parkedItems()) {
    EXPECT_EQ(item->Index(), -1);
    EXPECT_EQ(item->gameObject()->name(), "0-1");
    EXPECT_FALSE(item->gameObject()->activeSelf());
  }
  EXPECT_TRUE(Told().empty());  // parking reports nothing
  // Clear on a horizontal list keeps its x; a vertical one goes back to the top.
  list->arrangement = Arr::Horizontal;
  Content()->anchoredPosition = {-130, 40};
  list->Clear();
  EXPECT_EQ(Content()->anchoredPosition, (Vector2{-130, 0}));
  // A list item destroyed from outside is dropped rather than parked.
  list->arrangement = Arr::Vertical;
  list->Init(2, true);
  engine::Object::DestroyImmediate(list->liveItems()[0]->gameObject());
  list->Clear();
  EXPECT_EQ(list->parkedItems().size(), 2u);
}

TEST_F(WarpContentTest, PositionsPastTheEndsAndAtTheEdgesDoNotRefresh) {
  struct Case {
    Arr arrangement;
    Vector2 position;
    bool refreshes;
  };
  const Case cases[] = {
      {Arr::Vertical, {0, 0.5f}, true},    {Arr::Vertical, {0, 1}, false},
      {Arr::Vertical, {0, -3.9f}, true},   {Arr::Vertical, {0, -4}, false},
      {Arr::Horizontal, {0.5f, 0}, true},  {Arr::Horizontal, {0, 0.5f}, false},
      {Arr::Horizontal, {1, 0.5f}, false},
  };
  for (const Case& c : cases) {
    list->arrangement = c.arrangement;
    list->Init(100, true);
    Content()->anchoredPosition = {-1200, 300};  // line 3 either way
    list->scrollRect->onValueChanged.Invoke(c.position);
    EXPECT_EQ(list->curScrollPerLineIndex(), c.refreshes ? 3 : 0)
        << static_cast<int>(c.arrangement) << " " << c.position.x << "," << c.position.y;
  }
}

TEST_F(WarpContentTest, JumpsTweenTheContentWithinItsRange) {
  struct Case {
    float percent;
    float y;
  };
  list->Init(20, true);  // 2000 high in a 500 view: 1500 to scroll
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c :
       {Case{0.5f, 750}, Case{2, 1500}, Case{-1, 0}, Case{1, 1500}, Case{nan, 1500}}) {
    list->JumpToPosByPercent(c.percent);
    StepFrames(12);  // 0.1 s
    EXPECT_FLOAT_EQ(Content()->anchoredPosition.y, c.y) << c.percent;
  }
  EXPECT_EQ(Live(), (std::vector<int>{15, 16, 17, 18, 19}));
  // To an index: its row at the top, no further than the end.
  list->JumpToIndex(3);
  StepFrames(2);
  EXPECT_FLOAT_EQ(Content()->anchoredPosition.y, 300);
  list->JumpToIndex(19);
  StepFrames(2);
  EXPECT_FLOAT_EQ(Content()->anchoredPosition.y, 1500);
  // The new jump: row idx - 1's far edge at the viewport's far edge once past the viewport.
  list->JumpToIndex_New(9);  // d = 800 > 500: 100 + 800 - 500
  StepFrames(31);
  EXPECT_FLOAT_EQ(Content()->anchoredPosition.y, 400);
  list->JumpToIndex_New(3);  // d = 200: back to the start
  StepFrames(31);
  EXPECT_FLOAT_EQ(Content()->anchoredPosition.y, 0);
  // A content shorter than the view has nothing to scroll through.
  list->Init(2, true);
  list->JumpToPosByPercent(1);
  StepFrames(12);
  EXPECT_FLOAT_EQ(Content()->anchoredPosition.y, 0);
}

TEST_F(WarpContentTest, RemovingAndInsertingKeepTheListAlive) {
  list->Init(100, true);
  Told();
  list->RemoveItem(1);
  EXPECT_EQ(list->dataCount(), 99);
  EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2, 3, 4}));  // 2..4 moved up, 4 filled in
  EXPECT_EQ(Told(), (std::vector<int>{3, 2, 1, 4}));     // walked from the last live item
  EXPECT_EQ(Content()->sizeDelta.y, 9900);
  // The list still follows its scroll view.
  ScrollTo(250);
  EXPECT_EQ(Live(), (std::vector<int>{2, 3, 4, 5, 6}));
  list->InsertItem(3);
  EXPECT_EQ(list->dataCount(), 100);
  EXPECT_EQ(Told(), (std::vector<int>{5, 6, 3, 4, 5, 6}));  // the scroll's two, then 3.. again
  EXPECT_EQ(ItemObjects(), 5);
  // Out of range: nothing.
  list->RemoveItem(100);
  list->InsertItem(-1);
  EXPECT_EQ(list->dataCount(), 100);
  // Removing from a list whose elements are all shown destroys the item of the element.
  list->Init(3, true);
  list->RemoveItem(0);
  Step();  // destruction at the frame's end
  EXPECT_EQ(Live(), (std::vector<int>{0, 1}));
  EXPECT_EQ(LiveNames(), (std::vector<std::string>{"00", "01"}));
  // Inserting into a list with no element shows it.
  list->RemoveItem(0);
  list->RemoveItem(0);
  Step();
  Told();
  list->InsertItem(0);
  EXPECT_EQ(Live(), (std::vector<int>{0}));
  EXPECT_EQ(Told(), (std::vector<int>{0}));
}

TEST_F(WarpContentTest, ADraggedListRebindsOnlyTheRowsComingIn) {
  list->Init(300, true);
  Told();
  engine::GameObject* view = list->gameObject();
  engine::UIInput::Pointer(view, engine::PointerEvent::BeginDrag, {nullptr, {0, 0}, {}});
  for (int f = 1; f <= 10; ++f) {
    engine::UIInput::Pointer(view, engine::PointerEvent::Drag, {nullptr, {0, f * 30.0f}, {}});
    Step();
  }
  EXPECT_EQ(Live(), (std::vector<int>{3, 4, 5, 6, 7}));
  EXPECT_EQ(Told(), (std::vector<int>{5, 6, 7}));
  engine::UIInput::Pointer(view, engine::PointerEvent::EndDrag, {nullptr, {0, 300}, {}});
  StepFrames(300);  // the glide goes on and stops
  const int line = list->curScrollPerLineIndex();
  EXPECT_GT(line, 3);
  std::vector<int> expect;
  for (int i = 8; i <= line + 4; ++i) expect.push_back(i);
  EXPECT_EQ(Told(), expect);  // every row that came in, once, in order
  EXPECT_EQ(ItemObjects(), 5);
}

TEST_F(WarpContentTest, AListWithoutItsPartsLogsAndDoesNothing) {
  list->content.reset();
  list->Init(10, true);
  EXPECT_EQ(log().Count("异常:请检测<list>"), 1);
  EXPECT_EQ(log().Count("list (ScrollRect) __item (GameObject)"), 1);
  EXPECT_TRUE(Live().empty());
}

}  // namespace
}  // namespace widgets
