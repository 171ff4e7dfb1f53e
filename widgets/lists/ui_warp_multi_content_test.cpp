#include "widgets/lists/ui_warp_multi_content.h"
#include "engine/ui/scroll_rect.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// A vertical list on a 200 x 200 scroll view "view" with templates 0 (100 high) and 1 (50
// high) and a gap of 10; `calls` records the item callbacks as "data:template".
class MultiContentTest : public testing_support::EngineTest {
 protected:
  MultiContentTest() {
    RegisterUIWidgetComponents();
    engine::GameObject* go = engine::GameObject::Create("view");
    go->SetActive(false);
    go->AddComponent<engine::RectTransform>()->sizeDelta = {200, 200};
    m_scroll = go->AddComponent<engine::ScrollRect>();
    engine::GameObject* bar = engine::GameObject::Create("bar", go->transform());
    m_bar = bar->AddComponent<engine::CanvasGroup>();
    m_scroll->verticalScrollbar = bar;
    engine::GameObject* content = engine::GameObject::Create("content", go->transform());
    auto* contentRect = content->AddComponent<engine::RectTransform>();
    m_list = go->AddComponent<UIWarpMultiContent>();
    m_list->arrangement = UIWarpMultiContent::Arrangement::Vertical;
    m_list->cellSpace = 10;
    m_list->scrollRect = m_scroll;
    m_list->content = contentRect;
    for (float h : {100.0f, 50.0f}) {
      engine::GameObject* t = engine::GameObject::Create("t", content->transform());
      auto* r = t->AddComponent<engine::RectTransform>();
      r->sizeDelta = {200, h};
      m_list->itemTemplates.emplace_back(r);
    }
    m_list->onInitializeItem = [this](engine::GameObject* item, int data, int tpl) {
      calls.push_back(std::to_string(data) + ":" + std::to_string(tpl));
    };
  }
  // Activates the list and runs its first frame (it measures the view then).
  void Start(bool hideBars = false) {
    m_list->HideScrollBarStatic = hideBars;
    m_list->gameObject()->SetActive(true);
    Step();
  }
  engine::RectTransform* Content() { return m_list->content.get(); }
  // The live items as "name@y" in the order they became live.
  std::vector<std::string> Live() const {
    std::vector<std::string> out;
    for (const auto& h : m_list->liveItems()) {
      const UIWarpMultiContentItem* item = h.get();
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s@%g", item->gameObject()->name().c_str(),
                    item->transform()->localPosition().y);
      out.emplace_back(buf);
    }
    return out;
  }
  void ScrollTo(float y, Vector2 normalized = {0, 1}) {
    Content()->anchoredPosition = {0, y};
    m_scroll->onValueChanged.Invoke(normalized);
  }

  engine::ScrollRect* m_scroll;
  engine::CanvasGroup* m_bar;
  UIWarpMultiContent* m_list;
  std::vector<std::string> calls;
};

TEST_F(MultiContentTest, ItemsStandAtTheSumsOfTheTemplateSizesBeforeThem) {
  Start();
  m_list->Init({0, 1, 0});
  EXPECT_EQ(Content()->sizeDelta.y, 270);
  EXPECT_EQ(Live(), (std::vector<std::string>{"00@0", "01@-110", "02@-170"}));
  EXPECT_EQ(calls, (std::vector<std::string>{"0:0", "1:1", "2:0"}));
  struct Case {
    float y;
    int first;
  };
  for (const Case& c : {Case{-20, 0}, Case{105, 0}, Case{115, 1}, Case{171, 2}, Case{900, 2}}) {
    SCOPED_TRACE(c.y);
    Content()->anchoredPosition = {0, c.y};
    EXPECT_EQ(m_list->getCurScrollPerLineIndex(), c.first);
  }
}

TEST_F(MultiContentTest, ScrollingParksItemsPerTemplateAndReusesTheOldestOfTheRightOne) {
  Start();
  m_list->Init({0, 1, 0, 1, 0, 1, 0, 0});
  EXPECT_EQ(Content()->sizeDelta.y, 720);
  // From element 0 until more than one view (200) of sizes follows: elements 0..4.
  EXPECT_EQ(calls, (std::vector<std::string>{"0:0", "1:1", "2:0", "3:1", "4:0"}));
  calls.clear();
  ScrollTo(115);
  EXPECT_EQ(m_list->curScrollPerLineIndex(), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(m_list->parkedCount(0), 1);
  ScrollTo(400);
  EXPECT_EQ(m_list->curScrollPerLineIndex(), 4);
  EXPECT_EQ(calls, (std::vector<std::string>{"5:1", "6:0", "7:0"}));
  EXPECT_EQ(Live(), (std::vector<std::string>{"04@-340", "05@-450", "06@-510", "07@-620"}));
  EXPECT_EQ(m_list->parkedCount(0), 0);
  EXPECT_EQ(m_list->parkedCount(1), 1);
  // A parked item is moved to the start and named "0-1".
  const auto* parked = Content()->transform()->Find("0-1");
  ASSERT_NE(parked, nullptr);
  EXPECT_FALSE(parked->gameObject()->activeSelf());
}

TEST_F(MultiContentTest, ReInitReReportsAndReplacesItemsWhoseTemplateChanged) {
  Start();
  m_list->Init({0, 1, 0});
  Content()->anchoredPosition = {0, 5};
  calls.clear();
  m_list->Init({0, 1, 0});
  EXPECT_EQ(calls, (std::vector<std::string>{"0:0", "1:1", "2:0"}));
  EXPECT_EQ(Content()->anchoredPosition.y, 5);  // no new content size
  calls.clear();
  m_list->Init({1, 1, 0});
  EXPECT_EQ(calls, (std::vector<std::string>{"0:1", "1:1", "2:0"}));
  EXPECT_EQ(m_list->parkedCount(0), 1);
  EXPECT_EQ(Content()->sizeDelta.y, 50 + 60 + 110);
}

TEST_F(MultiContentTest, AWrongTemplateIndexIsReportedAndTheElementStaysEmpty) {
  Start();
  m_list->Init({0, 5, 0});
  EXPECT_GE(log().Count(engine::LogType::Error, "Wrong template index ! templateIdx: 5"), 1);
  EXPECT_EQ(Live(), (std::vector<std::string>{"00@0", "02@-110"}));
  EXPECT_EQ(Content()->sizeDelta.y, 210);
  m_list->InsertItemBytemplateIdx(1, 2);
  EXPECT_GE(log().Count(engine::LogType::Error, "Wrong template index ! templateIdx: 2"), 1);
  EXPECT_EQ(m_list->liveItems().size(), 2u);
}

TEST_F(MultiContentTest, ScrollBarsShowForHalfASecondAfterAMove) {
  Start(true);
  EXPECT_EQ(m_bar->alpha, 0);
  m_list->Init({0, 1, 0, 1, 0, 1, 0, 0});
  m_scroll->onValueChanged.Invoke({0, 0.998f});
  Step(0.1);
  EXPECT_EQ(m_bar->alpha, 1);
  m_scroll->onValueChanged.Invoke({0, 0.9975f});  // below 0.001: the counter runs on
  Step(0.3);
  EXPECT_EQ(m_bar->alpha, 1);
  Step(0.11);
  EXPECT_EQ(m_bar->alpha, 0);
}

TEST_F(MultiContentTest, AJumpToTheBottomOfAnElementCallsBackOnceAfterTheRefresh) {
  Start();
  m_list->Init({0, 1, 0, 1, 0, 1, 0, 0});
  int done = 0;
  int firstSeen = -1;
  m_list->JumpToIndex_Bottom(4, true, [&] {
    ++done;
    firstSeen = m_list->curScrollPerLineIndex();
  });
  ASSERT_TRUE(StepFramesUntil([&] { return done > 0; }, 10));
  EXPECT_FLOAT_EQ(Content()->anchoredPosition.y, 440 - 200);
  EXPECT_EQ(firstSeen, 2);
  StepFrames(5);
  EXPECT_EQ(done, 1);
  // Without isJumpToLast an earlier callback is dropped (and this one is never called).
  m_list->JumpToIndex_Bottom(7, true, [&] { done += 10; });
  m_list->JumpToIndex_Bottom(0, false, [&] { done += 100; });
  StepFrames(10);
  EXPECT_EQ(done, 1);
}

TEST_F(MultiContentTest, InsertOpensAGapAndRemoveClosesItAndDestroysTemplateOneItems) {
  Start();
  m_list->Init({0, 1, 0, 1, 0, 1, 0, 0});
  calls.clear();
  m_list->InsertItemBytemplateIdx(2, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"2:1"}));
  EXPECT_EQ(Live(), (std::vector<std::string>{"00@0", "01@-110", "02@-470", "03@-580", "04@-640",
                                              "02@-170"}));
  m_list->RemoveItemBydataIndex(2);
  StepFrames(1);
  EXPECT_EQ(Live(), (std::vector<std::string>{"00@0", "02@-170", "04@-340"}));
  m_list->Clear();
  EXPECT_TRUE(m_list->liveItems().empty());
  EXPECT_EQ(m_list->parkedCount(0), 3);
  EXPECT_EQ(m_list->dataTemplateList().size(), 8u);
}

TEST_F(MultiContentTest, MissingPartsAreReported) {
  Start();
  m_list->itemTemplates.clear();
  m_list->Init({0});
  EXPECT_EQ(log().Count(engine::LogType::Error,
                        "<view>是否设置了scrollRect、content和itemTemplate: "
                        "view (ScrollRect) _content (RectTransform)_0"),
            1);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace widgets
