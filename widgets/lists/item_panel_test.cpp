#include "widgets/lists/item_panel.h"
#include "engine/ui/scroll_rect.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"
#include "ui/panel_fixture_test.h"
#include "ui/panel_manager.h"
#include "widgets/ui_widget_components.h"

namespace widgets {
namespace {

// A Lua item that also records when it is selected.
class SelectableRow : public LuaItem {
 public:
  static inline std::vector<std::string>* selected = nullptr;
  void OnSelectItem() override {
    if (selected) selected->push_back(gameObject()->name());
  }
};

// A pool, a 400 x 400 vertical scroll view "view" holding the panel, a template of module
// "Row"; the Lua host records the items' calls.
class ItemPanelTest : public testing_support::EngineTest {
 protected:
  ItemPanelTest() {
    RegisterUIWidgetComponents();
    ui::PanelManager::callLuaFuncAdapter.Fill(&lua);
    SelectableRow::selected = &selected;
    engine::GameObject::Create("pools")->AddComponent<ObjectCachePool>();
    tpl = engine::GameObject::Create("tpl");
    tpl->AddComponent<engine::RectTransform>();
    tpl->AddComponent<SelectableRow>()->luaFile = "Row";
    view = engine::GameObject::Create("view");
    view->AddComponent<engine::RectTransform>()->sizeDelta = {400, 400};
    scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
  }
  ~ItemPanelTest() override {
    ui::PanelManager::callLuaFuncAdapter.Reset();
    SelectableRow::selected = nullptr;
  }
  ItemPanel* Make(bool page, bool loop) {
    engine::GameObject* go = engine::GameObject::Create("panel", view->transform());
    go->SetActive(false);
    go->AddComponent<engine::RectTransform>();
    auto* panel = go->AddComponent<ItemPanel>();
    panel->IsPage = page;
    panel->IsLoop = loop;
    panel->template_ = tpl;
    go->SetActive(true);
    return panel;
  }
  std::vector<std::string> Refreshes() {
    std::vector<std::string> out;
    for (const std::string& c : lua.calls)
      if (c.rfind("Row.ItemRefresh(", 0) == 0) out.push_back(c.substr(16, c.size() - 17));
    lua.calls.clear();
    return out;
  }
  // The items as "name@y".
  static std::vector<std::string> Items(const ItemPanel* panel) {
    std::vector<std::string> out;
    for (const auto& h : panel->itemList) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s@%g", h->gameObject()->name().c_str(),
                    h->transform()->localPosition().y + 0.0f);  // no "-0"
      out.emplace_back(buf);
    }
    return out;
  }
  static std::vector<std::string> Data(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("d" + std::to_string(i));
    return out;
  }

  ui::testing_ui::RecordingLua lua;
  std::vector<std::string> selected;
  engine::GameObject* tpl;
  engine::GameObject* view;
  engine::ScrollRect* scroll;
};

TEST_F(ItemPanelTest, AFillAtOnceNamesTheItemsAndSelectsOneAtTheEndOfTheFrame) {
  ItemPanel* panel = Make(false, false);
  std::vector<std::string> order;
  panel->ItpRefreshItem(
      Data(3), "row", [&] { order.push_back("over"); }, 1);
  EXPECT_EQ(Items(panel), (std::vector<std::string>{"item&0@0", "item&1@0", "item&2@0"}));
  EXPECT_EQ(Refreshes(), (std::vector<std::string>{"d0,0", "d1,1", "d2,2"}));
  EXPECT_FALSE(panel->isInit());
  EXPECT_TRUE(order.empty());
  Step();
  EXPECT_TRUE(panel->isInit());
  EXPECT_EQ(order, (std::vector<std::string>{"over"}));
  EXPECT_EQ(selected, (std::vector<std::string>{"item&1"}));
  EXPECT_EQ(panel->curLastIdx(), 2);
  // Refilling returns the items and takes them again: no new objects.
  // Refilling returns the items and takes them again, the last returned first.
  engine::GameObject* last = panel->itemList[2]->gameObject();
  engine::GameObject* middle = panel->itemList[1]->gameObject();
  panel->ItpRefreshItem(Data(2), "row", nullptr, -1);
  Step();
  ASSERT_EQ(panel->itemList.size(), 2u);
  EXPECT_EQ(selected.size(), 1u);
  EXPECT_EQ(panel->itemList[0]->gameObject(), last);
  EXPECT_EQ(panel->itemList[1]->gameObject(), middle);
}

TEST_F(ItemPanelTest, PagesLoadAtTheEndWithARateLimitedEndCallback) {
  ItemPanel* panel = Make(true, false);
  panel->callMaxTime = 1;
  int ends = 0;
  panel->toBottomCallback = [&] { ++ends; };
  auto data = std::make_shared<std::vector<std::string>>(Data(12));
  panel->ItpAddRefreshItem(data, "row", nullptr);
  EXPECT_EQ(Refreshes(), (std::vector<std::string>{"d0,0", "d1,1", "d2,2", "d3,3", "d4,4"}));
  struct Stage {
    int frames;  // of 1/60 s
    std::vector<std::string> shown;
    int ends;
  };
  const Stage steps[] = {
      {90, {"d5,5", "d6,6", "d7,7", "d8,8", "d9,9"}, 1},
      {30, {"d10,10", "d11,11"}, 1},  // within callMaxTime of the last callback
      {60, {}, 2},                    // nothing left, the callback still comes
  };
  for (const Stage& s : steps) {
    SCOPED_TRACE(s.frames);
    StepFrames(s.frames);
    scroll->set_normalizedPosition({0, 0});
    EXPECT_EQ(Refreshes(), s.shown);
    EXPECT_EQ(ends, s.ends);
    scroll->set_normalizedPosition({0, 0.5f});
    EXPECT_TRUE(Refreshes().empty());
  }
  EXPECT_EQ(panel->itemList.size(), 12u);
  panel->itmClean();
  EXPECT_TRUE(data->empty());
  EXPECT_TRUE(panel->itemList.empty());
}

TEST_F(ItemPanelTest, ASlidingWindowAddsAtTheEndReachedAndDropsAtTheOtherEnd) {
  ItemPanel* panel = Make(true, true);
  auto data = std::make_shared<std::vector<std::string>>(Data(7));
  panel->ItpLoopRefreshItem(data, "row", nullptr);
  auto* rect = panel->GetComponent<engine::RectTransform>();
  EXPECT_EQ(rect->sizeDelta.y, 400);
  EXPECT_EQ(Items(panel), (std::vector<std::string>{"item&0@0", "item&1@-80", "item&2@-160",
                                                    "item&3@-240", "item&4@-320"}));
  Refreshes();
  scroll->set_normalizedPosition({0, 0});
  EXPECT_EQ(Refreshes(), (std::vector<std::string>{"d5,5"}));
  EXPECT_EQ(Items(panel).front(), "item&1@-80");
  EXPECT_EQ(Items(panel).back(), "item&5@-400");
  EXPECT_EQ(rect->sizeDelta.y, 480);
  // Back at the top: object 0 returns at y 0 and the item of object 5 goes back to the pool.
  rect->anchoredPosition = {0, -100};
  scroll->set_normalizedPosition({0, 1});
  EXPECT_EQ(Refreshes(), (std::vector<std::string>{"d0,0"}));
  EXPECT_EQ(Items(panel).front(), "item&0@0");
  EXPECT_EQ(Items(panel).back(), "item&4@-320");
  EXPECT_EQ(rect->sizeDelta.y, 400);
  EXPECT_EQ(panel->transform()->GetChild(0)->gameObject()->name(), "item&0");
}

TEST_F(ItemPanelTest, FewerObjectsThanAPageNeverLoadMore) {
  ItemPanel* panel = Make(true, false);
  auto data = std::make_shared<std::vector<std::string>>(Data(3));
  panel->ItpAddRefreshItem(data, "row", nullptr);
  Refreshes();
  data->push_back("late");  // still fewer than pageCount
  scroll->set_normalizedPosition({0, 0});
  EXPECT_TRUE(Refreshes().empty());
  // Without a template nothing is shown.
  ItemPanel* bare = Make(false, false);
  bare->template_ = nullptr;
  bare->ItpRefreshItem(Data(2), "other", nullptr, 0);
  EXPECT_TRUE(bare->itemList.empty());
}

TEST_F(ItemPanelTest, APagedPanelFindsOrAddsTheScrollViewOfItsParentAtCreation) {
  engine::GameObject* host = engine::GameObject::Create("host");
  host->AddComponent<engine::RectTransform>();
  engine::GameObject* go = engine::GameObject::Create("panel", host->transform());
  go->SetActive(false);
  go->AddComponent<engine::RectTransform>();
  engine::GameObject::Create("row", go->transform());
  auto* panel = go->AddComponent<ItemPanel>();
  panel->ReadTemplateData(nlohmann::json::parse(
      R"({"IsPage": true, "pageCount": 3, "cellValue": 40, "callMaxTime": 2, "template": "row"})"));
  go->SetActive(true);
  auto* added = host->GetComponent<engine::ScrollRect>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(panel->itpScr.get(), added);
  EXPECT_EQ(added->onValueChanged.listenerCount(), 1);
  EXPECT_EQ(panel->template_->name(), "row");
  EXPECT_EQ(panel->pageCount, 3);
  // Not paged: the creation step does nothing.
  ItemPanel* plain = Make(false, false);
  EXPECT_EQ(plain->itpScr.get(), nullptr);
  EXPECT_EQ(scroll->onValueChanged.listenerCount(), 0);
}

}  // namespace
}  // namespace widgets
