#include "ui/panel_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/asset_bundle.h"
#include "engine/time.h"
#include "ui/panel_fixture_test.h"

namespace ui {
namespace {

using testing_ui::UITest;

class PanelManagerTest : public UITest {
 protected:
  // "shown", "aside" (active, moved off screen), "hidden" (inactive) or "gone".
  std::string StateOf(const std::string& name) {
    LuaBehaviour* b = panels->GetLuaBehaviourByName(name);
    if (!b) return "gone";
    if (!b->gameObject()->activeSelf()) return "hidden";
    auto* rect = b->GetComponent<engine::RectTransform>();
    return rect->anchoredPosition.x == 1000000 ? "aside" : "shown";
  }
  // Client events of an id, as "name:flag".
  std::vector<std::string> events;
  void ListenTo(int id) {
    app::ClientEventManager::Instance()->RegisterEvent(
        id, app::ClientEventManager::EventDelegate::FromCallable(
                this, &events,
                [this](app::ClientEvent& e) {
                  events.push_back(e.GetParameter<std::string>(0) + ":" +
                                   (e.GetParameter<bool>(1) ? "true" : "false"));
                },
                "test", "listener"));
  }
};

// Exclusion and accompanying panels. Panels: p_APanel (type 1), p_BPanel and p_CPanel (type 3),
// p_KeepPanel (type 100), p_MatePanel (type 4), p_AfterPanel (type 5).
TEST_F(PanelManagerTest, ExclusionAndAccompanyingRules) {
  struct Case {
    const char* what;
    bool unexclusion;
    std::vector<std::string> steps;  // "open X", "close X" (ShowPanel 0), "hide X"
                                     // (SetPanelActive false), "destroy X", "closeAll"
    std::vector<std::pair<std::string, std::string>> expect;
  };
  const std::vector<Case> cases = {
      {"exclusion pushes aside, closing brings back",
       false,
       {"open p_BPanel", "open p_CPanel", "open p_APanel"},
       {{"p_BPanel", "aside"}, {"p_CPanel", "aside"}, {"p_APanel", "shown"}}},
      {"closing the excluding panel brings them back",
       false,
       {"open p_BPanel", "open p_APanel", "close p_APanel"},
       {{"p_BPanel", "shown"}, {"p_APanel", "hidden"}}},
      {"a panel closed meanwhile is asked of Lua again",
       false,
       {"open p_BPanel", "open p_APanel", "hide p_BPanel", "close p_APanel"},
       {{"p_BPanel", "shown"}, {"p_APanel", "hidden"}}},
      {"unexclusion closes for real and brings nothing back",
       true,
       {"open p_BPanel", "open p_APanel", "close p_APanel"},
       {{"p_BPanel", "hidden"}, {"p_APanel", "hidden"}}},
      {"closing through SetPanelActive restores nothing",
       false,
       {"open p_BPanel", "open p_APanel", "hide p_APanel"},
       {{"p_BPanel", "aside"}, {"p_MatePanel", "shown"}}},
      {"destroying restores nothing and leaves the accompanying panel",
       false,
       {"open p_BPanel", "open p_APanel", "destroy p_APanel"},
       {{"p_BPanel", "aside"}, {"p_APanel", "gone"}, {"p_MatePanel", "shown"}}},
      {"accompanying panels open and close with their opener; close-accompanying opens",
       false,
       {"open p_APanel", "close p_APanel"},
       {{"p_MatePanel", "hidden"}, {"p_AfterPanel", "shown"}}},
      {"type 100 survives closing everything",
       false,
       {"open p_KeepPanel", "open p_BPanel", "closeAll"},
       {{"p_KeepPanel", "shown"}, {"p_BPanel", "hidden"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name :
         {"p_APanel", "p_BPanel", "p_CPanel", "p_KeepPanel", "p_MatePanel", "p_AfterPanel"})
      AddPanel(name);
    Configure("p_APanel", 1);
    Configure("p_BPanel", 3);
    Configure("p_CPanel", 3);
    Configure("p_KeepPanel", 100);
    Configure("p_MatePanel", 4);
    Configure("p_AfterPanel", 5);
    auto rule = Rule(1);
    rule->exclusion = std::make_shared<std::vector<int>>(std::vector<int>{3});
    rule->unexclusion = c.unexclusion;
    rule->accompanying =
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"p_MatePanel"});
    rule->close_accompanying =
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"p_AfterPanel"});
    ScriptsOpenPanels();
    for (const std::string& step : c.steps) {
      std::string op = step.substr(0, step.find(' '));
      std::string name = step.substr(step.find(' ') + 1);
      if (op == "open") panels->ShowPanel(name, 1, nullptr, 0);
      if (op == "close") panels->ShowPanel(name, 0, nullptr, 0);
      if (op == "hide") panels->SetPanelActive(name, false, nullptr);
      if (op == "destroy") panels->DestroyPanel(name);
      if (op == "closeAll") panels->CloseActivePanel(-1, "");
      ASSERT_TRUE(StepFramesUntil([&] { return !panels->IsUILoading(); }, 100));
    }
    for (const auto& [name, state] : c.expect) EXPECT_EQ(StateOf(name), state) << name;
    if (c.steps.size() == 4 && c.steps[2] == "hide p_BPanel")
      EXPECT_EQ(lua.Count("showPanel(p_BCtrl)"), 1);
    Rebuild();
  }
}

TEST_F(PanelManagerTest, LifecycleReachesLuaAndIdsAreReused) {
  AddPanel("p_shopPanel");
  AddPanel("p_bagPanel");
  AddPanel("p_mailPanel");
  ListenTo(3017);
  std::vector<int> opened;
  // "p_shop" gets "Panel" appended; the second request while loading does nothing.
  panels->ShowPanel(
      "p_shop", 1, [&](int pid) { opened.push_back(pid); }, 0);
  panels->ShowPanel(
      "p_shop", 1, [&](int pid) { opened.push_back(pid); }, 0);
  ASSERT_TRUE(StepFramesUntil([&] { return !panels->IsUILoading(); }, 50));
  StepFrames(1);
  EXPECT_EQ(opened, std::vector<int>{0});
  EXPECT_EQ(lua.calls,
            (std::vector<std::string>{"p_shopPanel.Awake(0)", "p_shopPanel.AwakeLate(GameObject)",
                                      "p_shopPanel.OnEnable()", "p_shopPanel.Start()"}));
  // One show event for the first activation (from the first-frame entry).
  EXPECT_EQ(events, std::vector<std::string>{"p_shopPanel:true"});
  LuaBehaviour* shop = panels->GetLuaBehaviourByName("p_shopPanel");
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->transform()->parent()->gameObject()->name(), "Canvas0");

  lua.calls.clear();
  panels->ShowPanel("p_shopPanel", 0, nullptr, 0);
  EXPECT_EQ(lua.calls, std::vector<std::string>{"p_shopPanel.OnDisable()"});
  EXPECT_EQ(events.back(), "p_shopPanel:false");
  // Shown again: no new load, no callback.
  panels->ShowPanel(
      "p_shopPanel", 1, [&](int pid) { opened.push_back(pid); }, 0);
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(events.back(), "p_shopPanel:true");

  EXPECT_EQ(Open("p_bagPanel"), 1);
  lua.calls.clear();
  panels->DestroyPanel("p_shopPanel");
  EXPECT_EQ(lua.calls,
            (std::vector<std::string>{"p_shopPanel.OnDisable()", "p_shopPanel.OnDestroy()"}));
  EXPECT_EQ(PanelManager::GetLuaBehaviourByID(0), nullptr);
  EXPECT_FALSE(panels->IsActive("p_shopPanel"));
  EXPECT_EQ(Open("p_mailPanel"), 0);
  EXPECT_EQ(Open("p_shopPanel"), 2);
}

TEST_F(PanelManagerTest, QueuedLoadsComeOutByPriorityThenInOrder) {
  for (const char* name : {"p_firstPanel", "p_slowPanel", "p_fastPanel", "p_nextPanel"})
    AddPanel(name);
  Configure("p_firstPanel", 0, 1, 900);
  Configure("p_slowPanel", 0, 1, 900);
  Configure("p_fastPanel", 0, 1, 100);
  Configure("p_nextPanel", 0, 1, 900);
  // The first request is taken at once; the others wait in the queue while it loads.
  panels->ShowPanel("p_firstPanel", 1, nullptr, 0);
  panels->ShowPanel("p_slowPanel", 1, nullptr, 0);
  panels->ShowPanel("p_fastPanel", 1, nullptr, 0);
  panels->ShowPanel("p_nextPanel", 1, nullptr, 0);
  ASSERT_TRUE(StepFramesUntil([&] { return !panels->IsUILoading(); }, 100));
  std::vector<std::string> awakes;
  for (const auto& c : lua.calls)
    if (c.find(".Awake(") != std::string::npos) awakes.push_back(c);
  EXPECT_EQ(awakes, (std::vector<std::string>{"p_firstPanel.Awake(0)", "p_fastPanel.Awake(1)",
                                              "p_slowPanel.Awake(2)", "p_nextPanel.Awake(3)"}));
}

TEST_F(PanelManagerTest, LaterPanelsAreRaisedAgainAboveASlowerOneAndTheNetworkPanelStaysOnTop) {
  for (const char* name : {"p_busyPanel", "p_APanel", "p_BPanel", "p_WeekNetworkPanel", "p_CPanel"})
    AddPanel(name);
  Configure("p_busyPanel", 0, 1, 900);
  Configure("p_APanel", 0, 2, 900);
  Configure("p_BPanel", 0, 2, 100);
  Configure("p_WeekNetworkPanel", 0, 2, 100);
  Configure("p_CPanel", 0, 2, 100);
  // A is requested before B, but B (priority 100) arrives first.
  panels->ShowPanel("p_busyPanel", 1, nullptr, 0);
  panels->ShowPanel("p_APanel", 1, nullptr, 0);
  panels->ShowPanel("p_BPanel", 1, nullptr, 0);
  ASSERT_TRUE(StepFramesUntil([&] { return !panels->IsUILoading(); }, 100));
  EXPECT_EQ(panels->GetLuaBehaviourByName("p_BPanel")->PanelId(), 1);
  EXPECT_EQ(Open("p_WeekNetworkPanel"), 3);
  Open("p_CPanel");
  std::vector<std::string> order;
  for (engine::Transform* t : panels->GetUIRoot(2)->children())
    order.push_back(t->gameObject()->name());
  EXPECT_EQ(order,
            (std::vector<std::string>{"p_APanel", "p_BPanel", "p_CPanel", "p_WeekNetworkPanel"}));
  EXPECT_EQ(panels->GetUIRoot(4), nullptr);
  EXPECT_EQ(panels->GetUIRoot(-1), nullptr);
}

TEST_F(PanelManagerTest, HiddenPanelsAreRemovedAfterTheirDeleteTime) {
  AddPanel("p_tmpPanel");
  AddPanel("p_keptPanel");
  auto tmp = Configure("p_tmpPanel", 0);
  tmp->auto_remove = true;
  tmp->delete_time = 3;
  Configure("p_keptPanel", 0);  // auto_remove false
  m_info->inspection_frequency = 1;
  Open("p_tmpPanel");
  Open("p_keptPanel");
  panels->ShowPanel("p_tmpPanel", 0, nullptr, 0);
  panels->ShowPanel("p_keptPanel", 0, nullptr, 0);
  StepFrames(60, 1.0 / 30);  // 2 s: not yet
  EXPECT_NE(panels->GetLuaBehaviourByName("p_tmpPanel"), nullptr);
  StepFrames(90, 1.0 / 30);  // 5 s
  EXPECT_EQ(panels->GetLuaBehaviourByName("p_tmpPanel"), nullptr);
  EXPECT_NE(panels->GetLuaBehaviourByName("p_keptPanel"), nullptr);
  EXPECT_EQ(panels->GetActivePanelNames(), std::nullopt);
}

TEST_F(PanelManagerTest, AFailedLoadReportsMinusOneAndMayBeTriedAgain) {
  std::vector<int> got;
  panels->ShowPanel(
      "p_nonePanel", 1, [&](int pid) { got.push_back(pid); }, 0);
  ASSERT_TRUE(StepFramesUntil([&] { return !panels->IsUILoading(); }, 50));
  EXPECT_EQ(got, std::vector<int>{-1});
  EXPECT_FALSE(panels->IsActive("p_nonePanel"));
  panels->ShowPanel(
      "p_nonePanel", 1, [&](int pid) { got.push_back(pid); }, 0);
  ASSERT_TRUE(StepFramesUntil([&] { return !panels->IsUILoading(); }, 50));
  EXPECT_EQ(got, (std::vector<int>{-1, -1}));
  EXPECT_EQ(
      log().Count(engine::LogType::Warning, "load panel failed.Assets/Arts/ui/panel/p_nonePanel"),
      2);
}

TEST_F(PanelManagerTest, ClicksReachLuaDebouncedAcrossButtons) {
  engine::GameObject* tmpl = AddPanel("p_loginPanel");
  for (const char* name : {"ok", "cancel"}) {
    engine::GameObject* b = engine::GameObject::Create(name, tmpl->transform());
    b->AddComponent<engine::RectTransform>();
    b->AddComponent<engine::Button>();
  }
  int pid = Open("p_loginPanel");
  ASSERT_EQ(pid, 0);
  int ok = PanelManager::GetPanelComponent(pid, "Button", "ok");
  int cancel = PanelManager::GetPanelComponent(pid, "Button", "cancel");
  ASSERT_EQ(ok, 0);
  ASSERT_EQ(cancel, 1);
  EXPECT_EQ(PanelManager::GetPanelComponent(pid, "Button", "ok"), 0);  // cached once
  LuaBehaviour* b = PanelManager::GetLuaBehaviourByID(pid);
  std::vector<std::string> clicks;
  b->AddButtonClick(ok, [&] { clicks.push_back("ok"); });
  b->AddButtonClick(cancel, [&] { clicks.push_back("cancel"); });
  b->AddButtonClick(ok, [&] { clicks.push_back("twice"); });  // key taken: refused
  engine::GameObject* okObj = PanelManager::GetPanelCompomentObj(pid, ok);
  engine::GameObject* cancelObj = PanelManager::GetPanelCompomentObj(pid, cancel);
  StepFrames(3);
  EXPECT_TRUE(engine::UIInput::Click(okObj));
  StepFrames(1);
  engine::UIInput::Click(cancelObj);  // next frame: dropped
  StepFrames(2);
  engine::UIInput::Click(cancelObj);  // three frames later: accepted
  EXPECT_EQ(clicks, (std::vector<std::string>{"ok", "cancel"}));
  // Remove also drops listeners added by others.
  okObj->GetComponent<engine::Button>()->onClick.AddListener([&] { clicks.push_back("other"); });
  b->RemoveButtonClick(ok);
  StepFrames(3);
  engine::UIInput::Click(okObj);
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(PanelManagerTest, WidgetAddressingAnswersDefaultsOnBadIds) {
  engine::GameObject* tmpl = AddPanel("p_formPanel");
  engine::GameObject* btn = engine::GameObject::Create("btn", tmpl->transform());
  btn->AddComponent<engine::Button>();
  AddPanel("p_gonePanel");
  int pid = Open("p_formPanel");
  int gone = Open("p_gonePanel");
  panels->DestroyPanel("p_gonePanel");
  int button = PanelManager::GetPanelComponent(pid, "Button", "btn");
  ASSERT_EQ(button, 0);
  const int size = static_cast<int>(PanelManager::m_UIWindows.size());
  struct Case {
    const char* what;
    std::function<bool()> isDefault;
  };
  const std::vector<Case> cases = {
      {"pid -1", [] { return PanelManager::GetPanelComponent(-1, "Button", "btn") == -1; }},
      {"pid = table size", [&] { return PanelManager::GetPanelCompomentObj(size, 0) == nullptr; }},
      {"destroyed panel",
       [&] { return !PanelManager::GetActive(PanelManager::GetLuaBehaviourByID(gone), 0); }},
      {"compid out of range",
       [&] { return PanelManager::GetPath(PanelManager::GetLuaBehaviourByID(pid), 7).empty(); }},
      {"item that is a button",
       [&] { return PanelManager::GetLuaBehaviourByID2(pid, button) == nullptr; }},
      {"nested item under a button",
       [&] { return PanelManager::GetPanelCompomentObj3(pid, button, 0, 0) == nullptr; }},
      {"clone from a bad item",
       [&] { return PanelManager::CloneSceneObject(pid, button, 0, "x") == -1; }},
      {"clone under (p, -1, n, c)",
       [&] { return PanelManager::GetPanelCloneSceneObject(pid, button, pid, -1, 0, 0) == -1; }},
      {"unknown type name",
       [&] { return PanelManager::GetPanelComponent(pid, "Slider", "btn") == -1; }},
      {"no behaviour",
       [] { return PanelManager::GetPanelComponentByTypeName(nullptr, "Button", "") == -1; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.isDefault()) << c.what;
  EXPECT_GE(log().Count(engine::LogType::Warning,
                        "LuaBehaviour.GetBehaviour<LuaBehaviour> faild behaviour type is Button"),
            1);
  EXPECT_GE(log().Count(engine::LogType::Warning,
                        "LuaBehaviour.GetBehaviourByID id 7 faild, behaviourCache.Count is 1"),
            1);
  EXPECT_EQ(
      log().Count(engine::LogType::Warning,
                  "PanelManager.GetPanelComponentByTypeName( p_formPanel, Slider, btn ) faild"),
      1);
  // Every form on a bad address leaves the widget as it was.
  PanelManager::SetActive(PanelManager::GetLuaBehaviourByID(-1), 0, false);
  PanelManager::SetActive(PanelManager::GetLuaBehaviourByID2(pid, button), 0, false);
  EXPECT_TRUE(btn->IsAlive());
}

TEST_F(PanelManagerTest, CloneAddressesAndActiveNotices) {
  engine::GameObject* tmpl = AddPanel("p_listPanel");
  engine::GameObject* list = engine::GameObject::Create("list", tmpl->transform());
  engine::GameObject* item = engine::GameObject::Create("item", list->transform());
  item->AddComponent<engine::Text>();
  int pid = Open("p_listPanel");
  LuaBehaviour* panel = PanelManager::GetLuaBehaviourByID(pid);
  int itemId = panel->AddBehaviour(panel->transform()->Find("list/item"));
  int listId = panel->AddBehaviour(panel->transform()->Find("list"));
  int sub = PanelManager::CloneSceneObject(pid, itemId, "row0");
  ASSERT_GE(sub, 0);
  ASSERT_NE(PanelManager::GetLuaBehaviourByID2(pid, sub), nullptr);
  EXPECT_EQ(PanelManager::GetPanelCompomentObj2(pid, sub, 0)->name(), "row0");
  int sub2 = PanelManager::GetPanelCloneSceneObject(pid, itemId, pid, -1, -1, listId);
  EXPECT_GE(sub2, 0);
  int nested = PanelManager::GetPanelCloneSceneObject(pid, itemId, pid, sub, -1, 0);
  EXPECT_GE(nested, 0);
  EXPECT_EQ(
      PanelManager::GetPanelCompomentObj(pid, nested)->transform()->parent()->gameObject()->name(),
      "row0");
  EXPECT_EQ(PanelManager::GetPath(panel, itemId), "Canvas/Canvas0/p_listPanel/list/item");

  ListenTo(9408);
  EXPECT_TRUE(PanelManager::RegisterWidgetActiveNotice(1, "Canvas/Canvas0/p_listPanel/list/item"));
  EXPECT_FALSE(PanelManager::RegisterWidgetActiveNotice(1, "nothing/there"));  // first path kept
  PanelManager::RegisterWidgetActiveNotice(2, "list/item");
  PanelManager::RegisterWidgetActiveNotice(3, "list/item");  // same path: pushed once
  PanelManager::SetActive(panel, itemId, false);
  EXPECT_EQ(events, (std::vector<std::string>{"Canvas/Canvas0/p_listPanel/list/item:false",
                                              "list/item:false"}));
  EXPECT_FALSE(PanelManager::GetActive(panel, itemId));
}

// A panel on the default record pushes panels aside under its own name, so closing it brings
// them back.
TEST_F(PanelManagerTest, APanelOnTheDefaultRecordBringsBackWhatItPushedAside) {
  AddPanel("p_APanel");
  AddPanel("p_BPanel");
  m_info->default_data->func_type = 1;
  Configure("p_BPanel", 3);
  Rule(1)->exclusion = std::make_shared<std::vector<int>>(std::vector<int>{3});
  Open("p_BPanel");
  Open("p_APanel");
  EXPECT_EQ(StateOf("p_BPanel"), "aside");
  panels->ShowPanel("p_APanel", 0, nullptr, 0);
  EXPECT_EQ(StateOf("p_BPanel"), "shown");
}

TEST_F(PanelManagerTest, ValueCallbacksNeedAPanelIdAndOneKeyEach) {
  engine::GameObject* tmpl = AddPanel("p_setPanel");
  engine::GameObject* t = engine::GameObject::Create("sound", tmpl->transform());
  t->AddComponent<engine::Toggle>();
  int pid = Open("p_setPanel");
  LuaBehaviour* panel = PanelManager::GetLuaBehaviourByID(pid);
  int toggle = PanelManager::GetPanelComponent(pid, "Toggle", "sound");
  auto* widget = PanelManager::GetComponent<engine::Toggle>(pid, toggle);
  ASSERT_NE(widget, nullptr);
  std::vector<bool> seen;
  panel->m_PanelIndex = -1;
  panel->AddToggleChange(toggle, [&](bool v) { seen.push_back(v); });  // no pid: nothing
  panel->m_PanelIndex = pid;
  panel->AddToggleChange(toggle, [&](bool v) { seen.push_back(v); });
  panel->AddToggleChange(toggle, [&](bool v) { seen.push_back(!v); });  // key taken
  engine::GameObject* sound = PanelManager::GetPanelCompomentObj(pid, toggle);
  engine::UIInput::Click(sound);
  engine::UIInput::Click(sound);  // toggles are not debounced
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  panel->RemoveToggleChange(toggle);
  widget->set_isOn(true);
  EXPECT_EQ(seen.size(), 2u);
}

// HideAllPanel closes every shown panel but the tips and the top bar, then asks the engine to
// unload unused assets and the asset manager to unload unused packages.
TEST_F(PanelManagerTest, HideAllPanelClosesAndUnloadsTheUnused) {
  for (const char* name : {"p_aPanel", "p_TipsPanel", "p_TopInfoPanel"}) {
    AddPanel(name);
    ASSERT_GE(Open(name), 0) << name;
  }
  const int engineCalls = engine::Resources::unloadUnusedAssetsCalls();
  const int packageCalls = m_loader->unloadUnusedCalls;
  panels->HideAllPanel();
  EXPECT_FALSE(panels->IsActive("p_aPanel"));
  EXPECT_TRUE(panels->IsActive("p_TipsPanel"));
  EXPECT_TRUE(panels->IsActive("p_TopInfoPanel"));
  EXPECT_EQ(engine::Resources::unloadUnusedAssetsCalls(), engineCalls + 1);
  EXPECT_GT(m_loader->unloadUnusedCalls, packageCalls);
}

std::vector<std::string> g_fades;

void RecordFade(app::ClientEvent& e) { g_fades.push_back(e.GetParameter<std::string>(0)); }

// The per-frame fade check: a panel with a fade group reports its alpha reaching or leaving 1 or
// 0; a panel without one, an object that is not a panel and a nested item (which looks no group
// up) report nothing.
TEST_F(UITest, APanelsFadeGroupIsCheckedEveryFrame) {
  LuaBehaviour::GameEventID_Game_UIFadePlay = 3020;
  g_fades.clear();
  app::ClientEventManager::Instance()->RegisterEvent(3020, RecordFade);
  auto add = [](const char* name, bool withGroup, bool item = false) {
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::CanvasGroup* group = withGroup ? go->AddComponent<engine::CanvasGroup>() : nullptr;
    if (item)
      go->AddComponent<ControlLuaBehaviour>();
    else
      go->AddComponent<LuaBehaviour>();
    return group;
  };
  engine::CanvasGroup* faded = add("p_faded", true);
  add("p_plain", false);
  engine::CanvasGroup* other = add("other", true);
  engine::CanvasGroup* item = add("p_item", true, true);
  Step();
  EXPECT_TRUE(g_fades.empty());
  for (engine::CanvasGroup* g : {faded, other, item}) g->alpha = 0.5f;
  Step();
  for (engine::CanvasGroup* g : {faded, other, item}) g->alpha = 0.25f;
  Step();
  for (engine::CanvasGroup* g : {faded, other, item}) g->alpha = 0;
  Step();
  EXPECT_EQ(g_fades, (std::vector<std::string>{"p_faded", "p_faded"}));
  LuaBehaviour::GameEventID_Game_UIFadePlay.reset();
}

}  // namespace
}  // namespace ui
