#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/ui_components.h"
#include "ui/widget_fixture_test.h"

namespace ui {
namespace {

using testing_ui::WidgetTest;

class ButtonOperationsTest : public WidgetTest {
 protected:
  ButtonOperationsTest() {
    Run(R"(
      btn = reg("Button", "btn"); bare = reg("Button", "bare"); tog = reg("Toggle", "tog")
      dd = reg("Dropdown", "dd"); sld = reg("Slider", "sld"); txt = reg("Text", "txt")
      item = reg("ControlLuaBehaviour", "item")
      ibtn = PM.GetPanelComponent(pid, item, "Button", "ibtn")
      inner = PM.GetPanelComponent(pid, item, "ControlLuaBehaviour", "inner")
      isld = PM.GetPanelComponent(pid, item, inner, "Slider", "isld")
      plain = reg("LuaBehaviour", "plain")
    )");
  }
};

// Every address form reaches its widget; a wrong panel, item, component or kind answers the
// operation's default and changes nothing.
TEST_F(ButtonOperationsTest, AddressFormsAndFailureDefaults) {
  Run("PM.SetSliderValue(pid, sld, 4); PM.SetSliderValue(pid, item, inner, isld, 3)");
  struct Case {
    const char* call;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {"PM.GetButtonValue(pid, btn)", "OK"},
      {"PM.GetButtonValue(panel, btn)", "OK"},
      {"PM.GetButtonValue(pid, item, ibtn)", "item"},
      {"PM.GetSliderValue(pid, item, inner, isld)", "3"},
      {"PM.GetSliderValue(pid, sld)", "4"},
      // Wrong addresses.
      {"PM.GetButtonValue(-1, btn)", ""},
      {"PM.GetButtonValue(pid + 100, btn)", ""},
      {"PM.GetButtonValue(nil, btn)", ""},
      {"PM.GetButtonValue(pid, 999)", ""},
      {"PM.GetButtonValue(pid, btn, ibtn)", ""},  // a button is no item
      {"PM.GetSliderValue(pid, txt)", "0"},       // a text is no slider
      {"PM.GetSliderMaxValue(pid, item, 999, isld)", "0"},
      {"PM.GetToggleValue(-1, tog)", "false"},
      {"PM.GetButtonValue(pid, bare)", ""},  // no "Text" child
      {"PM.GetCurDropdowmValue(pid, 999)", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.expect) << c.call;
  EXPECT_GT(log().Count("faild behaviour type is"), 0);
  EXPECT_GT(log().Count("faild, behaviourCache.Count is"), 0);
}

TEST_F(ButtonOperationsTest, WrongArgumentTypesAreScriptErrors) {
  for (const char* call : {"PM.SetButtonValue(pid, btn, {})", "PM.SetSliderValue(pid, sld, 'x')",
                           "PM.SetToggleisOn(pid, tog, 1)"}) {
    std::string error = testing_support::LuaError(*m_state, call);
    EXPECT_NE(error, "<no error>") << call;
  }
  EXPECT_EQ(Get<engine::Slider>("sld")->value(), 0);
}

TEST_F(ButtonOperationsTest, ClicksReachLuaThroughTheDebounceUntilRemoved) {
  Run(R"(
    clicks = 0
    PM.ButtonAddClick(pid, btn, function() clicks = clicks + 1 end)
    PM.SetButtonValue(pid, btn, "Go"); PM.SetButtonValue(pid, bare, "x")
  )");
  EXPECT_EQ(Get<engine::Text>("btn/Text")->text, "Go");
  StepFrames(3);
  ASSERT_TRUE(engine::UIInput::Click(At("btn")));
  EXPECT_EQ(Eval("clicks"), "1");
  Step();
  engine::UIInput::Click(At("btn"));  // within three frames of the last accepted click
  EXPECT_EQ(Eval("clicks"), "1");
  StepFrames(3);
  Run("PM.SetButtonEnable(pid, btn, false)");
  engine::UIInput::Click(At("btn"));
  EXPECT_EQ(Eval("clicks"), "1");
  Run("PM.SetButtonEnable(panel, btn, true)");
  engine::UIInput::Click(At("btn"));
  EXPECT_EQ(Eval("clicks"), "2");
  Run("PM.ButtonRemoveClick(pid, btn)");
  StepFrames(3);
  engine::UIInput::Click(At("btn"));
  EXPECT_EQ(Eval("clicks"), "2");
}

// The item forms of SetButtonEnable and the dropdown operations take only ControlLuaBehaviour
// items.
TEST_F(ButtonOperationsTest, ItemFormsThatNeedControlBehaviours) {
  Run("pbtn = PM.GetPanelComponent(pid, plain, 'Button', '')");
  Run("PM.SetButtonEnable(pid, item, ibtn, false)");
  EXPECT_FALSE(Get<engine::Button>("item/ibtn")->interactable);
  // The plain behaviour's slot holds a LuaBehaviour, not a control: treated as missing.
  auto* plainButton = Get<LuaBehaviour>("plain")->gameObject()->AddComponent<engine::Button>();
  Run("pbtn = PM.GetPanelComponent(pid, plain, 'Button', '')");
  Run("PM.SetButtonEnable(pid, plain, pbtn, false)");
  EXPECT_TRUE(plainButton->interactable);
  Run("PM.SetButtonValue(pid, item, ibtn, 'x')");
  EXPECT_EQ(Get<engine::Text>("item/ibtn/Text")->text, "x");
}

TEST_F(ButtonOperationsTest, TogglesDropdownsAndSlidersReportChangesToLua) {
  Run(R"(
    seen = {}
    PM.AddToggleChange(pid, tog, function(on) seen[#seen + 1] = "tog:" .. tostring(on) end)
    PM.AddDropdownChange(pid, dd, function(i) seen[#seen + 1] = "dd:" .. i end)
    PM.AddSliderChange(pid, sld, function(v) seen[#seen + 1] = "sld:" .. v end)
  )");
  engine::UIInput::Click(At("tog"));
  Get<engine::Dropdown>("dd")->set_value(2);
  Get<engine::Slider>("sld")->set_value(7.5f);
  Run("PM.SetToggleisOn(pid, tog, false); PM.SetSliderValue(pid, sld, 20)");
  EXPECT_EQ(Eval("table.concat(seen, ' ')"), "tog:true dd:2 sld:7.5 tog:false sld:10");
  EXPECT_EQ(Eval("PM.GetCurDropdowmValue(pid, dd)"), "c");
  Run(R"(
    PM.RemoveToggleChange(pid, tog); PM.RemoveDropdownChange(pid, dd)
    PM.RemoveSliderChange(pid, sld); seen = {}
    PM.SetToggleEnable(pid, tog, false)
  )");
  engine::UIInput::Click(At("tog"));
  Get<engine::Dropdown>("dd")->set_value(0);
  Get<engine::Slider>("sld")->set_value(1);
  EXPECT_EQ(Eval("#seen"), "0");
  EXPECT_FALSE(Get<engine::Toggle>("tog")->isOn());
  Run("PM.SetSliderMinValue(pid, sld, 2); PM.SetSliderMaxValue(pid, sld, 3)");
  EXPECT_EQ(Eval("PM.GetSliderMinValue(pid, sld) .. ',' .. PM.GetSliderMaxValue(pid, sld) .. ',' "
                 ".. PM.GetSliderValue(pid, sld)"),
            "2,3,2");
}

TEST_F(ButtonOperationsTest, DropdownOptionsAndSelection) {
  struct Case {
    const char* what;
    const char* texts;
    int index;
    std::vector<std::string> options;
    int value;
    const char* caption;
  };
  const std::vector<Case> cases = {
      {"a valid index selects", "{'x', 'y'}", 1, {"x", "y"}, 1, "y"},
      {"an index equal to the count keeps the selection", "{'x', 'y'}", 2, {"x", "y"}, 0, "x"},
      {"a negative index keeps the selection", "{'x', 'y'}", -1, {"x", "y"}, 0, "x"},
      {"an empty array clears and keeps the value", "{}", 0, {}, 0, ""},
  };
  for (const Case& c : cases) {
    auto* dd = Get<engine::Dropdown>("dd");
    dd->options = {"a", "b", "c"};
    dd->set_value(0);
    Run("PM.InitDropdownValue(pid, dd, " + std::string(c.texts) + ", " + std::to_string(c.index) +
        ")");
    EXPECT_EQ(dd->options, c.options) << c.what;
    EXPECT_EQ(dd->value(), c.value) << c.what;
    EXPECT_EQ(Eval("PM.GetCurDropdowmValue(pid, dd)"), c.caption) << c.what;
  }
}

TEST_F(ButtonOperationsTest, ChangeSliderValueRunsOverFrameTime) {
  Run("PM.ChangeSliderValue(pid, sld, 6, 1)");
  auto* slider = Get<engine::Slider>("sld");
  StepFrames(31, 1.0 / 60);  // the tween starts on the frame after the call
  EXPECT_NEAR(slider->value(), 3, 0.25);
  EXPECT_NE(slider->value(), std::floor(slider->value()));  // not snapped to whole numbers
  StepFrames(40, 1.0 / 60);
  EXPECT_FLOAT_EQ(slider->value(), 6);
}

}  // namespace
}  // namespace ui
