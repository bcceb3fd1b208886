#include "desktop/window/pointer_gestures.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

constexpr int32_t kScale = 3;
constexpr int32_t kTurn = 6 * kScale;

// Back and forth by a full turn every 100 ms from x 100; gives the step
// that reported the shake, or -1.
int shake_at(ShakeDetector& shake, uint32_t start_ms, int steps) {
  for (int i = 0; i < steps; ++i) {
    int32_t x = i % 2 == 0 ? 100 : 100 + kTurn;
    if (shake.feed(x, kScale, start_ms + 100 * i)) return i;
  }
  return -1;
}

TEST(ShakeDetectorTest, ThreeTurnsMakeOneShakeThenALock) {
  ShakeDetector shake;
  // Start, first direction, then turns at steps 2, 3 and 4.
  EXPECT_EQ(shake_at(shake, 1000, 10), 4);
  EXPECT_TRUE(shake.locked);
  // Back-and-forth during the lock is ignored.
  EXPECT_EQ(shake_at(shake, 1500, 10), -1);
  // After the lock a new count starts.
  EXPECT_EQ(shake_at(shake, 3500, 10), 4);
}

TEST(ShakeDetectorTest, ALockEndsAlsoWithoutMovesForHalfAClockTurn) {
  ShakeDetector shake;
  ASSERT_EQ(shake_at(shake, 1000, 10), 4);  // locked until 3400
  EXPECT_EQ(shake_at(shake, 3400 + (uint32_t{1} << 31) + 1000, 10), 4);
}

TEST(ShakeDetectorTest, SmallOrSlowMovementsAreNoShake) {
  ShakeDetector small;
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(small.feed(i % 2 == 0 ? 100 : 100 + kTurn - 1, kScale, 1000 + 50 * i));
  }
  // Turns 800 ms apart: the first turn is always older than 1500 ms at the third.
  ShakeDetector slow;
  for (int i = 0; i < 20; ++i) {
    EXPECT_FALSE(slow.feed(i % 2 == 0 ? 100 : 100 + kTurn, kScale, 1000 + 800 * i)) << i;
  }
}

TEST(ShakeDetectorTest, FollowsTheMovementToItsFarthestPoint) {
  ShakeDetector shake;
  shake.feed(100, kScale, 0);
  shake.feed(100 + kTurn, kScale, 10);
  shake.feed(100 + 3 * kTurn, kScale, 20);  // same direction: the turning point moves
  EXPECT_FALSE(shake.feed(100 + 3 * kTurn - kTurn + 1, kScale, 30));
  EXPECT_EQ(shake.direction, 1);
  shake.feed(100 + 2 * kTurn, kScale, 40);
  EXPECT_EQ(shake.direction, -1);
  EXPECT_EQ(shake.reversals, 1);
  shake.reset();
  EXPECT_FALSE(shake.active);
  EXPECT_EQ(shake.reversals, 0);
}

TEST(CursorAttentionTest, WatchesFiveSecondsThenPausesNine) {
  CursorAttention attention;
  EXPECT_TRUE(attention.observe(true, true, false, 0));
  EXPECT_TRUE(attention.observe(true, true, false, 5000));
  EXPECT_FALSE(attention.observe(true, true, false, 5001));
  EXPECT_TRUE(attention.pausing);
  EXPECT_FALSE(attention.observe(true, true, false, 5001 + 8999));
  // Right over the character it always looks, pause or not.
  EXPECT_TRUE(attention.observe(true, true, true, 6000));
  EXPECT_TRUE(attention.observe(true, true, false, 5001 + 9000));
  EXPECT_FALSE(attention.observe(false, true, false, 14100));  // no movement
  EXPECT_FALSE(attention.observe(true, false, false, 14200));  // far away
  // A watch left for longer than 5000 ms ends without a pause.
  EXPECT_FALSE(attention.observe(false, false, false, 20000));
  EXPECT_FALSE(attention.watching);
  EXPECT_FALSE(attention.pausing);
}

}  // namespace
}  // namespace tavik
