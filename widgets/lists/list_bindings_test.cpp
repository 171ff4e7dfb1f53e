#include "widgets/lists/list_bindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/engine_bindings.h"
#include "app/engine_component_bindings.h"
#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "engine/ui/scroll_view_fixture_test.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "widgets/lists/ui_list_view.h"
#include "widgets/lists/ui_page_view.h"
#include "widgets/lists/ui_super_scroll_view_assister.h"

namespace widgets {
namespace {

using engine::testing_ui::BuildScrollView;
using engine::testing_ui::Rect;

// The four classes and the item delegate in a Lua state, with a list view, page dots, a pager
// of three pages and a card view as the globals list, dots, pager and cards.
class ListBindingsTest : public testing_support::EngineTest {
 protected:
  ListBindingsTest() {
    bridge::Binder b(m_state);
    b.BeginModule("");
    app::RegisterEngineObject(b);
    app::RegisterEngineGameObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineTransform(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    app::RegisterEnginePointerEventData(b);
    RegisterUIListView(b);
    RegisterUIPageDotMgr(b);
    RegisterUIPageView(b);
    RegisterPassCardScrollView(b);
    RegisterUIScrollViewAssister(b);
    b.BeginModule("UIWarpContent");
    RegisterUIWarpContentDelegates(b);
    b.EndModule();
    b.EndModule();
    m_state.Start();

    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::RectTransform>()->sizeDelta = {800, 600};
    engine::GameObject* holder = engine::GameObject::Create("holder", root->transform());
    auto* list = holder->AddComponent<UIListView>();
    list->m_Content = engine::Handle<engine::GameObject>(
        engine::GameObject::Create("content", holder->transform()));
    list->m_ItemPerfab =
        engine::Handle<engine::GameObject>(engine::GameObject::Create("item", holder->transform()));
    auto* dots = holder->AddComponent<UIPageDotMgr>();
    dots->m_DotPerfab =
        engine::Handle<engine::GameObject>(engine::GameObject::Create("dot", holder->transform()));
    engine::ScrollRect* view = BuildScrollView(root, "pager");
    view->content()->sizeDelta = {1200, 500};
    for (int i = 0; i < 3; ++i)
      Rect(view->content()->gameObject(), std::to_string(i), {0, 1}, {0, 1}, {0, 1}, {400, 500});
    auto* pager = view->gameObject()->AddComponent<UIPageView>();
    auto* cards = BuildScrollView(root, "cards")->gameObject()->AddComponent<PassCardScrollView>();
    engine::ScrollRect* recycling = BuildScrollView(root, "recycling");
    Rect(recycling->content()->gameObject(), "ItemPrefab", {0, 1}, {0, 1}, {0, 1}, {400, 100});
    auto* loop = recycling->gameObject()->AddComponent<LoopListView>();
    loop->mItemPrefabDataList.push_back(
        {engine::Handle<engine::GameObject>(
             recycling->content()->transform()->Find("ItemPrefab")->gameObject()),
         0});
    auto* assister = recycling->gameObject()->AddComponent<UISuperScrollViewAssister>();
    Step();
    Set("assister", assister);
    Set("list", list);
    Set("dots", dots);
    Set("pager", pager);
    Set("cards", cards);
  }
  template <class T>
  void Set(const char* name, T* object) {
    bridge::Push(m_state.L(), object);
    lua_setglobal(m_state.L(), name);
  }
  void Run(const std::string& code) { ASSERT_TRUE(testing_support::LuaRun(m_state.L(), code)); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }

  bridge::LuaState m_state;
};

TEST_F(ListBindingsTest, ScriptsDriveTheListsAndPagers) {
  Run(R"(
    seen = {}
    list:InitListViewContent(3, function(i, name) seen[#seen + 1] = i .. "=" .. name end)
    list:OnChangeValue(2, nil)
  )");
  EXPECT_EQ(Eval("table.concat(seen, ',')"), "0=000,1=001,2=002");
  EXPECT_EQ(
      Eval("#list.m_usingItems .. ':' .. #list.m_dictItems .. ':' .. list.m_dictItems[3].name"),
      "2:3:002");
  EXPECT_EQ(Eval("list.m_ItemPerfab.name .. '/' .. list.m_Content.name"), "item/content");

  Run("dots.m_MaxLimit = 3; dots:InitListViewContent(10); dots:SetSelect(9); dots:LateUpdate()");
  EXPECT_EQ(Eval("#dots.m_Dots .. ':' .. dots.m_Dots[1].name"), "3:00");

  Run(R"(
    pages = {}
    pager:Init(function(p) pages[#pages + 1] = p end)
    pager:JumpTo(2); pager:JumpTo(3)
    pager.m_speed = 8; pager.m_turnPageParam = 0.5
  )");
  EXPECT_EQ(Eval("table.concat(pages, ',')"), "2");
  EXPECT_EQ(Eval("pager.m_speed .. ',' .. pager.m_turnPageParam"), "8,0.5");
  Run("pager:Init(nil); pager:JumpTo(1)");  // no callback now

  EXPECT_EQ(Eval("tostring(cards:CalculateBottomIndex())"), "nil");  // no cards
  Run("cards:Start(); cards:JumpTo(0, 0.5)");

  // The recycling list's adapter: items named once and reported with their indices.
  Run(R"(
    items = {}
    assister:InitListViewContent(2, function(i, name) items[#items + 1] = i .. "=" .. name end)
    assister:OnSelectItem(nil); assister:UpdateListViewInfo(); assister:MovePanelToItemIndex(0, 0)
  )");
  StepFrames(3);
  EXPECT_EQ(Eval("table.concat(items, ',')"), "0=ItemPrefab_00,1=ItemPrefab_01");

  // The item delegate of the recycled grid list wraps a Lua function.
  Run(R"(
    got = ""
    d = UIWarpContent.OnInitializeItem(function(go, i) got = go.name .. "#" .. i end)
  )");
  lua_getglobal(m_state.L(), "d");
  auto d = bridge::Stack<bridge::Delegate<void(engine::GameObject*, int)>>::Get(m_state.L(), -1);
  lua_pop(m_state.L(), 1);
  d(engine::GameObject::Create("row"), 7);
  EXPECT_EQ(Eval("got"), "row#7");
}

}  // namespace
}  // namespace widgets
