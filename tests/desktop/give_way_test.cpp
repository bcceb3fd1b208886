#include "desktop/web/give_way.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

using Millis = std::chrono::milliseconds;

const SteadyTime kNow = SteadyTime() + std::chrono::hours(1);

// A connection taken in, its phase begun, `ago` before now.
SlotView slot(Phase phase, Millis ago) {
  SlotView view;
  view.phase = phase;
  view.since = kNow - ago;
  view.last_done = kNow - ago;
  view.accepted = kNow - ago;
  return view;
}

SlotView waiting(bool in_line, size_t behind) {
  SlotView view = slot(Phase::Waiting, Millis(500));
  view.in_line = in_line;
  view.behind = behind;
  return view;
}

// A request whose first byte came `since_first_byte` ago, on a connection
// taken in (or last answered) `held` ago.
SlotView reading(Millis since_first_byte, Millis held) {
  SlotView view = slot(Phase::Reading, since_first_byte);
  view.last_done = kNow - held;
  view.accepted = kNow - held;
  return view;
}

SlotView reading(Millis since_first_byte) { return reading(since_first_byte, since_first_byte); }

// A connection taken in long ago, whose last answer was queued `ago`.
SlotView answered(Phase phase, Millis ago) {
  SlotView view = slot(phase, ago);
  view.answered = 1;
  view.accepted = kNow - Millis(10000);
  return view;
}

// A request in line with saves pipelined behind it, on a connection taken
// in `ago`.
SlotView pipelined_new(Millis ago) {
  SlotView view = waiting(true, 300);
  view.accepted = kNow - ago;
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
      {"a request just begun", reading(Millis(50)), true, Standing::Kept},
      {"a request arriving for nearly a second", reading(Millis(999)), true, Standing::Kept},
      {"a request 150 ms in, newer ones beyond", reading(Millis(150)), false, Standing::Holding},
      // The floor, whatever the count and whatever else holds the slot.
      {"a request just begun, newer ones beyond", reading(Millis(50)), false, Standing::Kept},
      {"a request just begun on a connection answered long ago, newer ones beyond",
       reading(Millis(99), Millis(8000)), false, Standing::Kept},
      {"taken in just now, saves pipelined", pipelined_new(Millis(60)), false, Standing::Kept},
      {"taken in 100 ms ago, saves pipelined", pipelined_new(Millis(100)), false,
       Standing::Pipelined},
      {"taken in just now, nothing sent, newer ones beyond", slot(Phase::Idle, Millis(30)), false,
       Standing::Kept},
      {"refused just after being taken in", slot(Phase::Closing, Millis(30)), false,
       Standing::Kept},
      {"a request trickling for a second", reading(Millis(1000)), true, Standing::Holding},
      {"a request trickling for 9 s", reading(Millis(9000)), true, Standing::Holding},
      {"new and silent, among the newest", slot(Phase::Idle, Millis(200)), true, Standing::Kept},
      {"new and silent, newer ones beyond", slot(Phase::Idle, Millis(200)), false,
       Standing::Holding},
      {"silent for a second", slot(Phase::Idle, Millis(1000)), true, Standing::Holding},
      {"between requests", answered(Phase::Idle, Millis(200)), true, Standing::Holding},
      {"just answered, kept alive for the next", answered(Phase::Idle, Millis(60)), false,
       Standing::Kept},
      {"its answer going out", answered(Phase::Writing, Millis(10)), true, Standing::Holding},
      {"its last answer out", answered(Phase::Closing, Millis(10)), true, Standing::Holding},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(give_way_rank(c.slot, kNow, c.among_newest_silent).standing, c.standing) << c.name;
  }
}

// A request kept while arriving and a new silent one say when their time
// ends, so a full server knows when to look again; one kept until its
// answer has no such time.
TEST(GiveWayTest, AKeptConnectionSaysWhenItsTimeEnds) {
  EXPECT_EQ(give_way_rank(reading(Millis(300), Millis(4000)), kNow, true).kept_until,
            kNow + Millis(700));
  EXPECT_EQ(give_way_rank(slot(Phase::Idle, Millis(200)), kNow, true).kept_until,
            kNow + Millis(800));
  EXPECT_EQ(give_way_rank(waiting(true, 0), kNow, false).kept_until, SteadyTime::max());
  EXPECT_EQ(give_way_rank(waiting(false, 0), kNow, false).kept_until, SteadyTime::max());
  // Kept by its floor alone: the later of the request's and the connection's.
  EXPECT_EQ(give_way_rank(reading(Millis(20), Millis(60)), kNow, false).kept_until,
            kNow + Millis(80));
  EXPECT_EQ(give_way_rank(pipelined_new(Millis(30)), kNow, false).kept_until, kNow + Millis(70));
  EXPECT_EQ(give_way_rank(answered(Phase::Idle, Millis(40)), kNow, false).kept_until,
            kNow + Millis(60));
}

// Young while its first second lasts, from the first byte of a request or
// from being taken in; the server counts the newest of each kind.
TEST(GiveWayTest, YoungFromTheFirstByteOrFromBeingTakenIn) {
  struct Case {
    const char* name;
    SlotView slot;
    Young young;
  };
  const Case cases[] = {
      {"a head begun, on a connection held for seconds", reading(Millis(20), Millis(5000)),
       Young::Arriving},
      {"a request arriving for a second", reading(Millis(1000)), Young::No},
      {"taken in, nothing sent", slot(Phase::Idle, Millis(20)), Young::Silent},
      {"taken in a second ago, nothing sent", slot(Phase::Idle, Millis(1000)), Young::No},
      {"between requests", answered(Phase::Idle, Millis(20)), Young::No},
      {"waiting for its answer", waiting(true, 0), Young::No},
  };
  for (const Case& c : cases) EXPECT_EQ(young_kind(c.slot, kNow), c.young) << c.name;
}

// Within a standing: the most pipelined first, else the longest held,
// whatever holds it: a head still arriving, silence, a slow body, an answer
// not taken. A request arriving counts from its own first byte, whenever
// its connection was taken in. A page a fraction of a second in goes after
// trickles seconds old, its head whole or not.
TEST(GiveWayTest, GoesInTheOrderOfStandingThenMostBehindThenLongestHeld) {
  const std::vector<GiveWayRank> in_order = {
      give_way_rank(waiting(true, 900), kNow, false),
      give_way_rank(waiting(true, 20), kNow, false),
      give_way_rank(slot(Phase::Idle, Millis(5000)), kNow, true),       // silent
      give_way_rank(answered(Phase::Idle, Millis(4000)), kNow, false),  // between requests
      give_way_rank(reading(Millis(3000), Millis(9000)), kNow, true),   // a body trickling
      give_way_rank(reading(Millis(2500)), kNow, true),                 // a head trickling
      give_way_rank(reading(Millis(1500)), kNow, true),                 // a body trickling
      give_way_rank(answered(Phase::Writing, Millis(1200)), kNow, false),
      give_way_rank(reading(Millis(300)), kNow, false),  // a page's head, newer ones beyond
      give_way_rank(slot(Phase::Idle, Millis(100)), kNow, false),  // silent, newer ones beyond
  };
  for (size_t i = 0; i + 1 < in_order.size(); ++i) {
    EXPECT_TRUE(in_order[i].goes_before(in_order[i + 1])) << i;
    EXPECT_FALSE(in_order[i + 1].goes_before(in_order[i])) << i;
  }
}

}  // namespace
}  // namespace tavik
