#include "app/date_time_utility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/app_const.h"
#include "testing/engine_fixture.h"

namespace app {
namespace {

class DateTimeUtilityTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (const char* old = std::getenv("TZ")) savedZone = old;
    DateTimeUtility::zone = DateTimeUtility::ZoneNotComputed;
    DateTimeUtility::realtimeSinceStartup = 0;
    AppConst::Ticks = 0;
  }
  void TearDown() override {
    if (savedZone.empty())
      unsetenv("TZ");
    else
      setenv("TZ", savedZone.c_str(), 1);
    tzset();
    DateTimeUtility::zone = DateTimeUtility::ZoneNotComputed;
    DateTimeUtility::realtimeSinceStartup = 0;
    AppConst::Ticks = 0;
    EngineTest::TearDown();
  }
  static void SetZone(const char* rule) {
    setenv("TZ", rule, 1);
    tzset();
  }
  std::string savedZone;
};

TEST_F(DateTimeUtilityTest, LocalTimeZoneIsTheWholeHoursOfTheOffset) {
  struct Case {
    const char* rule;
    int hours;
  };
  for (const Case c : {Case{"UTC0", 0}, Case{"IST-5:30", 5}, Case{"NST+3:30", -3},
                       Case{"EST+5", -5}, Case{"LINT-14", 14}}) {
    SCOPED_TRACE(c.rule);
    DateTimeUtility::zone = DateTimeUtility::ZoneNotComputed;
    SetZone(c.rule);
    EXPECT_EQ(DateTimeUtility::LocalTimeZone(), c.hours);
  }
}

TEST_F(DateTimeUtilityTest, LocalTimeZoneIsComputedOnce) {
  SetZone("JST-9");
  EXPECT_EQ(DateTimeUtility::LocalTimeZone(), 9);
  SetZone("EST+5");
  EXPECT_EQ(DateTimeUtility::LocalTimeZone(), 9);
  EXPECT_EQ(DateTimeUtility::zone, 9);
}

TEST_F(DateTimeUtilityTest, ServerTimeIsTheBaseTimePlusTheRealTimeSinceItWasTaken) {
  using namespace std::chrono;
  AppConst::Ticks = 1700000000000;  // 2023-11-14 22:13:20 UTC
  Step(2.0);
  DateTimeUtility::realtimeSinceStartup = 2.0f;
  Step(3.25);
  const UtcDateTime server = DateTimeUtility::ServerTime();
  EXPECT_EQ(server, DateTimeUtility::Zero + milliseconds(1700000000000) + milliseconds(3250));
  EXPECT_EQ(DateTimeUtility::serverTime, server);

  SetZone("IST-5:30");
  EXPECT_EQ(DateTimeUtility::CurDateTime().time_since_epoch(),
            server.time_since_epoch() + minutes(330));
}

TEST_F(DateTimeUtilityTest, WithoutBaseTimeCurDateTimeIsTheDeviceClock) {
  SetZone("NST+3:30");
  const auto expected = ClientTime::GetCurDataTime();
  EXPECT_LE(std::chrono::abs(DateTimeUtility::CurDateTime() - expected), std::chrono::seconds(2));
}

}  // namespace
}  // namespace app
