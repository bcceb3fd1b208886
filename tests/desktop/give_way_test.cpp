#include "desktop/web/give_way.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

using Millis = std::chrono::milliseconds;

const SteadyTime kNow = SteadyTime() + std::chrono::hours(1);

// A connection whose phase began and whose last answer was `ago` before now.
SlotView slot(Phase phase, Millis ago) {
  SlotView view;
  view.phase = phase;
  view.since = kNow - ago;
  view.last_done = kNow - ago;
  return view;
}

SlotView waiting(bool in_line, size_t behind) {
  SlotView view = slot(Phase::Waiting, Millis(100));
  view.in_line = in_line;
  view.behind = behind;
  return view;
}

SlotView reading(bool has_head, Millis since_first_byte) {
  SlotView view = slot(Phase::Reading, since_first_byte);
  view.has_head = has_head;
  return view;
}

SlotView answered(Phase phase, Millis ago) {
  SlotView view = slot(phase, ago);
  view.answered = 1;
  return view;
}

TEST(GiveWayTest, EachConnectionStandsWhereItsStateSays) {
  struct Case {
    const char* name;
    SlotView slot;
    bool among_newest_silent;
    Standing standing;
  };
  const Case cases[] = {
      {"in line with saves pipelined behind", waiting(true, 300), false, Standing::Pipelined},
      {"in line, alone", waiting(true, 0), false, Standing::Kept},
      {"handed over, with more behind", waiting(false, 300), false, Standing::Kept},
      {"its body arriving, just begun", reading(true, Millis(50)), false, Standing::Kept},
      {"its body arriving, nearly a second", reading(true, Millis(999)), false, Standing::Kept},
      {"its body trickling for a second", reading(true, Millis(1000)), false, Standing::SlowBody},
      {"its body trickling for 9 s", reading(true, Millis(9000)), false, Standing::SlowBody},
      {"half a head", reading(false, Millis(50)), true, Standing::Holding},
      {"new and silent, among the newest", slot(Phase::Idle, Millis(200)), true, Standing::Kept},
      {"new and silent, older ones beyond", slot(Phase::Idle, Millis(200)), false,
       Standing::Holding},
      {"silent for a second", slot(Phase::Idle, Millis(1000)), true, Standing::Holding},
      {"between requests", answered(Phase::Idle, Millis(200)), true, Standing::Holding},
      {"its answer going out", answered(Phase::Writing, Millis(10)), false, Standing::Holding},
      {"its last answer out", answered(Phase::Closing, Millis(10)), false, Standing::Holding},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(give_way_rank(c.slot, kNow, c.among_newest_silent).standing, c.standing) << c.name;
  }
}

// A body kept while arriving and a new silent one say when their time
// ends, so a full server knows when to look again; one kept until its
// answer has no such time.
TEST(GiveWayTest, AKeptConnectionSaysWhenItsTimeEnds) {
  EXPECT_EQ(give_way_rank(reading(true, Millis(300)), kNow, false).kept_until,
            kNow + Millis(700));
  EXPECT_EQ(give_way_rank(slot(Phase::Idle, Millis(200)), kNow, true).kept_until,
            kNow + Millis(800));
  EXPECT_EQ(give_way_rank(waiting(true, 0), kNow, false).kept_until, SteadyTime::max());
  EXPECT_EQ(give_way_rank(waiting(false, 0), kNow, false).kept_until, SteadyTime::max());
}

// Within a standing: the most pipelined first, else the longest held.
TEST(GiveWayTest, GoesInTheOrderOfStandingThenMostBehindThenLongestHeld) {
  const std::vector<GiveWayRank> in_order = {
      give_way_rank(waiting(true, 900), kNow, false),
      give_way_rank(waiting(true, 20), kNow, false),
      give_way_rank(answered(Phase::Idle, Millis(4000)), kNow, false),
      give_way_rank(answered(Phase::Writing, Millis(100)), kNow, false),
      give_way_rank(reading(true, Millis(3000)), kNow, false),
      give_way_rank(reading(true, Millis(1500)), kNow, false),
  };
  for (size_t i = 0; i + 1 < in_order.size(); ++i) {
    EXPECT_TRUE(in_order[i].goes_before(in_order[i + 1])) << i;
    EXPECT_FALSE(in_order[i + 1].goes_before(in_order[i])) << i;
  }
}

}  // namespace
}  // namespace tavik
