// The recycled-list operations from Lua: every item object a list makes becomes an item of the
// panel, and the scripts learn which data row it shows whenever it is rebound.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/ui_components.h"
#include "ui/widget_fixture_test.h"
#include "widgets/lists/ui_warp_multi_content.h"
#include "widgets/ui_warp_content.h"
#include "widgets/ui_widget_components.h"

namespace widgets {
namespace {

using ui::testing_ui::WidgetTest;

// The panel holds a list "list" of three visible rows (template "row"), a multi-template list
// "multi" (templates "a" and "b").
// `seen` collects what each Lua callback was told, as "subpid:row[:more]".
class WarpTest : public WidgetTest {
 protected:
  WarpTest()
      : WidgetTest([](WidgetTest& t, engine::GameObject* root) {
          RegisterUIWidgetComponents();
          engine::GameObject* list = t.Child(root, "list");
          list->AddComponent<UIWarpContent>()->viewCount = 3;
          t.Child(list, "row");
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
  int CreateCalls(const std::string& module) {
    int n = 0;
    for (const std::string& c : lua.calls) n += c.rfind(module + ".Create(", 0) == 0;
    return n;
  }
};

TEST_F(WarpTest, ThreeItemsOverAHundredRowsStayThreeItemsOfThePanel) {
  Run("PM.InitWarpContent(pid, list, 'RowItem', 100, true, note)");
  std::string first = Eval("seenText()");
  EXPECT_EQ(List()->pool().madeCount(), 3);
  // The items get the next free indexes of the panel's cache, one each.
  int base = static_cast<int>(panel->behaviourCache.size()) - 3;
  std::string expect;
  for (int i = 0; i < 3; ++i)
    expect += (i ? "," : "") + std::to_string(base + i) + ":" + std::to_string(i);
  EXPECT_EQ(first, expect);
  EXPECT_EQ(lua.Count("RowItem.Create(" + std::to_string(pid) + "," + std::to_string(base) + ",0)"),
            1);

  // Scroll one row at a time to the end: each step rebinds one item to the row coming in.
  for (int row = 1; row <= 97; ++row) Run("PM.JumpToIndex(pid, list, " + std::to_string(row) + ")");
  Run(R"(
    subpids = {}; rows = {}
    for _, s in ipairs(seen) do
      local sp, row = s:match('(%d+):(%d+)'); subpids[sp] = true; rows[#rows + 1] = row
    end
    nsub = 0; for _ in pairs(subpids) do nsub = nsub + 1 end
  )");
  EXPECT_EQ(Eval("nsub"), "3");
  EXPECT_EQ(Eval("#rows"), "97");
  EXPECT_EQ(Eval("rows[1] .. ',' .. rows[97]"), "3,99");
  EXPECT_EQ(List()->pool().madeCount(), 3);
  EXPECT_EQ(CreateCalls("RowItem"), 100);  // once per row shown, with that row
  EXPECT_EQ(panel->behaviourCache.size(), static_cast<size_t>(base + 3));
  // The row an item shows follows the item: row 99 is on the item that showed row 0 (99 = 3*33).
  EXPECT_EQ(
      lua.Count("RowItem.Create(" + std::to_string(pid) + "," + std::to_string(base) + ",99)"), 1);

  // Jumping back by fraction and by index; a jump within view rebinds nothing.
  Run("seen = {}; PM.JumpToPosByPercent(pid, list, 0)");
  EXPECT_EQ(Eval("#seen"), "3");
  Run("seen = {}; PM.JumpToIndexNew(pid, list, 1)");
  EXPECT_EQ(Eval("seenText()"), std::to_string(base) + ":3");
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
  for (int row = 1; row <= 7; ++row) Run("PM.JumpToIndex(pid, list, " + std::to_string(row) + ")");
  EXPECT_EQ(Eval("#seen"), "9");  // rows 0..9 but row 4
  EXPECT_GE(log().Count("row four is broken"), 1);
  EXPECT_EQ(List()->firstIndex(), 7);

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
  EXPECT_EQ(List()->pool().madeCount(), 0);

  for (const char* call :
       {"PM.InitWarpContent(pid, list, 'M', 'many', true, note)",
        "PM.InitWarpMultiContent(pid, multi, 'M', 'x', note)", "PM.JumpToIndex(pid, list, {})"}) {
    EXPECT_NE(testing_support::LuaError(*m_state, call), "<no error>") << call;
  }
  EXPECT_EQ(List()->pool().madeCount(), 0);
}

TEST_F(WarpTest, ListOperationsForwardAndNeedAPanelId) {
  Run("PM.SetViewCount(pid, list, 2); PM.InitWarpContent(pid, list, '', 6, true, note)");
  EXPECT_EQ(Eval("#seen"), "2");
  Run("seen = {}; PM.InsertItem(pid, list, 0)");
  EXPECT_EQ(List()->count(), 7);
  EXPECT_EQ(Eval("#seen"), "2");  // the shown rows moved: both rebound
  Run("PM.RemoveItem(pid, list, 0); PM.RemoveItem(pid, list, 50)");
  EXPECT_EQ(List()->count(), 6);
  // The behaviour's own operations, and a behaviour without a panel id does nothing.
  Run("panel:SetWarpContentCellSize(list, 40, 30); panel:SetViewCount(list, 3)");
  EXPECT_EQ(List()->cellHeight, 30);
  EXPECT_EQ(List()->viewCount, 3);
  panel->m_PanelIndex = -1;
  Run("panel:SetViewCount(list, 9)");
  EXPECT_EQ(List()->viewCount, 3);
  panel->m_PanelIndex = pid;

  Run("PM.OnChangeArrangement(pid, list, 1); PM.OnChangeArrangement(pid, 999, 2)");
  EXPECT_EQ(List()->arrangement(), 1);
  Run("drags = {}; PM.OnValueChangeVec3(pid, list, 'unused', 12, function(a, b) "
      "drags[#drags + 1] = a .. ':' .. b end)");
  engine::UIInput::Pointer(At("list"), engine::PointerEvent::Drag);
  engine::UIInput::Pointer(At("list"), engine::PointerEvent::Drag);
  EXPECT_EQ(Eval("table.concat(drags, ',')"), "12:" + Eval("list") + ",12:" + Eval("list"));
}

}  // namespace
}  // namespace widgets
