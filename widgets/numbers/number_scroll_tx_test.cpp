// Rolling numbers over the stepped clock: the texts of each step, the callbacks, both directions,
// the amounts at the ends of the 64-bit range, and the stops.
#include "widgets/numbers/number_scroll_tx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_renderer.h"
#include "testing/engine_fixture.h"
#include "widgets/numbers/chip_converter.h"

namespace widgets {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr double kFrame = 0.02;

class NumberScrollTxTest : public testing_support::EngineTest {
 protected:
  NumberScrollTxTest() {
    host = engine::GameObject::Create("numbers")->AddComponent<NumberScrollTx>();
    text = engine::GameObject::Create("chips")->AddComponent<engine::Text>();
  }

  // Steps frames until the roll of `t` ends, recording each new text it shows (also the one the
  // start call wrote).
  std::vector<std::string> Watch(engine::Text* t, int maxFrames = 500) {
    std::vector<std::string> shown{t->text};
    for (int i = 0; i < maxFrames && host->IsRolling(t); ++i) {
      Step(kFrame);
      if (shown.back() != t->text) shown.push_back(t->text);
    }
    EXPECT_FALSE(host->IsRolling(t)) << "still rolling";
    return shown;
  }

  NumberScrollTx* host = nullptr;
  engine::Text* text = nullptr;
};

TEST_F(NumberScrollTxTest, RollsShowEveryStepThenTheFinalText) {
  struct Case {
    const char* name;
    std::string shown;
    std::int64_t from;  // used when `shown` is empty (NumberScrollChange2)
    std::int64_t to;
    bool withComma;
    int kmbt;
    int deltaCount;
    std::string header;
    std::vector<std::string> firstSteps;  // texts of the first steps
    std::string lastStep;                 // text of the last step, before the final text
    std::size_t steps;
    std::string final;
  };
  const Case cases[] = {
      {"up, full", "1,000", 0, 1500, true, 3, 50, "", {"1,010", "1,020"}, "1,500", 50, "1,500"},
      {"up, compact", "1,000", 0, 1500, false, 3, 50, "", {"1.01K", "1.02K"}, "1.50K", 50, "1.50K"},
      {"down, full", "1,500", 0, 1000, true, 3, 50, "", {"1,490", "1,480"}, "1,000", 50, "1,000"},
      // Downward steps use threshold 3 whatever KMBT says; the final text uses KMBT.
      {"down, compact", "1,500", 0, 1000, false, 6, 50, "", {"1.49K", "1.48K"}, "1K", 50, "1,000"},
      {"small", "0", 0, 7, false, 3, 50, "", {"1", "2"}, "7", 7, "7"},
      {"header", "x1,000", 0, 1500, true, 3, 50, "x", {"x1,010", "x1,020"}, "x1,500", 50, "x1,500"},
      {"compact text", "1.5K", 0, 1000, true, 3, 5, "", {"1,400", "1,300"}, "1,000", 5, "1,000"},
      // A step of 20,000,000,000 does not fit 32 bits.
      {"large", "0", 0, 1000000000000, false, 3, 50, "", {"20B", "40B"}, "1T", 50, "1T"},
      {"whole range up",
       "",
       kMin,
       kMax,
       false,
       3,
       2,
       "",
       {"-1", "9223.37Q"},
       "9223.37Q",
       3,
       "9223.37Q"},
      {"whole range down",
       "",
       kMax,
       kMin,
       false,
       3,
       2,
       "",
       {"0", "-9223.37Q"},
       "-9223.37Q",
       3,
       "-9223.37Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> repeats;
    int callbacks = 0;
    NumberScrollTx::Options o;
    o.withComma = c.withComma;
    o.header = c.header;
    o.callback = [&] { ++callbacks; };
    o.deltaCount = c.deltaCount;
    o.repeatCallBack = [&](const std::string& s) { repeats.push_back(s); };
    o.KMBT = c.kmbt;
    if (c.shown.empty()) {
      host->NumberScrollChange2(text, c.from, c.to, o);
    } else {
      text->text = c.shown;
      ASSERT_TRUE(host->NumberScrollChange(text, c.to, o).ok());
    }
    // The roll runs its steps, not all at once: the start call wrote the first step only.
    EXPECT_EQ(text->text, c.firstSteps[0]);
    std::vector<std::string> shown = Watch(text);
    std::vector<std::string> steps = shown;
    if (steps.back() == c.final && c.lastStep != c.final) steps.pop_back();
    ASSERT_GE(steps.size(), c.firstSteps.size());
    for (std::size_t i = 0; i < c.firstSteps.size(); ++i) EXPECT_EQ(steps[i], c.firstSteps[i]);
    EXPECT_EQ(steps.back(), c.lastStep);
    EXPECT_EQ(text->text, c.final);
    EXPECT_EQ(callbacks, 1);
    const bool up = c.shown.empty()
                        ? c.to >= c.from
                        : *ChipConverter::ConvertFrom(c.shown.substr(c.header.size())) <= c.to;
    if (up) {
      // Every step and the final text once more.
      ASSERT_EQ(repeats.size(), c.steps + 1);
      EXPECT_EQ(repeats.front(), c.firstSteps[0]);
      EXPECT_EQ(repeats[c.steps - 1], c.lastStep);
      EXPECT_EQ(repeats.back(), c.final);
    } else {
      EXPECT_TRUE(repeats.empty());
    }
    if (c.withComma && c.steps > 2) EXPECT_EQ(steps.size(), c.steps);
  }
}

TEST_F(NumberScrollTxTest, EqualAmountsGiveTheFinalTextAtOnce) {
  text->text = "1,000";
  int callbacks = 0;
  std::vector<std::string> repeats;
  NumberScrollTx::Options o;
  o.withComma = true;
  o.callback = [&] { ++callbacks; };
  o.repeatCallBack = [&](const std::string& s) { repeats.push_back(s); };
  ASSERT_TRUE(host->NumberScrollChange(text, 1000, o).ok());
  EXPECT_EQ(text->text, "1,000");
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(repeats, std::vector<std::string>{"1,000"});
  EXPECT_FALSE(host->IsRolling(text));
}

TEST_F(NumberScrollTxTest, ANewRollOfTheSameTextStartsWhereTheOldOneStands) {
  text->text = "0";
  int firstDone = 0;
  NumberScrollTx::Options o;
  o.withComma = true;
  o.callback = [&] { ++firstDone; };
  ASSERT_TRUE(host->NumberScrollChange(text, 1000, o).ok());
  StepFrames(9, kFrame);
  const auto at = *ChipConverter::ConvertFrom(text->text);
  ASSERT_GT(at, 0);
  ASSERT_LT(at, 1000);
  std::vector<std::string> repeats;
  NumberScrollTx::Options o2;
  o2.withComma = true;
  o2.deltaCount = 1;
  o2.repeatCallBack = [&](const std::string& s) { repeats.push_back(s); };
  ASSERT_TRUE(host->NumberScrollChange(text, at + 100, o2).ok());
  Watch(text);
  EXPECT_EQ(repeats.front(), ChipConverter::ConvertToWithComma(at + 100));
  EXPECT_EQ(text->text, ChipConverter::ConvertToWithComma(at + 100));
  EXPECT_EQ(firstDone, 0);
}

TEST_F(NumberScrollTxTest, HiddenOrUnreadableTextsDoNotRoll) {
  int callbacks = 0;
  NumberScrollTx::Options o;
  o.callback = [&] { ++callbacks; };
  text->text = "1,000";
  text->gameObject()->SetActive(false);
  ASSERT_TRUE(host->NumberScrollChange(text, 2000, o).ok());
  EXPECT_FALSE(host->IsRolling(text));
  // Read before the visibility check: a hidden text that holds no amount is logged too.
  text->text = "12X";
  ASSERT_TRUE(host->NumberScrollChange(text, 2000, o).ok());
  EXPECT_EQ(log().Count(engine::LogType::Warning, "FormatException!! Text : 12X"), 1);
  text->gameObject()->SetActive(true);
  text->set_enabled(false);
  text->text = "1,000";
  ASSERT_TRUE(host->NumberScrollChange(text, 2000, o).ok());
  EXPECT_FALSE(host->IsRolling(text));
  StepFrames(5, kFrame);
  EXPECT_EQ(text->text, "1,000");
  EXPECT_EQ(callbacks, 0);
  // No number before the unit, or nothing at all: the caller gets the format error.
  text->set_enabled(true);
  for (const char* bad : {"K", ""}) {
    text->text = bad;
    auto s = host->NumberScrollChange(text, 2000, o);
    EXPECT_EQ(engine::CodeOf<ChipCode>(s), ChipCode::kFormat) << bad;
  }
}

TEST_F(NumberScrollTxTest, StopsClearsAndADestroyedText) {
  auto* other = engine::GameObject::Create("other")->AddComponent<engine::Text>();
  int callbacks = 0;
  NumberScrollTx::Options o;
  o.callback = [&] { ++callbacks; };
  text->text = "0";
  other->text = "0";
  ASSERT_TRUE(host->NumberScrollChange(text, 5000, o).ok());
  ASSERT_TRUE(host->NumberScrollChange(other, 5000, o).ok());
  std::vector<std::string> repeats;
  host->StopTargetTextScroll(text, 4321, [&](const std::string& s) { repeats.push_back(s); });
  EXPECT_EQ(text->text, "4,321");
  EXPECT_EQ(repeats, std::vector<std::string>{"4,321"});
  EXPECT_FALSE(host->IsRolling(text));
  // Without a roll nothing happens.
  host->StopTargetTextScroll(text, 1, [&](const std::string& s) { repeats.push_back(s); });
  EXPECT_EQ(text->text, "4,321");
  EXPECT_EQ(repeats.size(), 1U);

  host->ClearScrollMap(other);
  const std::string left = other->text;
  StepFrames(10, kFrame);
  EXPECT_EQ(other->text, left);

  ASSERT_TRUE(host->NumberScrollChange(text, 9000, o).ok());
  ASSERT_TRUE(host->NumberScrollChange(other, 9000, o).ok());
  host->ClearScrollMap();
  EXPECT_FALSE(host->IsRolling(text));
  EXPECT_FALSE(host->IsRolling(other));

  // A text destroyed mid-roll: the roll ends without final text or callback; the others go on.
  text->text = "0";
  ASSERT_TRUE(host->NumberScrollChange(other, 9000, o).ok());
  ASSERT_TRUE(host->NumberScrollChange(text, 10, o).ok());
  engine::Object::Destroy(other->gameObject());
  Watch(text);
  StepFrames(10, kFrame);
  EXPECT_EQ(text->text, "10");
  EXPECT_EQ(callbacks, 1);
}

TEST_F(NumberScrollTxTest, TheLatestWaitPacesEveryRoll) {
  auto* other = engine::GameObject::Create("other")->AddComponent<engine::Text>();
  text->text = "0";
  other->text = "0";
  NumberScrollTx::Options o;
  o.withComma = true;
  ASSERT_TRUE(host->NumberScrollChange(text, 100, o).ok());
  NumberScrollTx::Options slow = o;
  slow.waitTime = 1.0F;
  ASSERT_TRUE(host->NumberScrollChange(other, 100, slow).ok());
  EXPECT_FLOAT_EQ(host->waitForfifthOfASecond, 1.0F);
  const std::string before = text->text;
  StepFrames(20, kFrame);  // 0.4 s: within one wait of 1 second
  EXPECT_LE(*ChipConverter::ConvertFrom(text->text), *ChipConverter::ConvertFrom(before) + 2);
}

TEST_F(NumberScrollTxTest, DigitHelpers) {
  struct Split32 {
    std::int32_t num;
    std::vector<std::int32_t> digits;
  };
  const Split32 s32[] = {
      {0, {}},
      {-5, {}},
      {7, {7}},
      {1200, {1, 2}},
      {1020, {1, 0, 2}},
      {std::numeric_limits<std::int32_t>::max(), {2, 1, 4, 7, 4, 8, 3, 6, 4, 7}}};
  for (const auto& c : s32) {
    std::vector<std::int32_t> slice;
    NumberScrollTx::SpliteNumber(c.num, slice);
    EXPECT_EQ(slice, c.digits) << c.num;
  }
  struct Split64 {
    std::int64_t num;
    std::vector<std::int32_t> digits;
  };
  const Split64 s64[] = {{0, {0}},
                         {-5, {-5}},
                         {1200, {1, 2, 0, 0}},
                         {1020, {1, 0, 2, 0}},
                         {kMax, {9, 2, 2, 3, 3, 7, 2, 0, 3, 6, 8, 5, 4, 7, 7, 5, 8, 0, 7}}};
  for (const auto& c : s64) {
    std::vector<std::int32_t> slice{42};
    NumberScrollTx::SpliteNumber(c.num, slice);
    std::vector<std::int32_t> expected{42};
    expected.insert(expected.end(), c.digits.begin(), c.digits.end());
    EXPECT_EQ(slice, expected) << c.num;
  }
  struct Figure {
    std::int64_t number;
    int digits;
  };
  for (const auto& c :
       {Figure{9, 1}, Figure{10, 2}, Figure{0, 0}, Figure{-10, 0}, Figure{kMax, 19}})
    EXPECT_EQ(NumberScrollTx::GetFigure(c.number), c.digits) << c.number;
  EXPECT_EQ(NumberScrollTx::HelpGetMilliseconds(621355968000000000), 0);
  EXPECT_EQ(NumberScrollTx::HelpGetMilliseconds(621355968000000000 + 12345678), 1234);
  EXPECT_EQ(NumberScrollTx::HelpGetMilliseconds(621355968000000000 - 12345678), -1234);
  EXPECT_EQ(NumberScrollTx::HelpGetMilliseconds(kMin), (kMin / 10000) - 62135596800000);
  EXPECT_EQ(NumberScrollTx::HelpGetMilliseconds(kMax), 860201606885477);
  text->fontSize = 20;
  EXPECT_FLOAT_EQ(NumberScrollTx::GetStringLengthInText(text, "1,234"),
                  engine::UIRenderer::MeasureText("1,234", 20));
}

}  // namespace
}  // namespace widgets
