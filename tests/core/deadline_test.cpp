#include "core/deadline.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(Deadline, ReachedByTheSignedDifferenceAcrossTheWrap) {
  struct Case {
    uint32_t now_ms;
    uint32_t deadline_ms;
    bool reached;
  };
  const Case cases[] = {
      {1000, 1000, true},
      {999, 1000, false},
      {0xFFFFFFF0u, 0x10u, false},  // the deadline lies just after the wrap
      {0x10u, 0xFFFFFFF0u, true},   // the clock has wrapped past it
      {0x7FFFFFFFu, 0, true},
      {0x80000000u, 0, false},      // more than half the clock away reads as ahead
  };
  for (const Case& c : cases) {
    EXPECT_EQ(deadline_reached(c.now_ms, c.deadline_ms), c.reached)
        << c.now_ms << " " << c.deadline_ms;
  }
}

// A due planned at most `longest` ahead: one further ahead was left unread
// for over 2^31 ms, and is long reached.
TEST(Deadline, ADueFurtherAheadThanItsLongestWaitIsReached) {
  constexpr uint32_t kHalfTurn = uint32_t{1} << 31;
  struct Case {
    uint32_t now_ms;
    uint32_t due_ms;
    bool reached;
  };
  const Case cases[] = {
      {1349, 1350, false},
      {1000, 1350, false},                 // exactly the longest wait ahead
      {1350, 1350, true},
      {999, 1350, true},                   // further ahead: stale
      {1350 + kHalfTurn + 1000, 1350, true},  // read as 2^31 - 1000 ahead
      {kHalfTurn + 1, 0, true},            // a hold never armed, at 24.9 days
      {0xFFFFFFF0u, 0x10u, false},         // a real wait across the wrap
  };
  for (const Case& c : cases) {
    EXPECT_EQ(due_reached(c.now_ms, c.due_ms, 350), c.reached) << c.now_ms << " " << c.due_ms;
  }
}

}  // namespace
}  // namespace vormelind
