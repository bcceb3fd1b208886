/*
 * Checks what the timer tile would show, without building one. The tests bring a timer service
 * into a state by calling it with hand-picked times, then ask the content functions for seconds,
 * bar segments, colours, texts and pictures. These functions read the service and do not advance
 * it, so a test has to call the service's update() before a finished phase or its alert can
 * appear.
 */
#include "widgets/timer_content.h"

#include <gtest/gtest.h>

#include "assistant/timer_service.h"

namespace {

using vormelind::TimerEvent;
using vormelind::TimerFace;
using vormelind::TimerMode;
using vormelind::TimerPhase;
using vormelind::TimerService;
using vormelind::WidgetTheme;

constexpr uint32_t kStart = 5000;

TEST(TimerContent, CountdownRoundsUpToWholeSeconds) {
  TimerService timer;
  timer.set_timer(61200, kStart);
  // 61200 ms is 61.2 s, which rounds up to 62 s or 01:02. An idle timer shows its full time.
  EXPECT_EQ(vormelind::countdown_text(vormelind::shown_seconds(timer, kStart)), "01:02");
  timer.set_timer(1000, kStart);
  timer.toggle(kStart);
  // 400 ms are left and still show as one second, so 00:00 is kept for a timer that has ended.
  EXPECT_EQ(vormelind::countdown_text(vormelind::shown_seconds(timer, kStart + 600)), "00:01");
  // 99 * 60 + 59; the minutes run on past 59 instead of turning into hours.
  EXPECT_EQ(vormelind::countdown_text(5999), "99:59");
}

TEST(TimerContent, BarLightsWithProgressAndWhenDone) {
  TimerService timer;
  timer.set_timer(600000, kStart);
  EXPECT_EQ(vormelind::lit_segments(timer, kStart, 20), 0);
  timer.toggle(kStart);
  // Half of the ten minutes has passed, so half of the 20 segments light up. With no segments at
  // all the answer is 0.
  EXPECT_EQ(vormelind::lit_segments(timer, kStart + 300000, 20), 10);
  EXPECT_EQ(vormelind::lit_segments(timer, kStart + 300000, 0), 0);
  // The alert is raised by this call, not by time passing, and the full bar below belongs to the
  // finished timer.
  timer.update(kStart + 600000);
  ASSERT_EQ(timer.alert, TimerEvent::TimerDone);
  EXPECT_EQ(vormelind::lit_segments(timer, kStart + 600000, 24), 24);
  EXPECT_EQ(vormelind::shown_seconds(timer, kStart + 600000), 0u);
  // A pending alert blinks the countdown twice a second.
  EXPECT_FALSE(vormelind::countdown_blink(timer, 1000));
  EXPECT_TRUE(vormelind::countdown_blink(timer, 1500));
}

TEST(TimerContent, OffColourIsAQuarterTowardsDim) {
  EXPECT_EQ(vormelind::bar_off_colour(WidgetTheme{}, true), 0x444444u);
  WidgetTheme black;
  black.panel = 0;
  // On the same black panel the second argument alone moves the result, 0x33 against 0x2a per
  // channel.
  EXPECT_EQ(vormelind::bar_off_colour(black, false), 0x333333u);
  EXPECT_EQ(vormelind::bar_off_colour(black, true), 0x2a2a2au);
}

TEST(TimerContent, PhaseAndHintTexts) {
  const WidgetTheme theme;
  TimerService timer;
  // The third argument chooses the long texts of the full page or the short ones of the small
  // tile, the fourth English or German.
  TimerFace face = vormelind::timer_face(timer, theme, true, true);
  EXPECT_EQ(face.phase_text, "Timer");
  EXPECT_EQ(face.hint, "Tap: start   Swipe: ±");
  EXPECT_EQ(face.time_colour, theme.dim);
  EXPECT_EQ(vormelind::timer_face(timer, theme, false, false).hint, "bereit");

  timer.toggle(kStart);
  face = vormelind::timer_face(timer, theme, true, false);
  EXPECT_EQ(face.hint, "Tippen: Pause   Halten: zurück");
  EXPECT_EQ(face.time_colour, theme.text);
  EXPECT_TRUE(face.mode_locked);

  // mode_locked is a flag for the face; the service itself still changes mode here. It leaves the
  // timer stopped, so the toggle below starts the work round rather than pausing it.
  timer.set_mode(TimerMode::Pomodoro, kStart);
  timer.toggle(kStart);
  face = vormelind::timer_face(timer, theme, true, true);
  EXPECT_EQ(face.phase_text, "Work · round 1 of 4");
  EXPECT_EQ(face.art, vormelind::PhaseArt::Tomato);
  EXPECT_EQ(vormelind::timer_face(timer, theme, false, true).hint, "");

  // The argument is worked out before the call, so this is the work round's duration and not that
  // of the break that follows.
  timer.update(kStart + timer.duration);  // work done, the break starts by itself
  face = vormelind::timer_face(timer, theme, true, true);
  // A pending alert takes the place of the phase name. Once acknowledged, the name of the break
  // comes through.
  EXPECT_EQ(face.phase_text, "Done! Take a break!");
  EXPECT_EQ(face.hint, "Tap: got it");
  EXPECT_EQ(face.phase_colour, vormelind::kBreakColour);
  EXPECT_EQ(face.time_colour, vormelind::kBreakColour);
  EXPECT_EQ(face.art, vormelind::PhaseArt::Cup);
  EXPECT_EQ(vormelind::timer_face(timer, theme, false, false).phase_text, "Pause!");
  timer.acknowledge();
  EXPECT_EQ(vormelind::timer_face(timer, theme, true, false).phase_text, "Kurze Pause");
  EXPECT_EQ(vormelind::timer_face(timer, theme, false, true).phase_text, "Break");
}

TEST(TimerContent, RoundDotsMarkDoneCurrentAndLater) {
  const WidgetTheme theme;
  TimerService timer;
  timer.set_mode(TimerMode::Pomodoro, kStart);
  // Written straight into the service to save running a whole round; dot 0 is then done, dot 1
  // current, dots 2 and 3 still to come.
  timer.rounds_done = 1;  // the second work round
  TimerFace face = vormelind::timer_face(timer, theme, true, true);
  ASSERT_EQ(face.rounds_shown, 4);
  EXPECT_EQ(face.dots[0].fill, theme.accent);
  EXPECT_EQ(face.dots[0].border_width, 0);
  EXPECT_EQ(face.dots[1].fill, theme.panel);
  EXPECT_EQ(face.dots[1].border_width, 3);
  EXPECT_EQ(face.dots[1].border_colour, theme.accent);
  EXPECT_EQ(face.dots[2].border_width, 2);
  EXPECT_EQ(face.dots[2].border_colour, theme.dim);
  // There are more dots than rounds, so the spare ones must be marked as not shown.
  EXPECT_FALSE(face.dots[4].shown);

  timer.skip(kStart);  // to the short break after round two
  face = vormelind::timer_face(timer, theme, true, true);
  // The round just finished takes the break colour while its break lasts.
  EXPECT_EQ(face.dots[1].fill, vormelind::kBreakColour);
  EXPECT_EQ(face.dots[2].border_width, 2) << "the next round waits during a break";
  EXPECT_EQ(vormelind::timer_face(TimerService{}, theme, true, true).rounds_shown, 0);
}

TEST(TimerContent, PhasePictures) {
  EXPECT_EQ(vormelind::phase_art(TimerPhase::Timer), vormelind::PhaseArt::Hourglass);
  EXPECT_EQ(vormelind::phase_art(TimerPhase::LongBreak), vormelind::PhaseArt::Cup);
  const auto glass = vormelind::phase_art_pixels(vormelind::PhaseArt::Hourglass, 0xffc85a);
  EXPECT_EQ(glass[1].rgb565, vormelind::rgb565(0xffc85a));  // the frame
  EXPECT_EQ(glass[1].alpha, 255);
  EXPECT_EQ(glass[0].alpha, 0);
  // The picture is stored row by row, 12 pixels wide, so this is column 4 of row 2.
  EXPECT_EQ(glass[2 * 12 + 4].rgb565, 0xff34);  // sand
  // Colour 0 leaves the frame out: the pixel that was opaque above is now transparent.
  EXPECT_EQ(vormelind::phase_art_pixels(vormelind::PhaseArt::Hourglass, 0)[1].alpha, 0);
}

}  // namespace
