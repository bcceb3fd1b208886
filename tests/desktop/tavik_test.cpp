#include "desktop/tavik.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(LoopWait, TheSmallestWishUnderTheCapAndNeverZero) {
  struct Case {
    uint32_t render_ms, music_ms, cap_ms, wait_ms;
  };
  const Case cases[] = {
      {UINT32_MAX, kInitialMusicWaitMs, kAwayWaitMs, 100},
      {UINT32_MAX, 30, kAwayWaitMs, 30},
      {7, 1000, kVisibleWaitMs, 7},
      {0, 1000, kAnimatingWaitMs, 1},
      {50, 0, kVisibleWaitMs, 1},
      {UINT32_MAX, UINT32_MAX, kAnimatingWaitMs, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_wait_ms(c.render_ms, c.music_ms, c.cap_ms), c.wait_ms)
        << c.render_ms << " " << c.music_ms << " " << c.cap_ms;
  }
  EXPECT_EQ(wait_cap_ms(false, true), kAwayWaitMs);
  EXPECT_EQ(wait_cap_ms(true, true), kAnimatingWaitMs);
  EXPECT_EQ(wait_cap_ms(true, false), kVisibleWaitMs);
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
