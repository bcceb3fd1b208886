/*
 * Drives a SystemTimeSource with made-up millisecond values and a fake clock, and checks when it
 * reads the clock, when it counts a change and which minute key it reports. The clock is a
 * callback that fills in a LocalTime, or returns false when the time is unknown. A test that
 * alters the fake must also move the milliseconds on by at least 250 before the next update can
 * notice.
 */
#include "core/system_time_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace vormelind {
namespace {

// The clock always comes from whoever creates the source.
static_assert(!std::is_default_constructible_v<SystemTimeSource>);

// A platform clock under the test's control.
struct FakeClock {
  LocalTime time{2026, 12, 1, 2, 14, 5, 10};
  bool known = true;
  int reads = 0;
};

class SystemTimeSourceTest : public ::testing::Test {
 protected:
  FakeClock clock;
  // The callback refers to the fixture's own clock, which is declared first so that it exists
  // before the source does. Failed reads are counted as well, and they leave out unwritten.
  SystemTimeSource source{[this](LocalTime& out) {
    ++clock.reads;
    if (!clock.known) return false;
    out = clock.time;
    return true;
  }};
};

TEST_F(SystemTimeSourceTest, StartsInvalidAndNamesItself) {
  EXPECT_STREQ(source.name(), "time");
  EXPECT_FALSE(source.valid());
  EXPECT_EQ(source.minute_key(), -1);
  EXPECT_EQ(source.change_count(), 0u);
}

TEST_F(SystemTimeSourceTest, ReadsTheClockAtMostEvery250Ms) {
  source.update(1000);  // the first update always reads, whatever the clock says
  EXPECT_EQ(clock.reads, 1);
  EXPECT_TRUE(source.valid());
  source.update(1249);
  EXPECT_EQ(clock.reads, 1);
  source.update(1250);
  EXPECT_EQ(clock.reads, 2);
  source.update(1499);
  EXPECT_EQ(clock.reads, 2);
  source.update(1500);
  EXPECT_EQ(clock.reads, 3);
}

TEST_F(SystemTimeSourceTest, ReadIntervalSurvivesTheWrapOfTheMillisecondClock) {
  // This start lies 101 ms before the counter wraps to 0, so 148 is 101 + 148 = 249 ms later in
  // unsigned subtraction.
  source.update(UINT32_MAX - 100);
  source.update(148);  // 249 ms later
  EXPECT_EQ(clock.reads, 1);
  source.update(149);  // 250 ms later
  EXPECT_EQ(clock.reads, 2);
}

TEST_F(SystemTimeSourceTest, StoredTimeChangesOncePerMinute) {
  source.update(0);
  EXPECT_EQ(source.change_count(), 1u);
  EXPECT_EQ(source.minute_key(), 1216202345);
  EXPECT_EQ(source.now().second, 10);

  clock.time.second = 40;
  source.update(250);
  EXPECT_EQ(source.change_count(), 1u);
  EXPECT_EQ(source.now().second, 10);  // the minute's first reading stands

  clock.time.minute = 6;
  clock.time.second = 0;
  source.update(500);
  EXPECT_EQ(source.change_count(), 2u);
  EXPECT_EQ(source.now().minute, 6);
  EXPECT_EQ(source.now().second, 0);
  EXPECT_EQ(source.minute_key(), 1216202346);
}

TEST_F(SystemTimeSourceTest, FailingClockCountsOnceUntilItRecovers) {
  source.update(0);
  clock.known = false;
  // Losing the time is itself a change, so the count goes from 1 to 2; the further failures add
  // nothing.
  source.update(250);
  EXPECT_FALSE(source.valid());
  EXPECT_EQ(source.minute_key(), -1);
  EXPECT_EQ(source.change_count(), 2u);
  source.update(500);
  source.update(750);
  EXPECT_EQ(source.change_count(), 2u);

  clock.known = true;
  // Recovery counts again, although the minute is the same one as before the failure.
  source.update(1000);
  EXPECT_TRUE(source.valid());
  EXPECT_EQ(source.minute_key(), 1216202345);
  EXPECT_EQ(source.change_count(), 3u);
}

TEST(SystemTimeSource, UnknownClockFromTheStartChangesNothing) {
  SystemTimeSource source([](LocalTime&) { return false; });
  source.update(0);
  source.update(250);
  EXPECT_FALSE(source.valid());
  EXPECT_EQ(source.change_count(), 0u);
}

// The expected keys fit year * 600000 + month * 50000 + day * 1500 + hour * 60 + minute. A day has
// 1440 minutes, fewer than 1500, so neighbouring days can't share a key.
TEST(SystemTimeSource, MinuteKey) {
  EXPECT_EQ(SystemTimeSource::minute_key_of(LocalTime{2026, 12, 1, 2, 14, 5, 59}), 1216202345);
  EXPECT_EQ(SystemTimeSource::minute_key_of(LocalTime{2027, 1, 1, 5, 0, 0, 0}),
            2027 * 600000 + 50000 + 1500);
}

}  // namespace
}  // namespace vormelind
