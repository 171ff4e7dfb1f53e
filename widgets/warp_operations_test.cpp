// The recycled-list operations from Lua: every item object a list makes becomes an item of the
// panel, and the scripts learn which data row it shows whenever it is rebound.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/ui_components.h"
#include "ui/widget_fixture_test.h"
#include "widgets/lists/ui_warp_content.h"
#include "widgets/lists/ui_warp_multi_content.h"
#include "widgets/lists/warp_list_fixture_test.h"
#include "widgets/ui_widget_components.h"

namespace widgets {
namespace {

using ui::testing_ui::WidgetTest;

// The panel holds a list "list" of three visible rows of 100 on a view 500 high and a
// multi-template list "multi" (templates "a" and "b").
// `seen` collects what each Lua callback was told, as "subpid:row[:more]".
class WarpTest : public WidgetTest {
 protected:
  WarpTest()
      : WidgetTest([](WidgetTest& t, engine::GameObject* root) {
          RegisterUIWidgetComponents();
          testing_lists::BuildWarpList(root, "list", 3);
          engine::GameObject* multi = t.Child(root, "multi");
          multi->AddComponent<UIWarpMultiContent>();
          t.Child(multi, "a");
          t.Child(multi, "b");
        }) {
    Run(R"(
      list = reg("UIWarpContent", "list"); multi = reg("UIWarpMultiContent", "multi")
      txt = reg("Text", "txt")
      seen = {}
      function note(...) seen[#seen + 1] = table.concat({...}, ":") end
      function seenText() local s = table.concat(seen, ","); seen = {}; return s end
    )");
  }
  UIWarpContent* List() { return Get<UIWarpContent>("list"); }
  // Item objects the list made (the content's children less the template).
  int ListItems() { return List()->content->transform()->childCount() - 1; }
  // A jump of the list by index, with the frames its tween takes.
  void JumpListTo(int row) {
    Run("PM.JumpToIndex(pid, list, " + std::to_string(row) + ")");
    StepFrames(2);
  }
  int CreateCalls(const std::string& module) {
    int n = 0;
    for (const std::string& c : lua.calls) n += c.rfind(module + ".Create(", 0) == 0;
    return n;
  }
};

TEST_F(WarpTest, ThreeItemsOverAHundredRowsStayThreeItemsOfThePanel) {
  Run("PM.InitWarpContent(pid, list, 'RowItem', 100, true, note)");
  std::string first = Eval("seenText()");
  EXPECT_EQ(ListItems(), 3);
  // The items get the next free indexes of the panel's cache, one each.
  int base = static_cast<int>(panel->behaviourCache.size()) - 3;
  std::string expect;
  for (int i = 0; i < 3; ++i)
    expect += (i ? "," : "") + std::to_string(base + i) + ":" + std::to_string(i);
  EXPECT_EQ(first, expect);
  EXPECT_EQ(lua.Count("RowItem.Create(" + std::to_string(pid) + "," + std::to_string(base) + ",0)"),
            1);

  // Scroll one row at a time to the end (row 95 at the top, the last of 9500 to scroll): each
  // step rebinds one item to the row coming in.
  for (int row = 1; row <= 95; ++row) JumpListTo(row);
  Run(R"(
    subpids = {}; rows = {}
    for _, s in ipairs(seen) do
      local sp, row = s:match('(%d+):(%d+)'); subpids[sp] = true; rows[#rows + 1] = row
    end
    nsub = 0; for _ in pairs(subpids) do nsub = nsub + 1 end
  )");
  EXPECT_EQ(Eval("nsub"), "3");
  EXPECT_EQ(Eval("#rows"), "95");
  EXPECT_EQ(Eval("rows[1] .. ',' .. rows[95]"), "3,97");
  EXPECT_EQ(ListItems(), 3);
  EXPECT_EQ(CreateCalls("RowItem"), 98);  // once per row shown, with that row
  EXPECT_EQ(panel->behaviourCache.size(), static_cast<size_t>(base + 3));
  // The row an item shows follows the item: row 96 is on the item that showed row 0 (96 = 3*32).
  EXPECT_EQ(
      lua.Count("RowItem.Create(" + std::to_string(pid) + "," + std::to_string(base) + ",96)"), 1);

  // Jumping back by fraction (the window follows the content to the top) and by index; a jump
  // within view rebinds nothing.
  Run("seen = {}; PM.JumpToPosByPercent(pid, list, 0)");
  StepFrames(10);
  EXPECT_EQ(List()->curScrollPerLineIndex(), 0);
  std::set<int> shown;
  for (UIWarpContentItem* item : List()->liveItems()) shown.insert(item->Index());
  EXPECT_EQ(shown, (std::set<int>{0, 1, 2}));
  Run("seen = {}; PM.JumpToIndexNew(pid, list, 1)");
  StepFrames(40);
  EXPECT_EQ(Eval("#seen"), "0");
}

TEST_F(WarpTest, EmptyModuleSkipsTheCreateCallAndLuaErrorsDoNotStopTheList) {
  Run(R"(
    PM.InitWarpContent(pid, list, '', 10, true, function(sp, row)
      if row == 4 then error("row four is broken") end
      note(sp, row)
    end)
  )");
  EXPECT_EQ(CreateCalls(""), 0);
  EXPECT_EQ(Eval("#seen"), "3");
  for (int row = 1; row <= 7; ++row) JumpListTo(row);
  // Rows 0..7 but row 4: the view scrolls 500 of the 1000 (rows 5..7 at the end).
  EXPECT_EQ(Eval("#seen"), "7");
  EXPECT_GE(log().Count("row four is broken"), 1);
  EXPECT_EQ(List()->curScrollPerLineIndex(), 5);

  // A list without a callback still binds its items to the panel.
  Run("PM.InitWarpContent(pid, list, 'Quiet', 5, true, nil)");
  EXPECT_EQ(CreateCalls("Quiet"), 3);
}

TEST_F(WarpTest, WrongAddressesAndArgumentsDoNothing) {
  struct Case {
    const char* call;
  };
  const std::vector<Case> cases = {
      {"PM.InitWarpContent(-1, list, 'M', 10, true, note)"},
      {"PM.InitWarpContent(pid + 100, list, 'M', 10, true, note)"},
      {"PM.InitWarpContent(pid, 999, 'M', 10, true, note)"},
      {"PM.InitWarpContent(pid, txt, 'M', 10, true, note)"},
      {"PM.InitWarpContent(pid, multi, 'M', 10, true, note)"},  // another list kind
      {"PM.InitWarpMultiContent(pid, list, 'M', {0, 1}, note)"},
      {"PM.InitWarpLoopContent(-1, list, 'M', 10, note, note)"},
      {"PM.JumpToIndex(-1, list, 3)"},
      {"PM.SetWarpLoopContentIndex(pid, list, 3, true)"},
  };
  for (const Case& c : cases) Run(c.call);
  EXPECT_EQ(Eval("#seen"), "0");
  EXPECT_EQ(CreateCalls("M"), 0);
  EXPECT_EQ(ListItems(), 0);

  for (const char* call :
       {"PM.InitWarpContent(pid, list, 'M', 'many', true, note)",
        "PM.InitWarpMultiContent(pid, multi, 'M', 'x', note)", "PM.JumpToIndex(pid, list, {})"}) {
    EXPECT_NE(testing_support::LuaError(*m_state, call), "<no error>") << call;
  }
  EXPECT_EQ(ListItems(), 0);
}

TEST_F(WarpTest, ListOperationsForwardAndNeedAPanelId) {
  Run("PM.SetViewCount(pid, list, 2); PM.InitWarpContent(pid, list, '', 6, true, note)");
  EXPECT_EQ(Eval("#seen"), "2");
  Run("seen = {}; PM.InsertItem(pid, list, 0)");
  EXPECT_EQ(List()->dataCount(), 7);
  EXPECT_EQ(Eval("#seen"), "2");  // the shown rows moved: both rebound
  Run("PM.RemoveItem(pid, list, 0); PM.RemoveItem(pid, list, 50)");
  EXPECT_EQ(List()->dataCount(), 6);
  // The behaviour's own operations, and a behaviour without a panel id does nothing.
  Run("panel:SetWarpContentCellSize(list, 40, 30); panel:SetViewCount(list, 3)");
  EXPECT_EQ(List()->cellHeight, 30);
  EXPECT_EQ(List()->viewCount, 3);
  panel->m_PanelIndex = -1;
  Run("panel:SetViewCount(list, 9)");
  EXPECT_EQ(List()->viewCount, 3);
  panel->m_PanelIndex = pid;

  Run("PM.OnChangeArrangement(pid, list, 0); PM.OnChangeArrangement(pid, 999, 2)");
  EXPECT_EQ(List()->arrangement, UIWarpContent::Arrangement::Horizontal);
  Run("drags = {}; PM.OnValueChangeVec3(pid, list, 'unused', 12, function(a, b) "
      "drags[#drags + 1] = a .. ':' .. b end)");
  engine::UIInput::Pointer(At("list"), engine::PointerEvent::Drag);
  engine::UIInput::Pointer(At("list"), engine::PointerEvent::Drag);
  EXPECT_EQ(Eval("table.concat(drags, ',')"), "12:" + Eval("list") + ",12:" + Eval("list"));
}

}  // namespace
}  // namespace widgets
