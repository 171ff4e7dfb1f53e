// Counting a text to its goal on the physics clock: the start value read from the text, the
// straight line in time, both directions, the stop from outside and the format error.
#include "widgets/numbers/text_sp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/game_object.h"
#include "engine/time.h"
#include "testing/engine_fixture.h"
#include "widgets/numbers/chip_converter.h"

namespace widgets {
namespace {

constexpr double kFixed = 0.02;  // one physics step per frame

class TextSPTest : public testing_support::EngineTest {
 protected:
  TextSPTest() {
    engine::Time::set_fixedDeltaTime(kFixed);
    sp = engine::GameObject::Create("count")->AddComponent<TextSP>();
    Step(kFixed);
  }
  // The number between the colour tags.
  std::int64_t Shown() const {
    const auto open = sp->text.find('>');
    const auto close = sp->text.find("</color>");
    std::int64_t v = 0;
    EXPECT_TRUE(ParseWholeAmount(
        [&] {
          std::string s = sp->text.substr(open + 1, close - open - 1);
          std::erase(s, ',');
          return s;
        }(),
        &v))
        << sp->text;
    return v;
  }
  TextSP* sp = nullptr;
};

TEST_F(TextSPTest, CountsAlongAStraightLineToTheGoal) {
  struct Case {
    const char* name;
    std::string shown;
    std::int64_t goal;
    std::string color;
    std::string label;
    std::string first;  // the text after the start call
    std::string final;
  };
  const Case cases[] = {
      {"up, default label", "x1,234", 2234, "#ffffffff", "", "<color=#ffffffff>1,234</color>",
       "<color=#ffffffff>2,234</color>"},
      {"down, label", "$5,000", 1000, "#ff0000ff", "$", "$<color=#ff0000ff>5,000</color>",
       "$<color=#ff0000ff>1,000</color>"},
      // What an earlier count wrote below 1,000 (tags, no ',') is read again.
      {"again", "$<color=#00ff00ff>999</color>", 1999, "#00ff00ff", "$",
       "$<color=#00ff00ff>999</color>", "$<color=#00ff00ff>1,999</color>"},
      {"equal", "x7", 7, "#ffffffff", "", "<color=#ffffffff>7</color>",
       "<color=#ffffffff>7</color>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sp->text = c.shown;
    ASSERT_TRUE(sp->ToGoalValue(c.goal, 1.0F, c.color, c.label).ok());
    EXPECT_EQ(sp->text, c.first);
    const std::int64_t start = Shown();
    std::int64_t last = start;
    int steps = 0;
    while (sp->isRunning && steps < 200) {
      Step(kFixed);
      ++steps;
      const std::int64_t now = Shown();
      // Monotonic toward the goal, about 1/50 of the way per step.
      if (c.goal > start) EXPECT_GE(now, last);
      if (c.goal < start) EXPECT_LE(now, last);
      if (sp->isRunning && steps == 25) {
        const std::int64_t half = start + (c.goal - start) / 2;
        EXPECT_LE(now > half ? now - half : half - now, 60);
      }
      last = now;
    }
    EXPECT_FALSE(sp->isRunning);
    EXPECT_EQ(sp->text, c.final);
    EXPECT_LE(steps, 52);
    if (c.goal != start) EXPECT_GE(steps, 48);
  }
}

TEST_F(TextSPTest, SettingIsRunningFalseEndsTheCount) {
  sp->text = "x100";
  ASSERT_TRUE(sp->ToGoalValue(100000, 1.0F).ok());
  StepFrames(10, kFixed);
  sp->isRunning = false;
  const std::string left = sp->text;
  StepFrames(10, kFixed);
  EXPECT_EQ(sp->text, left);
  EXPECT_LT(Shown(), 100000);
}

TEST_F(TextSPTest, TextsWithoutAWholeNumberAreAFormatError) {
  for (const char* bad : {"x1.5K", "xabc", "x", "x12X"}) {
    sp->text = bad;
    auto s = sp->ToGoalValue(10);
    EXPECT_EQ(engine::CodeOf<ChipCode>(s), ChipCode::kFormat) << bad;
    EXPECT_EQ(sp->text, bad);
    EXPECT_FALSE(sp->isRunning);
  }
}

}  // namespace
}  // namespace widgets
