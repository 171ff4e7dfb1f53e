#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_components.h"
#include "ui/widget_fixture_test.h"

namespace ui {
namespace {

using testing_ui::WidgetTest;

class TextOperationsTest : public WidgetTest {
 protected:
  TextOperationsTest() {
    Run(R"(
      txt = reg("Text", "txt"); inp = reg("InputField", "inp"); sld = reg("Slider", "sld")
      item = reg("ControlLuaBehaviour", "item")
    )");
  }
  engine::Text* text() { return Get<engine::Text>("txt"); }
};

TEST_F(TextOperationsTest, ValuesLengthsAndAlignment) {
  struct Case {
    const char* set;
    const char* text;
    const char* length;
  };
  const std::vector<Case> cases = {
      {"PM.SetTextValue(pid, txt, 'abc')", "abc", "3"},
      {"PM.SetTextValue(panel, txt, '\\u{e9}t\\u{e9}')", "\xC3\xA9t\xC3\xA9", "3"},
      // A character outside the basic plane counts two UTF-16 units.
      {"PM.SetTextValue(pid, txt, 'a\\u{1F600}')", "a\xF0\x9F\x98\x80", "3"},
      {"PM.SetTextValueAutoSize(pid, txt, [[one\\ntwo\\n]])", "one\ntwo\n", "8"},
      {"PM.SetTextValue(-1, txt, 'lost')", "one\ntwo\n", "8"},
  };
  for (const Case& c : cases) {
    Run(c.set);
    EXPECT_EQ(text()->text, c.text) << c.set;
    EXPECT_EQ(Eval("PM.GetTextValue(pid, txt)"), c.text) << c.set;
    EXPECT_EQ(Eval("PM.GetTextLength(pid, txt)"), c.length) << c.set;
  }
  EXPECT_EQ(Eval("PM.GetTextLength(pid, sld)"), "0");
  EXPECT_EQ(Eval("PM.GetTextValue(pid, 999)"), "");
  Run("PM.SetTextAlignment(pid, txt, 4)");
  EXPECT_EQ(text()->alignment, 4);
}

TEST_F(TextOperationsTest, PreferredWidthGrowsWithTheText) {
  Run("PM.SetTextValue(pid, txt, 'ab')");
  double two = Number("PM.GetTextPreferredWidth(pid, txt)");
  Run("PM.SetTextValue(pid, txt, 'abab')");
  double four = Number("PM.GetTextPreferredWidth(pid, txt)");
  EXPECT_GT(two, 0);
  EXPECT_NEAR(four, 2 * two, 0.01);
  EXPECT_EQ(Eval("PM.GetTextPreferredWidth(-1, txt)"), "0");
}

// Three groups: text, first outline, every shadow that is not an outline; a group with a
// negative component stays.
TEST_F(TextOperationsTest, TextOutlineAndShadowColours) {
  struct Case {
    const char* args;
    engine::Color32 text, outline, shadow;
  };
  const engine::Color32 white{255, 255, 255, 255}, outline0{0, 0, 0, 128};
  const std::vector<Case> cases = {
      {"1, 0, 0, 1,  0, 1, 0, 1,  0, 0, 1, 1",
       {255, 0, 0, 255},
       {0, 255, 0, 255},
       {0, 0, 255, 255}},
      {"1, 0, 0, 1,  -1, -1, -1, -1,  0, 0, 1, 0.5", {255, 0, 0, 255}, outline0, {0, 0, 255, 128}},
      {"-1, 0, 0, 1,  0, 1, 0, 1,  -1, 0, 0, 0", white, {0, 255, 0, 255}, outline0},
  };
  engine::GameObject* go = At("txt");
  for (const Case& c : cases) {
    text()->color = white;
    for (engine::Shadow* s : go->GetComponents<engine::Shadow>()) s->effectColor = outline0;
    Run("PM.SetTextColor(pid, txt, " + std::string(c.args) + ")");
    EXPECT_EQ(text()->color, c.text) << c.args;
    EXPECT_EQ(go->GetComponent<engine::Outline>()->effectColor, c.outline) << c.args;
    std::vector<engine::Shadow*> shadows = go->GetComponents<engine::Shadow>();
    ASSERT_EQ(shadows.size(), 3u);  // the outline is a shadow too
    for (std::size_t i = 1; i < shadows.size(); ++i)
      EXPECT_EQ(shadows[i]->effectColor, c.shadow) << c.args << " shadow " << i;
  }
}

TEST_F(TextOperationsTest, EmojiFilter) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"abc 123", "abc 123"},
      {"a\xF0\x9F\x98\x80"
       "b",
       "ab"},  // outside the basic plane: both halves
      {"\xE2\x9C\x82"
       "cut",
       "cut"},                                           // scissors U+2702
      {"x\xE2\x9E\xB0y\xE2\x9E\xB1", "xy\xE2\x9E\xB1"},  // U+27B0 goes, U+27B1 stays
      {"a\xED\xA0\x80"
       "b",
       "ab"},                    // an encoded surrogate half
      {"p\xEE\x80\x80q", "pq"},  // private use U+E000
      {"u\xCD\xB8v", "uv"},      // unassigned U+0378
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PanelManager::FilterEmoji(c.in), c.out) << c.in;
  }
  Run("filtered = PM.FilterEmoji('ok\\226\\156\\130')");
  EXPECT_EQ(Eval("filtered"), "ok");
}

TEST_F(TextOperationsTest, InputFieldsValuesLimitsTypesAndSelection) {
  auto* input = Get<engine::InputField>("inp");
  Run("PM.SetInputFieldValue(pid, inp, 'secret'); PM.SetInputLimit(pid, inp, 4)");
  EXPECT_EQ(input->characterLimit, 4);
  Run("PM.SetInputLimit(pid, inp, -1); PM.SetInputType(pid, inp, 2)");
  EXPECT_EQ(input->characterLimit, 4);  // ignored through an id form
  EXPECT_EQ(input->inputType, engine::InputField::InputType::Password);
  for (const char* bad : {"3", "-1", "7"}) {
    Run(std::string("PM.SetInputType(pid, inp, ") + bad + ")");
    EXPECT_EQ(input->inputType, engine::InputField::InputType::Password) << bad;
  }
  EXPECT_EQ(Eval("PM.GetInputFieldValue(pid, inp)"), "secret");
  // Selection needs a text and an open keyboard.
  Run("PM.SelectInputAll(pid, inp)");
  input->keyboard.emplace();
  Run("PM.SelectInputAll(pid, inp)");
  EXPECT_EQ(input->keyboard->selectionStart, 0);
  EXPECT_EQ(input->keyboard->selectionLength, 6);
  input->set_text("");
  input->keyboard->selectionLength = 9;
  Run("PM.SelectInputAll(pid, inp)");
  EXPECT_EQ(input->keyboard->selectionLength, 9);
}

TEST_F(TextOperationsTest, InputChangesReachLuaUntilRemoved) {
  Run(R"(
    typed = {}
    found = PM.OnValueChanged(pid, inp, function(t) typed[#typed + 1] = t end)
    missing = PM.OnValueChanged(-1, inp, function(t) end)
  )");
  EXPECT_EQ(Eval("found"), "true");
  EXPECT_EQ(Eval("missing"), "false");
  auto* input = Get<engine::InputField>("inp");
  input->set_text("h");
  input->set_text("hi");
  EXPECT_EQ(Eval("table.concat(typed, ',')"), "h,hi");
  EXPECT_EQ(Eval("PM.RemoveValueChanged(pid, inp)"), "true");
  EXPECT_EQ(Eval("PM.RemoveValueChanged(-1, inp)"), "false");
  input->set_text("gone");
  EXPECT_EQ(Eval("#typed"), "2");
}

}  // namespace
}  // namespace ui
