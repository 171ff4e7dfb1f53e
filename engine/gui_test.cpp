#include "engine/gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

// Draws two buttons each pass and counts their presses.
class TwoButtons : public MonoBehaviour {
 public:
  int first = 0, second = 0;
  void OnGUI() override {
    if (GUILayout::Button("one", 30)) ++first;
    if (GUILayout::Button("two", 20)) ++second;
  }
};

class GuiTest : public testing_support::EngineTest {};

TEST_F(GuiTest, ButtonsAreLaidOutTopDownAndAClickPressesTheOneUnderItOnce) {
  ApplicationFacts facts;
  facts.screenWidth = 200;
  facts.screenHeight = 100;
  Application::Configure(facts);
  auto* a = GameObject::Create("A")->AddComponent<TwoButtons>();
  auto* b = GameObject::Create("B")->AddComponent<TwoButtons>();
  Step();
  // Each component lays out from the top-left corner; the pass records every control.
  ASSERT_EQ(GUI::controls().size(), 4u);
  EXPECT_EQ(GUI::controls()[0].call, "Button one 30");
  EXPECT_EQ(GUI::controls()[1].call, "Button two 20");
  EXPECT_FLOAT_EQ(GUI::controls()[1].rect.y, 30);
  EXPECT_FLOAT_EQ(GUI::controls()[1].rect.width, 200);
  EXPECT_FLOAT_EQ(GUI::controls()[2].rect.y, 0);

  struct Case {
    Vector2 click;
    int aFirst, aSecond;
    const char* what;
  };
  const std::vector<Case> cases = {
      {{10, 5}, 1, 0, "inside the first button: the first component takes it"},
      {{199, 49}, 1, 1, "inside the second button's far corner"},
      {{10, 50}, 1, 1, "below every button: nothing"},
      {{250, 5}, 1, 1, "beside the screen: nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GUI::Click(c.click);
    Step();
    Step();  // a click is taken by one pass only
    EXPECT_EQ(a->first, c.aFirst);
    EXPECT_EQ(a->second, c.aSecond);
    EXPECT_EQ(b->first + b->second, 0) << "the click went to the first control under it";
  }

  // A disabled component draws nothing and gets no click.
  a->set_enabled(false);
  GUI::Click({10, 5});
  Step();
  EXPECT_EQ(a->first, 1);
  EXPECT_EQ(b->first, 1);
  EXPECT_EQ(GUI::controls().size(), 2u);
}

}  // namespace
}  // namespace engine
