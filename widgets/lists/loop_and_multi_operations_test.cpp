// The looping centred list and the multi-template list driven by the panel manager's widget
// operations from Lua: every item becomes an item of the panel, and the scripts learn the item
// and data indices (and templates) of what each item shows and of what is centred.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_fixture_test.h"
#include "widgets/lists/ui_warp_loop_content.h"
#include "widgets/lists/ui_warp_multi_content.h"
#include "widgets/ui_widget_components.h"

namespace widgets {
namespace {

using ui::testing_ui::WidgetTest;

// The panel holds a carousel "loop" (a 600 x 100 scroll view, content "loop/content", template
// "cell" of 100 x 100, default gap 10) and a vertical multi-template list "multi" (a 200 x 200
// scroll view, templates "a" 100 high and "b" 50 high, gap 10). `seen` and `chosen` collect what
// the Lua callbacks were told, as "subpid:item:data".
class WarpLoopOperationsTest : public WidgetTest {
 protected:
  WarpLoopOperationsTest()
      : WidgetTest([](WidgetTest& t, engine::GameObject* root) {
          RegisterUIWidgetComponents();
          engine::GameObject* loop = t.Child(root, "loop");
          loop->GetComponent<engine::RectTransform>()->sizeDelta = {600, 100};
          loop->AddComponent<engine::ScrollRect>();
          engine::GameObject* content = t.Child(loop, "content");
          engine::GameObject* cell = t.Child(content, "cell");
          auto* list = loop->AddComponent<UIWarpLoopContent>();
          list->defaultCellSpace = 10;
          list->content = content->GetComponent<engine::RectTransform>();
          list->itemTemplate = cell->GetComponent<engine::RectTransform>();
          engine::GameObject* multi = t.Child(root, "multi");
          multi->GetComponent<engine::RectTransform>()->sizeDelta = {200, 200};
          auto* scroll = multi->AddComponent<engine::ScrollRect>();
          engine::GameObject* rows = t.Child(multi, "rows");
          auto* mlist = multi->AddComponent<UIWarpMultiContent>();
          mlist->arrangement = UIWarpMultiContent::Arrangement::Vertical;
          mlist->cellSpace = 10;
          mlist->scrollRect = scroll;
          mlist->content = rows->GetComponent<engine::RectTransform>();
          for (auto [name, h] : {std::pair{"a", 100.0f}, std::pair{"b", 50.0f}}) {
            auto* r = t.Child(rows, name)->GetComponent<engine::RectTransform>();
            r->sizeDelta = {200, h};
            mlist->itemTemplates.emplace_back(r);
          }
        }) {
    Run(R"(
      loop = reg("UIWarpLoopContent", "loop"); multi = reg("UIWarpMultiContent", "multi")
      seen = {}; chosen = {}
      subpids = {}; nsub = 0
      function note(sub, ...)
        seen[#seen + 1] = table.concat({sub, ...}, ":")
        if not subpids[sub] then subpids[sub] = true; nsub = nsub + 1 end
      end
      function pick(...) chosen[#chosen + 1] = table.concat({...}, ":") end
      -- The item and data indices of what was told, without the subpids.
      function told(list)
        local out = {}
        for i, s in ipairs(list) do out[i] = s:match('^%d+:(.*)') end
        return table.concat(out, ",")
      end
    )");
  }
  UIWarpLoopContent* Loop() { return Get<UIWarpLoopContent>("loop"); }
  int CreateCalls(const std::string& module) {
    int n = 0;
    for (const std::string& c : lua.calls) n += c.rfind(module + ".Create(", 0) == 0;
    return n;
  }
};

TEST_F(WarpLoopOperationsTest, ItemsAndSelectionsReachTheScriptsAsPanelItems) {
  Run("PM.InitWarpLoopContent(pid, loop, 'Loop', 3, note, pick)");
  EXPECT_EQ(Eval("told(seen)"), "0:0,1:1,2:2");
  EXPECT_EQ(Eval("told(chosen)"), "0:0");
  EXPECT_EQ(Eval("nsub"), "3");
  EXPECT_EQ(CreateCalls("Loop"), 4);  // each item callback and the selection bind the item
  // The selection names the centred item's subpid, the one its item callback got.
  EXPECT_EQ(Eval("chosen[1]:match('^%d+')"), Eval("seen[1]:match('^%d+')"));
  EXPECT_FLOAT_EQ(Loop()->cellSpace(), 100);

  Run("panel:SetWarpLoopContentMoveDuration(loop, 0.2)");
  EXPECT_FLOAT_EQ(Loop()->moveDuration, 0.2f);
  Run("seen = {}; chosen = {}; PM.SetWarpLoopContentIndex(pid, loop, 2, true)");
  StepFrames(2);
  EXPECT_EQ(Eval("told(chosen)"), "2:2");
  EXPECT_EQ(Eval("#seen"), "0");
  EXPECT_FLOAT_EQ(Loop()->content->anchoredPosition.x, -400);

  // Without a selection function the list keeps the one it had: Init puts the content back
  // at the start (item 0 centred), then item 1 is selected.
  Run("chosen = {}; PM.InitWarpLoopContent(pid, loop, 'Loop', 3, note, nil)");
  Run("PM.SetWarpLoopContentIndex(pid, loop, 1, true)");
  StepFrames(2);
  EXPECT_EQ(Eval("told(chosen)"), "0:0,1:1");

  Run("PM.ClearWarpLoopContent(pid, loop)");
  EXPECT_TRUE(Loop()->liveItems().empty());
  EXPECT_EQ(Loop()->curDataIndex(), -1);
  EXPECT_EQ(Loop()->dataCount(), 3);
  // The parked items come back: they stay the same three panel items.
  Run("seen = {}; PM.InitWarpLoopContent(pid, loop, 'Loop', 3, note, pick)");
  EXPECT_EQ(Eval("told(seen)"), "0:0,1:1,2:2");
  EXPECT_EQ(Eval("nsub"), "3");
}

TEST_F(WarpLoopOperationsTest, MultiTemplateItemsTellTheirTemplateAndJumpsCallBackWhenDone) {
  StepFrames(1);  // the list measures its view in its first frame
  Run("PM.InitWarpMultiContent(pid, multi, 'Cell', {0, 1, 0, 1, 0, 1, 0, 0}, note)");
  EXPECT_EQ(Eval("told(seen)"), "0:0,1:1,2:0,3:1,4:0");
  EXPECT_EQ(Eval("nsub"), "5");
  auto* multi = Get<UIWarpMultiContent>("multi");

  Run("seen = {}; done = 0; PM.JumpToIndex_Bottom_MultiWarp(pid, multi, 7, true, "
      "function() done = done + 1 end)");
  EXPECT_EQ(Eval("done"), "0");
  StepFrames(6);
  EXPECT_EQ(Eval("done"), "1");
  // The content's far edge (720) at the view's: the window is elements 6 and 7, which re-use
  // parked items of their template.
  EXPECT_FLOAT_EQ(multi->content->anchoredPosition.y, 520);
  EXPECT_EQ(multi->curScrollPerLineIndex(), 6);
  EXPECT_EQ(Eval("told(seen)"), "6:0,7:0");
  EXPECT_EQ(Eval("nsub"), "5");

  Run("seen = {}; PM.InsertItemBytemplateIdx(pid, multi, 0, 1)");
  EXPECT_EQ(Eval("told(seen)"), "0:1");
  Run("PM.RemoveItemBydataIndex(pid, multi, 0)");
  Run("PM.ClearWarpMultiContent(pid, multi)");
  EXPECT_TRUE(multi->liveItems().empty());
  EXPECT_FLOAT_EQ(multi->content->anchoredPosition.y, 0);
}

}  // namespace
}  // namespace widgets
