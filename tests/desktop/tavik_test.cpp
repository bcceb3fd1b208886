/*
 * Checks the desktop shell's decisions about timing, placement and settings at start. The loop's
 * wait and the display-change delay are plain functions, run over tables of inputs and expected
 * milliseconds. The placement and tick tests instead set the fields of a Tavik object by hand to
 * stand for a moment in its life, call one method and look at which fields moved. The placement
 * test carries one window through successive states, so each step starts from where the last one
 * left it.
 */
#include "desktop/tavik.h"

#include <gtest/gtest.h>

#include "desktop/window/monitor_info.h"
#include "tests/desktop/offscreen_app.h"

namespace tavik {
namespace {

TEST(LoopWait, UntilTheFirstThingDue) {
  constexpr uint32_t none = kNothingDue;
  struct Case {
    const char* what;
    LoopDue due;
    uint32_t wait_ms;
  };
  // Leaves display_ms at its default, so the rows run with no display change pending; the check
  // after the loop sets that field itself.
  auto due = [](uint32_t render, uint32_t app, uint32_t music, uint32_t housekeeping,
                uint32_t audio, uint32_t cursor, bool animating) {
    LoopDue d;
    d.render_ms = render;
    d.app_ms = app;
    d.music_ms = music;
    d.housekeeping_ms = housekeeping;
    d.audio_ms = audio;
    d.cursor_ms = cursor;
    d.animating = animating;
    return d;
  };
  // The wait is the smallest of the times due, held within limits. Animating caps it at 10 ms, so
  // 15 becomes 10 while a timer at 4 still wins; something due at 0 gives 1, so the loop never
  // gets a zero wait here; with nothing due it is kHousekeepingMs.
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
  LoopDue settling = due(none, 1000, 1000, 640, none, none, false);
  // 401 is below the 640 of housekeeping, so it must decide the wait.
  settling.display_ms = 401;
  EXPECT_EQ(next_wait_ms(settling), 401u) << "away, a display change settling";
}

// The re-placement comes once the reports have stopped for more than
// 400 ms, and never under the user's drag.
TEST(DisplayChange, DueMoreThan400MsAfterTheLastReportAndNotDuringADrag) {
  constexpr uint32_t none = kNothingDue;
  struct Case {
    const char* what;
    bool changed;
    uint32_t changed_ms;
    uint32_t now_ms;
    bool dragging;
    uint32_t due_in_ms;
  };
  // The result is 401 minus the time since the report, not below 0. That time is an unsigned
  // difference, so it survives a wrap of the counter: 0x91 - 0xFFFFFF00 is 401, which is due, and
  // 0x10 - 0xFFFFFFF0 is 32, which leaves 369.
  const Case cases[] = {
      {"nothing reported", false, 0, 5000, false, none},
      {"just reported", true, 5000, 5000, false, 401},
      {"400 ms later: not yet", true, 5000, 5400, false, 1},
      {"401 ms later", true, 5000, 5401, false, 0},
      {"long after", true, 5000, 65000, false, 0},
      {"during a drag it waits", true, 5000, 65000, true, none},
      {"a drag just after the report", true, 5000, 5100, true, none},
      {"the clock wrapped", true, 0xFFFFFF00u, 0x91, false, 0},
      {"the clock wrapped, still settling", true, 0xFFFFFFF0u, 0x10, false, 369},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_change_due_in(c.changed, c.changed_ms, c.now_ms, c.dragging), c.due_in_ms)
        << c.what;
  }
}

// Placed anew after a display change: a character that is out leaves and
// comes back at the new place, one that is away moves at once, one that
// stands where the rules put it does nothing. The stored place is the
// user's and stays as it was.
TEST(Reposition, OutItLeavesAwayItMovesAtOnceInPlaceNothingHappens) {
  offscreen_app();
  Tavik shell;
  ASSERT_TRUE(shell.window.create(shell.runtime, nullptr));
  shell.desktop.place = capture_placement(960, 540, list_monitors());
  // A copy, so that the checks at the end notice if any reposition wrote to the stored place.
  const Placement stored = shell.desktop.place;
  MonitorChoice choice = choose_monitor(stored, list_monitors(), shell.desktop.size, false);
  // Puts the window where the rules want it, so that the first reposition finds nothing to do.
  shell.apply_placement(choice);
  auto anchor_is = [&](int32_t x, int32_t y) {
    return shell.window.anchor_x() == x && shell.window.anchor_y() == y;
  };

  shell.shown = true;
  shell.reposition(true);
  EXPECT_EQ(shell.away_flags, 0u) << "in place";
  EXPECT_FALSE(shell.move_on_return);

  // The screen changed under it: where it stands is no longer the place.
  shell.window.move_to(choice.x - 100, choice.y + 50);
  shell.reposition(true);
  EXPECT_EQ(shell.away_flags, kAwayMoving) << "out";
  EXPECT_TRUE(shell.move_on_return);
  EXPECT_TRUE(anchor_is(choice.x - 100, choice.y + 50)) << "it moves once it is gone";

  // The window still stands at the shifted spot from the step before. With a reason to be away
  // already set, there is nobody to see the jump, so it moves in this call and kAwayMoving is not
  // added.
  shell.away_flags = kAwayUser;
  shell.move_on_return = false;
  shell.reposition(true);
  EXPECT_EQ(shell.away_flags, kAwayUser) << "hidden";
  EXPECT_FALSE(shell.move_on_return);
  EXPECT_TRUE(anchor_is(choice.x, choice.y));

  // Neither away nor shown yet: it must take the direct move as well, not start a leave.
  shell.away_flags = 0;
  shell.shown = false;
  shell.window.move_to(choice.x + 70, choice.y);
  shell.reposition(true);
  EXPECT_EQ(shell.away_flags, 0u) << "not out yet";
  EXPECT_TRUE(anchor_is(choice.x, choice.y));

  EXPECT_EQ(shell.desktop.place.x, stored.x);
  EXPECT_EQ(shell.desktop.place.y, stored.y);
  EXPECT_EQ(shell.desktop.place.device, stored.device);
  shell.window.destroy();
}

// A modal loop entered from inside a tick runs ticks of its own; they must
// change nothing.
TEST(Tick, ANestedTickReturnsAtOnce) {
  Tavik shell;
  // Stands for the outer tick still being on the stack. The two values below are arbitrary marks
  // that a full tick could overwrite, and the flag must stay set because it belongs to the outer
  // tick.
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

  // With the second argument true and no language given there is nothing to change, which the
  // false result tells the caller.
  EXPECT_FALSE(start_settings(live, true, "", out));

  ASSERT_TRUE(start_settings(live, true, "en", out));
  EXPECT_EQ(out.language, "en");
  EXPECT_EQ(out.volume, 75);  // only the language changes
  EXPECT_FALSE(out.modules.claude);

  // False as the second argument brings the first start's defaults: the volume of 75 gives way to
  // kFirstStartVolume and the module is switched on, but the language already in the live settings
  // stays.
  ASSERT_TRUE(start_settings(live, false, "", out));
  EXPECT_EQ(out.volume, kFirstStartVolume);
  EXPECT_TRUE(out.modules.claude);
  EXPECT_EQ(out.language, "de");

  ASSERT_TRUE(start_settings(live, false, "fr", out));
  EXPECT_EQ(out.language, "fr");
}

}  // namespace
}  // namespace tavik
