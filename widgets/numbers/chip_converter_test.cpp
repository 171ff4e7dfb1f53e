// Chip amounts: both text forms, the cut to two leading digits and the parse back, as tables.
#include "widgets/numbers/chip_converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/game_object.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

class ChipConverterTest : public ::testing::Test {
 protected:
  void TearDown() override { ChipConverter::ResetUnits(); }
};

TEST_F(ChipConverterTest, SignedFormsFollowTheThreshold) {
  struct Case {
    std::int64_t money;
    int kmbt;
    const char* text;
  };
  const Case cases[] = {
      {0, 3, "0"},
      {999, 3, "999"},
      {1000, 3, "1K"},
      {1005, 3, "1K"},
      {1010, 3, "1.01K"},
      {1500, 3, "1.50K"},
      {12345, 3, "12.34K"},
      {999999, 3, "999.99K"},
      {1000000, 3, "1M"},
      {1234567, 3, "1.23M"},
      {-999, 3, "-999"},
      {-1000, 3, "-1K"},
      {-1234567, 3, "-1.23M"},
      {1234567890, 3, "1.23B"},
      {1000000000000, 3, "1T"},
      {1000000000000000, 3, "1Q"},
      {1000000000000000000, 3, "1000Q"},
      {kMax, 3, "9223.37Q"},
      // The smallest amount reads like every other negative one.
      {kMin, 3, "-9223.37Q"},
      {999999, 6, "999,999"},
      {12345, 6, "12,345"},
      {1000000, 6, "1M"},
      {0, 0, "0"},
      {5, 0, "0K"},
      {-12345, 6, "-12,345"},
      // Below every threshold of a large KMBT: the full form, the smallest amount included.
      {kMax, 19, "9,223,372,036,854,775,807"},
      {kMin, 40, "-9,223,372,036,854,775,808"},
      {kMin, 400, "-9,223,372,036,854,775,808"},
      // A threshold below 1 gives the compact form to every amount.
      {7, -2, "0K"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChipConverter::ConvertTo(c.money, c.kmbt), c.text) << c.money << " KMBT " << c.kmbt;
}

TEST_F(ChipConverterTest, UnsignedFormsFollowIsLong) {
  struct Case {
    std::uint64_t money;
    bool isLong;
    const char* text;
  };
  const Case cases[] = {
      {999998, true, "999,998"},
      {999999, true, "999.99K"},
      {0, true, "0"},
      {999, false, "0.99K"},
      {500, false, "0.50K"},
      {5, false, "0K"},
      {1234567, false, "1.23M"},
      {std::numeric_limits<std::uint64_t>::max(), true, "18446.74Q"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChipConverter::ConvertTo(c.money, c.isLong), c.text) << c.money;
}

TEST_F(ChipConverterTest, FullFormsGroupByThree) {
  EXPECT_EQ(ChipConverter::ConvertToWithComma(std::int64_t{-12345}), "-12,345");
  EXPECT_EQ(ChipConverter::ConvertToWithComma(std::int64_t{0}), "0");
  EXPECT_EQ(ChipConverter::ConvertToWithComma(std::int64_t{999}), "999");
  EXPECT_EQ(ChipConverter::ConvertToWithComma(kMin), "-9,223,372,036,854,775,808");
  EXPECT_EQ(ChipConverter::ConvertToWithComma(std::numeric_limits<std::uint64_t>::max()),
            "18,446,744,073,709,551,615");
  struct Case {
    const char* digits;
    const char* text;
  };
  const Case cases[] = {
      {"1234567", "1,234,567"}, {"123456", "123,456"}, {"12", "12"}, {"1", "1"},
      {"123", "123"},           {"1234", "1,234"},     {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChipConverter::ConvertToWithComma(std::string(c.digits)), c.text) << c.digits;
}

TEST_F(ChipConverterTest, FirstTwoDigitsCutTheRest) {
  struct Case {
    std::int64_t money;
    const char* text;
    const char* cut;
  };
  const Case cases[] = {
      {1234567, "1.20M", "1200000"},
      {98765, "98K", "98000"},
      {999, "990", "990"},
      {-1234567, "-1.20M", "-1200000"},
      {7, "7", "7"},
      {kMin, "-9200Q", "-9200000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChipConverter::ConvertToWithFirstTwo(c.money), c.text) << c.money;
    EXPECT_EQ(ChipConverter::moneyCharToStr(), c.cut) << c.money;
  }
}

TEST_F(ChipConverterTest, ParsesBothFormsBackExactly) {
  struct Case {
    const char* text;
    std::int64_t money;
  };
  const Case cases[] = {
      {"1,234", 1234},
      {"1.5K", 1500},
      {"1.23M", 1230000},
      {"2B", 2000000000},
      // Exact, not through single precision (that read 999999995904 and 1500000026624).
      {"1T", 1000000000000},
      {"1.5T", 1500000000000},
      {"9.99Q", 9990000000000000},
      {"9223.37Q", 9223370000000000000},
      {"12X", -1},
      {"1.23m", -1},
      {"-1", -1},
      {" -12,345 ", -12345},
      {"+7", 7},
      {"-1.5K", -1500},
      {"1.2345K", 1234},
      {"-0.0005K", 0},
      {"1e3K", 1000000},
      {".5K", 500},
      {"9,223,372,036,854,775,807", kMax},
      {"-9,223,372,036,854,775,808", kMin},
      {"-9223.372036854775808Q", kMin},
      {"9223.372036854775807Q", kMax},
      // A whole number beyond 64 bits holds no amount.
      {"99999999999999999999", -1},
  };
  for (const auto& c : cases) {
    auto r = ChipConverter::ConvertFrom(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_EQ(*r, c.money) << c.text;
  }
  // Every compact text the converter writes reads back to its amount cut the same way.
  for (std::int64_t v : {std::int64_t{1010}, std::int64_t{1234567}, std::int64_t{987654321012}}) {
    auto r = ChipConverter::ConvertFrom(ChipConverter::ConvertTo(v, 3));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(ChipConverter::ConvertTo(*r, 3), ChipConverter::ConvertTo(v, 3));
  }
}

TEST_F(ChipConverterTest, ParseFailuresNameTheirCause) {
  struct Case {
    const char* text;
    ChipCode code;
  };
  const Case cases[] = {
      {"", ChipCode::kFormat},         {",", ChipCode::kFormat},
      {"K", ChipCode::kFormat},        {"abcK", ChipCode::kFormat},
      {"1.2.3K", ChipCode::kFormat},   {"1eK", ChipCode::kFormat},
      {"10000Q", ChipCode::kOverflow}, {"-9223.372036854775809Q", ChipCode::kOverflow},
      {"1e30K", ChipCode::kOverflow},
  };
  for (const auto& c : cases) {
    auto r = ChipConverter::ConvertFrom(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(engine::CodeOf<ChipCode>(r.status()), c.code) << c.text;
  }
}

TEST_F(ChipConverterTest, ShorterUnitListsLowerTheStepCap) {
  ASSERT_TRUE(ChipConverter::SetUnits({"k", "m"}));
  EXPECT_EQ(ChipConverter::ConvertTo(std::int64_t{1234567890}, 3), "1234.56m");
  ASSERT_TRUE(ChipConverter::SetUnits({"K"}));
  EXPECT_EQ(ChipConverter::ConvertTo(std::int64_t{1500000}, 3), "1500K");
  EXPECT_EQ(ChipConverter::ConvertTo(std::uint64_t{1500000}, false), "1500K");
  EXPECT_FALSE(ChipConverter::SetUnits({}));
  EXPECT_FALSE(ChipConverter::SetUnits({"KK"}));
  EXPECT_EQ(ChipConverter::units().size(), 1U);
}

class ChipInfoTest : public testing_support::EngineTest {};

TEST_F(ChipInfoTest, ShowsThePlainNumber) {
  engine::GameObject* go = engine::GameObject::Create("chip");
  auto* text = go->AddComponent<engine::Text>();
  auto* info = go->AddComponent<ChipInfo>();
  info->SetNum(-1234567);
  EXPECT_EQ(text->text, "-1234567");
  info->SetNum(kMin);
  EXPECT_EQ(text->text, "-9223372036854775808");
}

}  // namespace
}  // namespace widgets
