#include "desktop/tavik.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(LoopWait, UntilTheFirstThingDue) {
  constexpr uint32_t none = kNothingDue;
  struct Case {
    const char* what;
    LoopDue due;
    uint32_t wait_ms;
  };
  auto due = [](uint32_t render, uint32_t app, uint32_t music, uint32_t housekeeping,
                uint32_t audio, uint32_t cursor, bool animating) {
    return LoopDue{render, app, music, housekeeping, audio, cursor, animating};
  };
  const Case cases[] = {
      {"away: the next second", due(none, 1000, 1000, 640, none, none, false), 640},
      {"at rest: the next picture", due(none, 113, 1000, 640, none, none, false), 113},
      {"a toolkit timer", due(12, 113, 1000, 640, none, none, false), 12},
      {"the next beat", due(none, 113, 30, 640, none, none, false), 30},
      {"a sound without a device", due(none, 400, 1000, 640, 32, none, false), 32},
      {"a pointer near the character", due(none, 400, 1000, 640, none, 70, false), 70},
      {"coming out: every 10 ms", due(none, 0 + 15, 1000, 640, none, none, true), 10},
      {"animating, a timer sooner", due(4, 15, 1000, 640, none, none, true), 4},
      {"due now: still a little sleep", due(none, 0, 1000, 640, none, none, false), 1},
      {"nothing due: the next second at most", due(none, none, none, none, none, none, false),
       kHousekeepingMs},
  };
  for (const Case& c : cases) EXPECT_EQ(next_wait_ms(c.due), c.wait_ms) << c.what;
}

// A modal loop entered from inside a tick runs ticks of its own; they must
// change nothing.
TEST(Tick, ANestedTickReturnsAtOnce) {
  Tavik shell;
  shell.in_tick = true;
  shell.wait_ms = 77;
  shell.last_housekeeping_ms = 5;
  shell.tick();
  EXPECT_EQ(shell.wait_ms, 77u);
  EXPECT_EQ(shell.last_housekeeping_ms, 5u);
  EXPECT_TRUE(shell.in_tick);
}

TEST(StartSettings, FirstStartDefaultsAndTheLanguageOption) {
  vormelind::Settings live;
  live.volume = 75;
  live.language = "de";
  vormelind::Settings out;

  EXPECT_FALSE(start_settings(live, true, "", out));

  ASSERT_TRUE(start_settings(live, true, "en", out));
  EXPECT_EQ(out.language, "en");
  EXPECT_EQ(out.volume, 75);  // only the language changes
  EXPECT_FALSE(out.modules.claude);

  ASSERT_TRUE(start_settings(live, false, "", out));
  EXPECT_EQ(out.volume, kFirstStartVolume);
  EXPECT_TRUE(out.modules.claude);
  EXPECT_EQ(out.language, "de");

  ASSERT_TRUE(start_settings(live, false, "fr", out));
  EXPECT_EQ(out.language, "fr");
}

}  // namespace
}  // namespace tavik
