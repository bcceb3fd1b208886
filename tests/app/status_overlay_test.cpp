/*
 * Checks three calculations behind the status overlay: the badge text of a timer, a key string
 * that changes with what the overlay shows, and the panel size for a given text width. They share
 * no state, so tables and direct calls are enough.
 */
#include "app/screen/status_overlay.h"

#include <gtest/gtest.h>

namespace vormelind {
namespace {

TEST(BadgeText, MinutesSecondsAndThePhaseWord) {
  using S = TimerState;
  using P = TimerPhase;
  struct Case {
    S state;
    P phase;
    uint32_t remaining_ms;
    const char* en;
    const char* de;
  };
  // Rounding up keeps 0:01 on show until the time is really over. The paused word replaces the
  // phase word, and a running plain timer has no word.
  const Case cases[] = {
      {S::Running, P::Timer, 300000, "5:00", "5:00"},
      {S::Running, P::Timer, 299001, "5:00", "5:00"},  // seconds round up
      {S::Running, P::Timer, 299000, "4:59", "4:59"},
      {S::Running, P::Work, 1499001, "25:00 work", "25:00 Arbeit"},
      {S::Paused, P::Work, 1500000, "25:00 paused", "25:00 hält"},
      {S::Running, P::ShortBreak, 300000, "5:00 break", "5:00 Pause"},
      {S::Running, P::LongBreak, 900000, "15:00 break", "15:00 Pause"},
      {S::Paused, P::LongBreak, 60000, "1:00 paused", "1:00 hält"},
      {S::Running, P::Timer, 1, "0:01", "0:01"},
      {S::Running, P::Work, 0, "0:00 work", "0:00 Arbeit"},
      {S::Running, P::Timer, 5999000, "99:59", "99:59"},  // no hours
  };
  for (const Case& c : cases) {
    EXPECT_EQ(badge_text(c.state, c.phase, c.remaining_ms, true), c.en) << c.remaining_ms;
    EXPECT_EQ(badge_text(c.state, c.phase, c.remaining_ms, false), c.de) << c.remaining_ms;
  }
}

TEST(OverlayKey, NamesEverythingThatMovesTheOverlay) {
  const std::string focus = "Meeting";
  EXPECT_EQ(overlay_key(false, false, false, 0, "", &focus), "0000||");
  // The three flags take one digit each, so 1, 0, 1 and 12 can stand together as 10112. The other
  // two calls pass the focus name as well, yet it stays out of their keys.
  EXPECT_EQ(overlay_key(true, false, true, 12, "", &focus), "10112||Meeting");
  EXPECT_EQ(overlay_key(false, true, false, 3, "4:59", &focus), "0103|4:59|");
}

TEST(OverlayPanel, SizedToItsTextOnThePixelGrid) {
  struct Case {
    int32_t text_px, line, s;
    int32_t width, height, text_width;
    bool dots;
  };
  // This equals the text plus 6s rounded up to 2s: 44 + 18 = 62 gives 66. The text itself is
  // capped at 84 cells, so 300 px are cut to 252.
  const Case cases[] = {
      {40, 29, 3, 60, 36, 40, false},  // 40 + 23 down to 6; 29 + 8 down to 3
      {41, 29, 3, 60, 36, 41, false},
      {44, 29, 3, 66, 36, 44, false},
      {38, 19, 2, 52, 24, 38, false},
      {252, 29, 3, 270, 36, 252, false},  // exactly 84 cells
      {300, 29, 3, 270, 36, 252, true},   // wider: cut with dots
  };
  for (const Case& c : cases) {
    const OverlayPanel p = overlay_panel(c.text_px, c.line, c.s);
    EXPECT_EQ(p.width, c.width) << c.text_px;
    EXPECT_EQ(p.height, c.height) << c.text_px;
    EXPECT_EQ(p.text_width, c.text_width) << c.text_px;
    EXPECT_EQ(p.dots, c.dots) << c.text_px;
    // With a multiple of 2s, half the width is whole cells too.
    EXPECT_EQ(p.width % (2 * c.s), 0);
    EXPECT_GE(p.height, c.line + 2 * c.s);
  }
}

}  // namespace
}  // namespace vormelind
