#include "ui/panel_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time.h"
#include "ui/ui_test_fixture.h"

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
    rule->accompanying = std::make_shared<std::vector<std::string>>(
        std::vector<std::string>{"p_MatePanel"});
    rule->close_accompanying = std::make_shared<std::vector<std::string>>(
        std::vector<std::string>{"p_AfterPanel"});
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

}  // namespace
}  // namespace ui
