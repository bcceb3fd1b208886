/*
 * Checks the rules that decide when the character steps aside and what its tray icon says. They
 * take plain values and records: a clock reading for OffDelay, a window probe for the fullscreen
 * test, flags and facts for the tray state and the status text. The tests need no window system or
 * real time. In the tray state and the status text several conditions can hold at once, so most
 * cases pin which one wins.
 */
#include "desktop/presence/away_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

using vormelind::Mood;

// The output follows a rising input at once and a falling one after 2000 ms. The wait counts from
// the latest fall: input lost at 2000 and back at 3999 cancels the first wait, and the loss at
// 5000 ends it at 7000, with 6999 still on.
TEST(OffDelay, OnAtOnceOffTwoSecondsAfterItsInputWent) {
  OffDelay delay;
  EXPECT_FALSE(delay.update(false, 0));
  EXPECT_TRUE(delay.update(true, 1000));
  EXPECT_TRUE(delay.update(false, 2000));  // the off time starts here
  EXPECT_TRUE(delay.update(false, 3999));
  EXPECT_TRUE(delay.update(true, 3999));   // back on: the wait starts again
  EXPECT_TRUE(delay.update(false, 5000));
  EXPECT_TRUE(delay.update(false, 6999));
  EXPECT_FALSE(delay.update(false, 7000));
  // The field holds the same answer that update last returned.
  EXPECT_FALSE(delay.on);
  EXPECT_FALSE(delay.update(false, 9000));
}

// A foreground window with the given edges over a 1920 by 1080 monitor. The flags stay at their
// defaults, so the rectangle alone decides until a test sets one.
FullscreenProbe covering(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  FullscreenProbe probe;
  probe.has_foreground = true;
  probe.left = left;
  probe.top = top;
  probe.right = right;
  probe.bottom = bottom;
  probe.monitor_right = 1920;
  probe.monitor_bottom = 1080;
  return probe;
}

TEST(FullscreenTest, OnlyAnOrdinaryWindowCoveringTheCharactersMonitorCounts) {
  struct Case {
    const char* what;
    FullscreenProbe probe;
    bool fullscreen;
  };
  // These probes cover the whole monitor and would count as fullscreen; each then changes one
  // field, so the refusal is due to that field.
  FullscreenProbe maximized = covering(0, 0, 1920, 1080);
  maximized.zoomed = true;
  FullscreenProbe desktop = covering(0, 0, 1920, 1080);
  desktop.shell_window = true;
  FullscreenProbe own = covering(0, 0, 1920, 1080);
  own.own_window = true;
  FullscreenProbe no_monitor = covering(0, 0, 1920, 1080);
  no_monitor.monitor_right = 0;
  // No foreground window and no rectangle: the exclusive fullscreen flag is enough by itself.
  FullscreenProbe exclusive;
  exclusive.d3d_fullscreen = true;
  // Built on the maximized probe, which is refused without the flag, to show that a presentation
  // overrides that refusal.
  FullscreenProbe presenting = maximized;
  presenting.presentation = true;
  const Case cases[] = {
      {"borderless and covering", covering(0, 0, 1920, 1080), true},
      {"larger than the monitor", covering(-5, -5, 1930, 1090), true},
      {"one pixel short", covering(0, 0, 1920, 1079), false},
      {"on the other monitor", covering(1920, 0, 3840, 1080), false},
      {"maximized", maximized, false},
      {"the desktop", desktop, false},
      {"the character itself", own, false},
      {"no monitor rectangle", no_monitor, false},
      {"no foreground window", FullscreenProbe{}, false},
      {"exclusive fullscreen", exclusive, true},
      {"presentation", presenting, true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_fullscreen_app(c.probe), c.fullscreen) << c.what;
}

// Either of the first two arguments gives Waiting, even while the user has hidden the character.
// Of the away flags, kAwayUser and kAwayMonitor show as Hidden; fullscreen and moving leave the
// icon Normal.
TEST(TrayState, WaitingBeforeHiddenBeforeNormal) {
  EXPECT_EQ(tray_state_for(false, 0, 0), TrayState::Normal);
  EXPECT_EQ(tray_state_for(false, 0, kAwayFullscreen | kAwayMoving), TrayState::Normal);
  EXPECT_EQ(tray_state_for(false, 0, kAwayUser), TrayState::Hidden);
  EXPECT_EQ(tray_state_for(false, 0, kAwayMonitor), TrayState::Hidden);
  EXPECT_EQ(tray_state_for(true, 0, kAwayUser), TrayState::Waiting);
  EXPECT_EQ(tray_state_for(false, 1, kAwayUser), TrayState::Waiting);
}

StatusFacts named(const char* name, bool english) {
  StatusFacts facts;
  facts.name = name;
  facts.english = english;
  return facts;
}

TEST(StatusText, TheFirstRuleThatAppliesInEitherLanguage) {
  StatusFacts sessions = named("Tavik", true);
  // Both a waiting session and an alert are set, and the sessions win. The alert text appears once
  // the count drops to 0; a count of 1 has its own wording without a number.
  sessions.waiting_sessions = 3;
  sessions.alert = true;
  EXPECT_EQ(status_text(sessions), "3 sessions are waiting");
  sessions.english = false;
  EXPECT_EQ(status_text(sessions), "3 Sitzungen warten auf dich");
  sessions.waiting_sessions = 1;
  EXPECT_EQ(status_text(sessions), "Claude wartet auf dich");
  sessions.waiting_sessions = 0;
  EXPECT_EQ(status_text(sessions), "Die Zeit ist um");

  StatusFacts timer = named("Tavik", true);
  timer.timer_running = true;
  // Remaining time is rounded up to whole seconds, so 1 ms still reads 0:01 and 0:00 appears only
  // when nothing is left.
  const std::pair<uint32_t, const char*> times[] = {
      {61000, "Timer 1:01"}, {60000, "Timer 1:00"}, {1, "Timer 0:01"}, {0, "Timer 0:00"}};
  for (const auto& [remaining, text] : times) {
    timer.remaining_ms = remaining;
    EXPECT_EQ(status_text(timer), text) << remaining;
  }
  timer.timer_running = false;
  timer.timer_paused = true;
  timer.remaining_ms = 300000;
  EXPECT_EQ(status_text(timer), "Timer 5:00, paused");
  timer.english = false;
  EXPECT_EQ(status_text(timer), "Timer 5:00, angehalten");
}

TEST(StatusText, NameAndStateWord) {
  StatusFacts facts = named("Tavik", true);
  facts.mood = Mood::Happy;
  EXPECT_EQ(status_text(facts), "Tavik is happy");
  facts.english = false;
  EXPECT_EQ(status_text(facts), "Tavik freut sich");
  // Facts are added on top of one another to show their rank: music replaces the mood, a missing
  // monitor replaces music, and hiding by the user replaces both.
  facts.music = true;
  EXPECT_EQ(status_text(facts), "Tavik hört Musik");
  facts.away_flags = kAwayMonitor;
  EXPECT_EQ(status_text(facts), "Tavik wartet auf seinen Bildschirm");
  facts.away_flags = kAwayUser | kAwayMonitor;
  EXPECT_EQ(status_text(facts), "Tavik hat sich versteckt");
  facts.away_flags = 0;
  facts.music = false;
  // A value outside the named moods must still give a sentence, so the text falls back to "ist
  // wach".
  facts.mood = static_cast<Mood>(42);
  EXPECT_EQ(status_text(facts), "Tavik ist wach");
}

// The text fits 63 bytes and never ends inside a character.
TEST(StatusText, ALongNameIsCutAtACharacterBoundary) {
  std::string name;
  // Each "ü" takes two bytes in UTF-8, so the name is 80 bytes long. 63 bytes would split the 32nd
  // letter; the cut goes back to 31 letters, 62 bytes, and leaves no room for the state word.
  for (int i = 0; i < 40; ++i) name += "ü";
  std::string text = status_text(named(name.c_str(), true));
  EXPECT_EQ(text.size(), 62u);
  EXPECT_EQ(text, name.substr(0, 62));
}

}  // namespace
}  // namespace tavik
