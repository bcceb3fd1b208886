/*
 * Checks the clock, seed, local time and device calls of the desktop platform through the shared
 * sim_options() record. Setting clock_stopped makes millis() return frozen_ms, which
 * advance_test_clock() then moves, while fixed_clock makes local_time() answer from the hour and
 * minute options. These options outlive a single test, so the fixture resets the clock switches
 * after each test and the tests set other changed values again themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/platform_services.h"
#include "platform/millis_origin.h"

namespace sim {
namespace {

class TestClock : public ::testing::Test {
 protected:
  void TearDown() override {
    sim_options().clock_stopped = false;
    sim_options().frozen_ms = 0;
    sim_options().fixed_clock = false;
  }
};

TEST_F(TestClock, StoppedClockHoldsFrozenReadingAndFixedSeed) {
  sim_options().frozen_ms = 123456;
  sim_options().clock_stopped = true;
  EXPECT_EQ(millis(), 123456u);
  EXPECT_EQ(millis(), 123456u);
  EXPECT_EQ(random_seed(), 0xC0FFEEu);
  // The step is signed and acts on the frozen reading: 123456 + 1000 = 124456, then 124456 - 2000
  // = 122456.
  advance_test_clock(1000);
  EXPECT_EQ(millis(), 124456u);
  advance_test_clock(-2000);
  EXPECT_EQ(millis(), 122456u);
}

TEST_F(TestClock, ReleasedClockFollowsSteadyTime) {
  uint32_t before = millis();
  // If this frozen value leaked into the second real reading, after - before would be about 4.29
  // billion for a small before, far past the 60000 limit.
  sim_options().frozen_ms = 0xFFFF0000u;
  sim_options().clock_stopped = true;
  EXPECT_EQ(millis(), 0xFFFF0000u);
  sim_options().clock_stopped = false;
  uint32_t after = millis();
  EXPECT_LT(after - before, 60000u);  // back to the real elapsed time
}

int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Another process's stamp on the monotonic clock converts to millis().
TEST_F(TestClock, OriginPlacesMillisOnTheMonotonicClock) {
  const int64_t origin = millis_origin_ns();
  ASSERT_GE(origin, 0);
  const int64_t before = monotonic_ns();
  const uint32_t reading = millis();
  const int64_t after = monotonic_ns();
  // Both bounds are cut down to whole milliseconds, so the reading may equal either of them.
  EXPECT_GE(int64_t{reading}, (before - origin) / 1000000);
  EXPECT_LE(int64_t{reading}, (after - origin) / 1000000);

  sim_options().frozen_ms = 5;
  sim_options().clock_stopped = true;
  EXPECT_EQ(millis_origin_ns(), -1);  // a stopped clock follows nothing
  sim_options().clock_stopped = false;
  EXPECT_EQ(millis_origin_ns(), origin);
}

TEST_F(TestClock, RunningSeedIsOddAndNeverZero) {
  for (int i = 0; i < 100; ++i) {
    uint32_t seed = random_seed();
    EXPECT_NE(seed, 0u);
    EXPECT_EQ(seed & 1u, 1u);
  }
}

TEST_F(TestClock, FixedClockGivesTheFixedDayAndTime) {
  sim_options().fixed_clock = true;
  sim_options().hour = 7;
  sim_options().minute = 45;
  LocalTime t;
  ASSERT_TRUE(local_time(t));
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.weekday, 2);  // 1 December 2026 is a Tuesday
  EXPECT_EQ(t.hour, 7);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 0);
  // TearDown leaves hour and minute alone, so they are set again here for later tests.
  sim_options().hour = 14;
  sim_options().minute = 5;
}

TEST_F(TestClock, SystemLocalTimeIsInRange) {
  LocalTime t;
  ASSERT_TRUE(local_time(t));
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.weekday >= 0 && t.weekday <= 6);
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
}

TEST(DeviceServices, DesktopAnswers) {
  EXPECT_TRUE(speaker_available());
  EXPECT_TRUE(mic_available());
  EXPECT_EQ(internal_free_bytes(), 0u);
  set_brightness(37);
  EXPECT_EQ(sim_options().brightness, 37);
  set_brightness(100);
  void* block = alloc_large(4096);
  ASSERT_NE(block, nullptr);
  // std::free takes the block back, so alloc_large must hand out memory of the malloc family.
  std::free(block);
}

}  // namespace
}  // namespace sim
