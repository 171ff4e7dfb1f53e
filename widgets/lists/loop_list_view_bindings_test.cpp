#include "widgets/lists/loop_list_view_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/engine_bindings.h"
#include "app/engine_component_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "engine/ui/scroll_view_fixture_test.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "widgets/lists/click_event_listener.h"
#include "widgets/lists/list_bindings.h"
#include "widgets/lists/loop_list_view.h"
#include "widgets/lists/ui_super_scroll_view_assister.h"

namespace widgets {
namespace {

using engine::testing_ui::BuildScrollView;
using engine::testing_ui::Rect;

// The package's module and delegates in a Lua state, with a 400 x 500 scroll view "list" holding
// a LoopListView (global loop, no templates yet) and the adapter (global assister); the template
// "Row" (100 high) is the global row.
class LoopListViewBindingsTest : public testing_support::EngineTest {
 protected:
  LoopListViewBindingsTest() {
    bridge::Binder b(m_state);
    b.BeginModule("");
    app::RegisterEngineObject(b);
    app::RegisterEngineGameObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    RegisterUIScrollViewAssister(b);
    b.BeginModule("LoopListView");
    RegisterLoopListView(b);
    RegisterLoopListViewItem(b);
    RegisterItemPrefabConfData(b);
    RegisterLoopListViewInitParam(b);
    RegisterClickEventListener(b);
    b.EndModule();
    b.BeginModule("System");
    RegisterFuncLoopListViewIntLoopListViewItem(b);
    RegisterActionLoopListViewItem(b);
    RegisterActionLoopListViewLoopListViewItem(b);
    b.RegisterDelegate<void(engine::GameObject*)>("Action_GameObject");
    b.EndModule();
    b.EndModule();
    m_state.Start();

    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::RectTransform>()->sizeDelta = {800, 600};
    view = BuildScrollView(root, "list");
    view->horizontal = false;
    view->inertia = false;
    auto* row = Rect(view->content()->gameObject(), "Row", {0, 1}, {0, 1}, {0, 1}, {400, 100});
    row->gameObject()->SetActive(false);
    loop = view->gameObject()->AddComponent<LoopListView>();
    assister = view->gameObject()->AddComponent<UISuperScrollViewAssister>();
    Step();
    Set("loop", loop);
    Set("assister", assister);
    rowObject = row->gameObject();
    Set("row", rowObject);
  }
  template <class T>
  void Set(const char* name, T* object) {
    bridge::Push(m_state.L(), object);
    lua_setglobal(m_state.L(), name);
  }
  void Run(const std::string& code) { ASSERT_TRUE(testing_support::LuaRun(m_state.L(), code)); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }

  bridge::LuaState m_state;
  engine::ScrollRect* view = nullptr;
  LoopListView* loop = nullptr;
  UISuperScrollViewAssister* assister = nullptr;
  engine::GameObject* rowObject = nullptr;
};

TEST_F(LoopListViewBindingsTest, ScriptsDriveTheListWithTheirOwnProviderAndSettings) {
  Run(R"(
    local conf = LoopListView.ItemPrefabConfData.New()
    conf.mItemPrefab = row; conf.mPadding = 20
    loop.mItemPrefabDataList = { conf }
    local param = LoopListView.LoopListViewInitParam.New()
    param.mDistanceForNew1 = 0; param.mDistanceForRecycle1 = 50
    asked = {}
    ok = loop:InitListView(30, System.Func_LoopListView_int_LoopListViewItem(function(list, i)
      if i == 2 then return nil end  -- the provider may give no item
      local item = list:NewListViewItem("Row")
      asked[#asked + 1] = i .. "@" .. item.ItemId
      return item
    end), param)
    snaps = {}
    loop.mOnSnapNearestChanged = function(list, item) snaps[#snaps + 1] = list.CurSnapNearestItemIndex end
  )");
  EXPECT_EQ(Eval("tostring(ok)"), "true");
  EXPECT_EQ(loop->initParam().mDistanceForNew1, 0);
  EXPECT_EQ(loop->initParam().mDistanceForNew0, 200);  // the rest keep their defaults
  Step();
  // 500 high, 120 per item, nothing made below the view: indices 0..4, 2 without an item.
  EXPECT_EQ(Eval("table.concat(asked, ',')"), "0@0,1@1,3@2,4@3");
  EXPECT_EQ(Eval("loop.ItemTotalCount .. ':' .. loop.ShownItemCount"), "30:4");
  EXPECT_EQ(Eval("table.concat(snaps, ',')"), "2");
  EXPECT_EQ(Eval("loop:GetShownItemByIndex(2).ItemIndex .. ':' .. "
                 "loop:GetShownItemByIndex(2).ItemPrefabName .. ':' .. "
                 "tostring(loop:GetShownItemByIndex(2).IsInitHandlerCalled)"),
            "3:Row:false");
  EXPECT_EQ(Eval("loop.mItemPrefabDataList[1].mPadding"), "20");

  // A second initialisation is refused; the count and the view are the scripts' to change.
  EXPECT_EQ(Eval("tostring(loop:InitListView(3, nil))"), "false");
  Run("loop:SetListItemCount(2, false); loop:MovePanelToItemIndex(1, 0)");
  EXPECT_EQ(Eval("loop.ItemTotalCount .. ':' .. loop.ShownItemCount"), "2:2");
  EXPECT_FLOAT_EQ(view->content()->anchoredPosition.y, 120);
  Run("loop:ResetListView(); loop:UpdateAllShownItemSnapData(); loop:RefreshAllShownItem()");
  EXPECT_EQ(Eval("loop.ShownItemCount"), "0");
  EXPECT_FLOAT_EQ(view->content()->anchoredPosition.y, 0);
  Run("loop.mOnSnapNearestChanged = nil; loop.mItemSnapEnable = true");
  EXPECT_EQ(Eval("tostring(loop.mOnSnapNearestChanged) .. ':' .. tostring(loop.mItemSnapEnable)"),
            "nil:true");
}

TEST_F(LoopListViewBindingsTest, TheAdapterSettingsAreACopyScriptsAssignBack) {
  Run(R"(
    local p = assister.m_ListViewInitParam
    p.mSnapVecThreshold = 90
    before = assister.m_ListViewInitParam.mSnapVecThreshold
    assister.m_ListViewInitParam = p
  )");
  EXPECT_EQ(Eval("before"), "145");
  EXPECT_EQ(assister->m_ListViewInitParam.mSnapVecThreshold, 90);
  EXPECT_EQ(Eval("assister.m_ListViewInitParam.mSmoothDumpRate"), "0.30000001192093");
}

TEST_F(LoopListViewBindingsTest, TheClickListenerHandsClicksToTheScript) {
  Run(R"(
    clicked = {}
    listener = LoopListView.ClickEventListener.Get(row)
    listener:SetClickEventHandler(function(go) clicked[#clicked + 1] = go.name end)
    same = LoopListView.ClickEventListener.Get(row) == listener
  )");
  EXPECT_EQ(Eval("tostring(same)"), "true");
  rowObject->SetActive(true);
  EXPECT_TRUE(engine::UIInput::Click(rowObject));
  engine::UIInput::Pointer(rowObject, engine::PointerEvent::Down);  // not a click
  EXPECT_EQ(Eval("table.concat(clicked, ',')"), "Row");
  Run("listener:SetClickEventHandler(nil)");
  engine::UIInput::Click(rowObject);
  EXPECT_EQ(Eval("#clicked"), "1");
}

}  // namespace
}  // namespace widgets
