#include "widgets/lists/ui_warp_loop_content.h"
#include "engine/ui/scroll_rect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"
#include "widgets/ui_widget_components.h"

namespace widgets {
namespace {

using engine::Vector2;

// A carousel on a scroll view of `view` size with a content "content" and a template "cell" of
// `cell` size; `calls` records the item callbacks as "item:data" and `chosen` the selections.
class LoopContentTest : public testing_support::EngineTest {
 protected:
  struct Setup {
    bool vertical = false;
    bool endless = false;
    Vector2 view{600, 100};
    Vector2 cell{100, 100};
    float defaultCellSpace = 10;
  };
  LoopContentTest() { RegisterUIWidgetComponents(); }

  UIWarpLoopContent* Make(const Setup& s) {
    engine::GameObject* go = engine::GameObject::Create("carousel");
    go->SetActive(false);
    go->AddComponent<engine::RectTransform>()->sizeDelta = s.view;
    m_scroll = go->AddComponent<engine::ScrollRect>();
    engine::GameObject* content = engine::GameObject::Create("content", go->transform());
    auto* contentRect = content->AddComponent<engine::RectTransform>();
    engine::GameObject* cell = engine::GameObject::Create("cell", content->transform());
    auto* cellRect = cell->AddComponent<engine::RectTransform>();
    cellRect->sizeDelta = s.cell;
    m_list = go->AddComponent<UIWarpLoopContent>();
    m_list->arrangement = s.vertical ? UIWarpLoopContent::Arrangement::Vertical
                                     : UIWarpLoopContent::Arrangement::Horizontal;
    m_list->isEndless = s.endless;
    m_list->defaultCellSpace = s.defaultCellSpace;
    m_list->content = contentRect;
    m_list->itemTemplate = cellRect;
    m_list->onInitializeItem = [this](engine::GameObject* item, int index, int data) {
      EXPECT_EQ(item->name(), std::to_string(index));
      calls.push_back(std::to_string(index) + ":" + std::to_string(data));
    };
    m_list->onSelectIndex = [this](engine::GameObject*, int index, int data) {
      chosen.push_back(std::to_string(index) + ":" + std::to_string(data));
    };
    go->SetActive(true);
    return m_list;
  }
  engine::RectTransform* Content() { return m_list->content.get(); }
  // The live items as "item:data@x,y" in the order they became live.
  std::vector<std::string> Live() const {
    std::vector<std::string> out;
    for (const auto& h : m_list->liveItems()) {
      const UIWarpLoopContentItem* item = h.get();
      const Vector2 p = item->rectTransform()->anchoredPosition;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%d:%d@%g,%g", item->Index(), item->dataIndex, p.x, p.y);
      out.emplace_back(buf);
    }
    return out;
  }
  // The scroll view reports a move of the content to `anchored` (as the engine does when the
  // content moves).
  void ScrollTo(Vector2 anchored) {
    Content()->anchoredPosition = anchored;
    m_scroll->onValueChanged.Invoke(m_scroll->normalizedPosition());
  }
  void Drag(engine::PointerEvent kind, Vector2 delta = {}) {
    engine::PointerEventData data;
    data.delta = delta;
    engine::UIInput::Pointer(m_list->gameObject(), kind, data);
  }
  bool Settle() {
    return StepFramesUntil([&] { return !m_list->isCentring(); }, 60);
  }

  engine::ScrollRect* m_scroll = nullptr;
  UIWarpLoopContent* m_list = nullptr;
  std::vector<std::string> calls;
  std::vector<std::string> chosen;
};

TEST_F(LoopContentTest, InitSpreadsTheGapSizesTheContentAndFillsTheWindow) {
  struct Case {
    const char* name;
    Setup setup;
    int count;
    float cellSpace;
    Vector2 contentSize;
    std::vector<std::string> live;
  };
  Setup vertical;
  vertical.vertical = true;
  vertical.view = {100, 400};
  vertical.defaultCellSpace = 20;
  Setup endless;
  endless.endless = true;
  endless.view = {500, 100};
  endless.defaultCellSpace = 0;
  const Case cases[] = {
      // Three 100-wide items in 600: the gap becomes 100 (step 200), the content 1000 wide.
      {"horizontal, bounded", {}, 3, 100, {1000, 100}, {"0:0@300,0", "1:1@500,0", "2:2@700,0"}},
      // Ten 100-high items do not fit in 400: the default gap, step 120.
      {"vertical, bounded",
       vertical,
       10,
       20,
       {100, 1480},
       {"0:0@0,-200", "1:1@0,-320", "2:2@0,-440"}},
      // Endless: the window runs over item indices -2..3, data repeated.
      {"horizontal, endless",
       endless,
       5,
       0,
       {100, 100},
       {"-2:3@-200,0", "-1:4@-100,0", "0:0@0,0", "1:1@100,0", "2:2@200,0", "3:3@300,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    chosen.clear();
    Make(c.setup)->Init(c.count);
    EXPECT_FLOAT_EQ(m_list->cellSpace(), c.cellSpace);
    EXPECT_EQ(Content()->sizeDelta, c.contentSize);
    EXPECT_EQ(Live(), c.live);
    std::vector<std::string> reported;
    for (const std::string& l : c.live) reported.push_back(l.substr(0, l.find('@')));
    EXPECT_EQ(calls, reported);
    EXPECT_EQ(chosen, (std::vector<std::string>{"0:0"}));
    EXPECT_EQ(m_scroll->movementType, c.setup.endless
                                          ? engine::ScrollRect::MovementType::Unrestricted
                                          : engine::ScrollRect::MovementType::Elastic);
    EXPECT_EQ(m_scroll->horizontal, !c.setup.vertical);
  }
}

TEST_F(LoopContentTest, CentringMovesTheContentAndReportsEachNewCentreOnce) {
  Make({})->Init(3);
  ASSERT_TRUE(Settle());
  chosen.clear();
  calls.clear();
  m_list->SelectIndex(2, true);
  Step();
  EXPECT_FALSE(m_list->isCentring());
  EXPECT_FLOAT_EQ(Content()->anchoredPosition.x, -400);
  EXPECT_EQ(chosen, (std::vector<std::string>{"2:2"}));
  EXPECT_TRUE(calls.empty());  // every item was live already
  // Centring again on the centred item says nothing.
  m_list->SelectIndex(2, true);
  Step();
  EXPECT_EQ(chosen.size(), 1u);
  // Not jumping, the glide takes moveDuration (from the frame after the call).
  m_list->SelectIndex(0, false);
  StepFrames(24);
  EXPECT_TRUE(m_list->isCentring());
  StepFrames(8);
  EXPECT_FALSE(m_list->isCentring());
  EXPECT_FLOAT_EQ(Content()->anchoredPosition.x, 0);
  EXPECT_EQ(chosen, (std::vector<std::string>{"2:2", "0:0"}));
}

TEST_F(LoopContentTest, EndlessItemsShowTheDataModuloTheCount) {
  Setup endless;
  endless.endless = true;
  endless.view = {500, 100};
  endless.defaultCellSpace = 0;
  Make(endless)->Init(5);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "-1:4"), calls.end());
  calls.clear();
  m_list->SelectIndex(7, true);
  Step();
  // Items 5..10 came in (4 and below went out but -2..3 overlap 5..10 nowhere).
  EXPECT_EQ(calls, (std::vector<std::string>{"5:0", "6:1", "7:2", "8:3", "9:4", "10:0"}));
  EXPECT_EQ(chosen.back(), "7:2");
  EXPECT_FLOAT_EQ(Content()->anchoredPosition.x, -700);
  // Items are reused: never more than the window's six.
  EXPECT_EQ(static_cast<int>(m_list->liveItems().size()) + m_list->parkedCount(), 6);
}

TEST_F(LoopContentTest, ADragEndsInAGlideToTheNearestItemOnceTheContentSlowsDown) {
  Make({})->Init(5);  // 5 items of 100 in 600: gap 20, step 120
  ASSERT_TRUE(Settle());
  chosen.clear();
  Drag(engine::PointerEvent::BeginDrag);
  for (float x : {-200.0f, -500.0f, -700.0f}) {
    Drag(engine::PointerEvent::Drag, {-100, 0});
    ScrollTo({x, 0});
    Step();
  }
  EXPECT_FALSE(m_list->isCentring());  // no snap while dragging
  Drag(engine::PointerEvent::EndDrag, {-3, 0});
  EXPECT_FALSE(m_list->isCentring());
  // Still fast (10 units in a 1/60 s frame): no snap; slower than 100 units/s: snap.
  ScrollTo({-710, 0});
  EXPECT_FALSE(m_list->isCentring());
  Step();
  ScrollTo({-711, 0});
  EXPECT_TRUE(m_list->isCentring());
  ASSERT_TRUE(Settle());
  // Past the last item the centre index is the last one.
  EXPECT_NEAR(Content()->anchoredPosition.x, -480, 1e-3);
  EXPECT_EQ(m_list->curDataIndex(), 4);
  EXPECT_EQ(chosen.back(), "4:4");
  // A drag released without motion snaps at once.
  Drag(engine::PointerEvent::BeginDrag);
  ScrollTo({-300, 0});
  Step();
  Drag(engine::PointerEvent::EndDrag, {0.001f, 0});
  EXPECT_TRUE(m_list->isCentring());
  ASSERT_TRUE(Settle());
  EXPECT_NEAR(Content()->anchoredPosition.x, -360, 1e-3);
}

TEST_F(LoopContentTest, ClearThenInitStartsAgainFromItemZero) {
  Make({})->Init(3);
  m_list->SelectIndex(0, true);
  Step();
  chosen.clear();
  m_list->Clear();
  EXPECT_TRUE(m_list->liveItems().empty());
  EXPECT_EQ(m_list->parkedCount(), 3);
  EXPECT_EQ(m_list->curDataIndex(), -1);
  calls.clear();
  m_list->Init(3);
  EXPECT_EQ(Content()->anchoredPosition, (Vector2{0, 0}));
  EXPECT_EQ(chosen, (std::vector<std::string>{"0:0"}));
  // Parked items come back oldest first, with fresh data indices.
  EXPECT_EQ(calls, (std::vector<std::string>{"0:0", "1:1", "2:2"}));
}

TEST_F(LoopContentTest, AnEndlessCarouselWithoutElementsShowsNothing) {
  Setup endless;
  endless.endless = true;
  Make(endless);
  m_list->SelectIndex(3, true);
  StepFrames(3);
  Drag(engine::PointerEvent::BeginDrag);
  Drag(engine::PointerEvent::EndDrag);
  StepFrames(40);
  EXPECT_TRUE(m_list->liveItems().empty());
  EXPECT_EQ(m_list->parkedCount(), 0);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(chosen.empty());
}

TEST_F(LoopContentTest, MissingPartsAreReported) {
  engine::GameObject* bare = engine::GameObject::Create("bare");
  bare->AddComponent<engine::RectTransform>();
  bare->AddComponent<UIWarpLoopContent>()->Init(3);
  EXPECT_EQ(log().Count(engine::LogType::Error, "UIWarpLoopContent must be placed on a ScrollRect"),
            1);
  EXPECT_EQ(log().Count(engine::LogType::Error,
                        "异常:请检测<bare>是否设置了scrollRect、content和itemTemplate:  __3"),
            1);
  Make({});
  m_list->itemTemplate = nullptr;
  m_list->Init(2);
  EXPECT_EQ(log().Count(engine::LogType::Error,
                        "<carousel>是否设置了scrollRect、content和itemTemplate: carousel "
                        "(ScrollRect) _content (RectTransform)_2"),
            1);
  EXPECT_TRUE(m_list->liveItems().empty());
}

}  // namespace
}  // namespace widgets
