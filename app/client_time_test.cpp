#include "app/client_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "testing/engine_fixture.h"

namespace app {
namespace {

// Steps the engine's real-time clock to exact milliseconds: every frame time carries 0.4 ms
// beyond the wanted value, so truncation to whole milliseconds is never off by one.
class ClientTimeTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    time().Clear();
    Step(1.0004);  // real time 1000 ms
  }
  static ClientTime& time() { return *ClientTime::GetInstance(); }
  // Advances the real-time clock by `ms` and runs one update.
  void UpdateAfter(int ms) {
    Step(ms / 1000.0);
    time().OnUpdateTime();
  }
};

TEST_F(ClientTimeTest, CountersGainOneTickPerWhole50MsStepStrictlyInsideTheElapsedTime) {
  struct Case {
    int elapsedMs;
    unsigned ticks;
  };
  for (const Case c : {Case{40, 0}, Case{50, 0}, Case{51, 1}, Case{100, 1}, Case{101, 2},
                       Case{120, 2}, Case{1001, 20}}) {
    SCOPED_TRACE(c.elapsedMs);
    time().Clear();
    time().OnUpdateTime();  // sets both references to now
    const std::uint32_t start = time().TickTime();
    EXPECT_EQ(time().LastTickTime(), start);
    UpdateAfter(c.elapsedMs);
    EXPECT_EQ(time().CurrentServerTick(), c.ticks);
    EXPECT_EQ(time().SynServerTick(), c.ticks);
    // The references move to the update's time only when ticks were added.
    const std::uint32_t reference = c.ticks > 0 ? start + c.elapsedMs : start;
    EXPECT_EQ(time().LastTickTime(), reference);
    EXPECT_EQ(time().LastSynServerTickTime(), reference);
    EXPECT_FLOAT_EQ(time().DeltaTime(), c.elapsedMs / 1000.0f);
  }
}

TEST_F(ClientTimeTest, ShortUpdatesAccumulateUntilAStepIsPassed) {
  time().OnUpdateTime();
  UpdateAfter(40);
  UpdateAfter(40);  // 80 ms since the reference: one tick, the 30 ms remainder dropped
  EXPECT_EQ(time().CurrentServerTick(), 1u);
  UpdateAfter(40);
  EXPECT_EQ(time().CurrentServerTick(), 1u);
  EXPECT_EQ(time().LastFramTick(), time().TickTime());
}

TEST_F(ClientTimeTest, FirstUpdateAfterClearSetsReferencesButNoDelta) {
  time().OnUpdateTime();
  UpdateAfter(200);
  ASSERT_GT(time().DeltaTime(), 0);
  const std::uint32_t tick = time().TickTime();
  time().Clear();
  EXPECT_EQ(time().TickTime(), tick);
  EXPECT_EQ(time().LastFramTick(), 0u);
  EXPECT_EQ(time().CurrentServerTick(), 0u);
  UpdateAfter(30);
  EXPECT_EQ(time().DeltaTime(), 0);
  EXPECT_EQ(time().LastTickTime(), tick + 30);
  EXPECT_EQ(time().LastSynServerTickTime(), tick + 30);
  EXPECT_EQ(time().CurrentServerTick(), 0u);
  UpdateAfter(20);
  EXPECT_FLOAT_EQ(time().DeltaTime(), 0.02f);
}

TEST_F(ClientTimeTest, MillisecondClockWrapAddsOnlyTheElapsedTicks) {
  // 4294967200 ms of real time, then 100 ms later the 32-bit clock reads 4.
  Step(4294966.2);
  time().OnUpdateTime();
  ASSERT_EQ(time().TickTime(), 4294967200u);
  UpdateAfter(100);
  EXPECT_EQ(time().TickTime(), 4u);
  EXPECT_EQ(time().CurrentServerTick(), 1u);
  EXPECT_EQ(time().SynServerTick(), 1u);
  EXPECT_FLOAT_EQ(time().DeltaTime(), 0.1f);
}

TEST_F(ClientTimeTest, ServerTickUpdateRaisesTheSynchronisedTickOnlyUpwards) {
  time().UpdateCurClientTick(10);
  EXPECT_EQ(time().CurrentServerTick(), 10u);
  EXPECT_EQ(time().SynServerTick(), 10u);
  time().UpdateCurClientTick(4);
  EXPECT_EQ(time().CurrentServerTick(), 4u);
  EXPECT_EQ(time().SynServerTick(), 10u);
}

TEST(ClientTimeConversions, StandardTimes) {
  EXPECT_EQ(ClientTime::GetStandardTimeByMillSeconds(49), 0.0f);
  EXPECT_FLOAT_EQ(ClientTime::GetStandardTimeByMillSeconds(50), 0.05f);
  EXPECT_EQ(ClientTime::GetStandardTimeByMillSeconds(-100), 0.0f);
  EXPECT_FLOAT_EQ(ClientTime::GetStandardTimeByMillSeconds(49u), 0.049f);
  EXPECT_FLOAT_EQ(ClientTime::GetStandardTimeByMillSeconds(2500u), 2.5f);
  EXPECT_FLOAT_EQ(ClientTime::GetStandardTimeByTicks(20), 1.0f);
  EXPECT_EQ(ClientTime::MsPerTick(), 50u);
}

// Runs a body with the process's time zone set to a POSIX rule, then restores it.
class ScopedZone {
 public:
  explicit ScopedZone(const char* rule) {
    if (const char* old = std::getenv("TZ")) m_saved = old;
    setenv("TZ", rule, 1);
    tzset();
  }
  ~ScopedZone() {
    if (m_saved.empty())
      unsetenv("TZ");
    else
      setenv("TZ", m_saved.c_str(), 1);
    tzset();
  }

 private:
  std::string m_saved;
};

TEST(ClientTimeConversions, UnixSecondsBecomeLocalDates) {
  using namespace std::chrono;
  ScopedZone zone("IST-5:30");
  // 2023-11-14 22:13:20 UTC is 2023-11-15 03:43:20 at +5:30.
  const LocalDateTime local = ClientTime::GetDataTime(1700000000u);
  const auto day = floor<days>(local);
  EXPECT_EQ(year_month_day(sys_days(day.time_since_epoch())),
            year_month_day(year(2023), month(11), std::chrono::day(15)));
  EXPECT_EQ(hh_mm_ss(local - day).hours().count(), 3);
  EXPECT_EQ(hh_mm_ss(local - day).minutes().count(), 43);
  EXPECT_EQ(ClientTime::GetDataTime(0).time_since_epoch(), minutes(330));
}

TEST(ClientTimeConversions, SecondsSince1970IsUnixTimeInEveryZone) {
  for (const char* rule : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "NST+3:30"}) {
    SCOPED_TRACE(rule);
    ScopedZone zone(rule);
    // The same clock as the one read (std::time may read a coarser clock that lags behind it
    // by a tick, across a second's boundary).
    const auto unixNow = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
    const std::int64_t before = unixNow();
    const std::int64_t seconds = ClientTime::GetSecondsSince1970();
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, unixNow());
    EXPECT_TRUE(ClientTime::ReachedTime(static_cast<std::uint32_t>(before)));
    EXPECT_FALSE(ClientTime::ReachedTime(static_cast<std::uint32_t>(before + 3600)));
    const auto localNow = ClientTime::GetCurDataTime();
    const auto expected = ClientTime::ToLocal(
        std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()));
    EXPECT_LE(std::chrono::abs(expected - localNow), std::chrono::seconds(2));
  }
}

}  // namespace
}  // namespace app
