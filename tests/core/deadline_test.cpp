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

}  // namespace
}  // namespace vormelind
