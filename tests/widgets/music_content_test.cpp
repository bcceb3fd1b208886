/*
 * Checks the logic behind the music tile without a display. The idle clock switch is fed
 * hand-picked times, and its return value tells a change apart from the state it holds in idle.
 * The other tests call plain functions that parse options, format texts, blend colours and paint
 * the placeholder cover.
 */
#include "widgets/music_content.h"

#include <gtest/gtest.h>

#include "music/music_service.h"
#include "widgets/pixel_canvas.h"

namespace {

using vormelind::IdleClockSwitch;

TEST(IdleClockSwitch, ClockJustOverTenSecondsAfterTheMusicStops) {
  struct Step {
    bool playing;
    uint32_t now_ms;
    bool changed;
    bool idle;
  };
  IdleClockSwitch s;
  // The arguments are whether the switch is enabled, whether music plays, and the present time in
  // ms.
  s.init(true, true, 0);
  EXPECT_FALSE(s.idle);
  // One switch runs through all rows, so their order matters. Silence counts from the first step
  // that reports it: 2000 makes 11999 one ms too early. The stop at 21000 is forgotten when music
  // returns at 30000, so the next count starts at 30500 and ends at 40500.
  const Step steps[] = {
      {true, 1000, false, false},   {false, 2000, false, false},  // stopped at 2000
      {false, 11999, false, false}, {false, 12000, true, true},   // 10 s later
      {false, 20000, false, true},  {true, 20100, true, false},   // plays again
      {false, 21000, false, false}, {true, 30000, false, false},  // back within 10 s
      {false, 30500, false, false}, {false, 40499, false, false},
      {false, 40500, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.now_ms);
    EXPECT_EQ(s.step(step.playing, step.now_ms), step.changed);
    EXPECT_EQ(s.idle, step.idle);
  }
}

TEST(IdleClockSwitch, BuiltWhileSilentOrSwitchedOff) {
  IdleClockSwitch s;
  // Built in silence, it is idle at once, with no 10 s wait.
  s.init(true, false, 5);
  EXPECT_TRUE(s.idle);
  // The counter wraps: still just a few ms since.
  s.init(true, true, 0xfffffff0u);
  EXPECT_FALSE(s.step(false, 0xfffffff8u));
  // Silence began at 0xfffffff8, 8 ms before the wrap, so 100 means 108 ms of silence. The next
  // step wraps to 9992, exactly 10000 ms after the start.
  EXPECT_FALSE(s.step(false, 100));
  EXPECT_TRUE(s.step(false, 0xfffffff8u + 10000));

  IdleClockSwitch off;
  off.init(false, false, 0);
  EXPECT_FALSE(off.idle);
  EXPECT_FALSE(off.step(false, 60000));
  EXPECT_FALSE(off.idle);
}

TEST(MusicOptions, ClockUnlessExactlyFalse) {
  EXPECT_TRUE(vormelind::parse_music_options(nullptr));
  EXPECT_TRUE(vormelind::parse_music_options("[]"));
  // The number 0 is not the boolean false, so the clock stays on, as it does for null and for an
  // array.
  EXPECT_TRUE(vormelind::parse_music_options(R"({"clock_when_idle":0})"));
  EXPECT_FALSE(vormelind::parse_music_options(R"({"clock_when_idle":false})"));
}

TEST(MusicTexts, DurationsColoursAndProgress) {
  EXPECT_EQ(vormelind::format_duration(0), "0:00");
  EXPECT_EQ(vormelind::format_duration(187), "3:07");
  EXPECT_EQ(vormelind::format_duration(3599), "59:59");
  EXPECT_EQ(vormelind::format_duration(3725), "1:02:05");
  // A zero length with a known position reads as live; with the position unknown too, nothing is
  // shown.
  EXPECT_EQ(vormelind::duration_text(10, 0), "live");
  EXPECT_EQ(vormelind::duration_text(-1, 0), "");
  EXPECT_EQ(vormelind::duration_text(-1, 3725), "1:02:05");
  // The last argument is a percentage and fractions are cut: 0x22 is 34, less 25 % is 25.5, which
  // gives 25 or 0x19.
  EXPECT_EQ(vormelind::blend_colour(0x222222, 0x000000, 25), 0x191919u);
  EXPECT_EQ(vormelind::blend_colour(0x000000, 0xffc85a, 12), 0x1e180au);
  EXPECT_EQ(vormelind::progress_segments(150, 300, 29), 15);  // 14.5 rounds up
  EXPECT_EQ(vormelind::progress_segments(300, 300, 29), 29);
  EXPECT_EQ(vormelind::progress_segments(-1, 300, 29), 0);
  EXPECT_EQ(vormelind::progress_segments(10, 0, 29), 0);
}

TEST(MusicTexts, WithoutAPlayerTheReasonShows) {
  vormelind::MusicTexts t = vormelind::music_texts(nullptr, true, true);
  EXPECT_EQ(t.title, "No music");
  EXPECT_EQ(t.header, "Music");
  EXPECT_EQ(t.second, "Music is switched off");
  vormelind::MusicService music;
  vormelind::MusicSettings settings;
  settings.enabled = true;
  music.apply_settings(settings, 0);
  // A service that runs but has no player gives another reason than a missing service.
  EXPECT_EQ(vormelind::music_texts(&music, false, false).second, "Noch keine Quelle");
}

TEST(MusicTexts, PlaceholderNoteOverStripes) {
  const vormelind::WidgetTheme theme;
  const vormelind::CoverGrid grid = vormelind::cover_grid(nullptr, theme);
  const uint32_t base = vormelind::blend_colour(theme.panel, 0, 25);
  // The grid is stored row by row, 32 pixels each, so at(12, 2) reads entry 2 * 32 + 12 = 76.
  auto at = [&](int x, int y) { return grid[static_cast<size_t>(y) * 32 + x]; };
  EXPECT_EQ(at(0, 0), vormelind::rgb565(base));
  EXPECT_EQ(at(4, 0), vormelind::rgb565(vormelind::blend_colour(base, theme.accent, 12)));
  EXPECT_EQ(at(12, 2), vormelind::rgb565(theme.accent));  // the note's flag
  EXPECT_EQ(at(28, 4), vormelind::rgb565(vormelind::blend_colour(base, 0, 45)));  // its shadow
}

}  // namespace
