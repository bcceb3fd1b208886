/*
 * Drives next_hint through simulated time and checks which hints come, in what order, and how
 * often a save is asked for. HintRun keeps the HintState between ticks, feeds back the bubble each
 * hint opens and collects the formatted lines. Tests change the state or the moment between calls
 * of run_until, which carries the clock on from where it stopped.
 */
#include "desktop/presence/hints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavik {
namespace {

// Runs the hints as the shell would: one call per 100 ms tick, each line's
// bubble lasting its duration, and collects what was said.
struct HintRun {
  HintState state;
  HintMoment moment;
  std::vector<std::string> said;
  uint32_t bubble_until_ms = 0;
  int saves = 0;

  // The last bubble counts as seen 1000 ms before the start, longer than the 350 ms pause
  // next_hint wants, so it holds nothing back.
  HintRun() {
    moment.shown = true;
    moment.start_ms = 1000;
    moment.now_ms = 1000;
    moment.bubble_seen_ms = 0;
  }

  // The tick at end_ms is left for the next call: from 1000 to 19000 the last tick run is 18900.
  void run_until(uint32_t end_ms) {
    for (; moment.now_ms < end_ms; moment.now_ms += 100) {
      // Set before next_hint is asked, so that it sees the bubble of an earlier tick. With
      // bubble_until_ms 5000 the bubble is last seen at 4900; 5200 is then 300 ms later and too
      // soon, 5300 is 400 ms later and late enough.
      moment.bubble_shown = moment.now_ms < bubble_until_ms;
      if (moment.bubble_shown) moment.bubble_seen_ms = moment.now_ms;
      HintChoice choice = next_hint(state, moment);
      // Counted before the test for text, since a choice can ask for a save and say nothing, as
      // when the weather is already on.
      if (choice.save) ++saves;
      if (choice.text == nullptr) continue;
      said.push_back(format_hint(*choice.text, true, "Tavik"));
      bubble_until_ms = moment.now_ms + choice.duration_ms;
    }
  }
};

TEST(Hints, TheIntroductionInOrderThenItIsStoredAsDone) {
  HintRun run;
  run.state.intro_step = 0;
  run.run_until(run.moment.start_ms + 18000);
  ASSERT_EQ(run.said.size(), 3u);  // the fourth waits for the third's bubble
  run.run_until(run.moment.start_ms + 40000);
  ASSERT_EQ(run.said.size(), 4u);
  EXPECT_EQ(run.said[0], "Hi there! I'm Tavik. I live on your screen now.");
  EXPECT_EQ(run.said[1], kIntroHints[1].english);
  EXPECT_EQ(run.said[3], kIntroHints[3].english);
  EXPECT_TRUE(run.state.intro_done);
  EXPECT_EQ(run.state.intro_step, kIntroOver);
  EXPECT_EQ(run.saves, 1);
}

TEST(Hints, TheTrayLineNamesTheTrayOnlyWhileATrayShowsTheIcon) {
  for (bool tray_shown : {true, false}) {
    HintRun run;
    run.state.intro_step = 0;
    run.moment.tray_shown = tray_shown;
    run.run_until(run.moment.start_ms + 18000);
    ASSERT_EQ(run.said.size(), 3u) << tray_shown;
    EXPECT_EQ(run.said[2], tray_shown ? "Right-click me for settings, hide and quit. My symbol sits "
                                        "in your panel's tray."
                                      : "Right-click me for settings, hide and quit.")
        << tray_shown;
  }
}

TEST(Hints, NothingWhileAwayArrivingOrSpeaking) {
  HintState state;
  state.intro_step = 0;
  HintMoment moment;
  moment.now_ms = 5000;
  moment.shown = false;
  EXPECT_EQ(next_hint(state, moment).text, nullptr);
  moment.shown = true;
  moment.transition = true;
  EXPECT_EQ(next_hint(state, moment).text, nullptr);
  moment.transition = false;
  moment.bubble_seen_ms = 4651;  // 349 ms ago
  EXPECT_EQ(next_hint(state, moment).text, nullptr);
  // 5000 - 4650 is 350, the shortest pause that lets a hint through.
  moment.bubble_seen_ms = 4650;
  EXPECT_EQ(next_hint(state, moment).text, &kIntroHints[0]);
  EXPECT_EQ(state.intro_step, 1);
}

TEST(Hints, UpdatePortAndMissingTrayAfterTheStartDelayEachOnce) {
  HintRun run;
  run.state.updated = true;
  run.state.port_moved = true;
  run.state.no_tray = true;
  // The last tick here is 2400 ms after the start, still inside the delay.
  run.run_until(run.moment.start_ms + 2500);
  EXPECT_TRUE(run.said.empty());
  run.run_until(run.moment.start_ms + 60000);
  ASSERT_EQ(run.said.size(), 3u);
  EXPECT_EQ(run.said[0], "I've learnt something new!");
  EXPECT_EQ(run.said[1], "My port is a different one today, Claude can't reach me right now.");
  EXPECT_EQ(run.said[2], "Your panel has no tray for my symbol. Right-click me to open my menu.");
  EXPECT_EQ(run.saves, 0);
}

// The introduction holds the hint back; a tray that arrives meanwhile shows
// the icon, and then the hint would tell the user something false.
TEST(Hints, TheMissingTrayIsSaidOnlyWhileNoTrayShowsTheIcon) {
  const std::string no_tray = "Your panel has no tray for my symbol. Right-click me to open my menu.";
  for (bool tray_came : {true, false}) {
    HintRun run;
    run.state.intro_step = 0;
    run.run_until(run.moment.start_ms + 12000);
    run.state.no_tray = true;  // the last try to add the icon failed
    run.run_until(run.moment.start_ms + 15000);
    run.moment.tray_shown = tray_came;
    run.run_until(run.moment.start_ms + 60000);
    ASSERT_EQ(run.said.size(), tray_came ? 4u : 5u) << tray_came;
    EXPECT_EQ(run.said[3], kIntroHints[3].english) << tray_came;
    if (!tray_came) {
      EXPECT_EQ(run.said[4], no_tray);
    }
    // The flag is dropped in both cases, so a hint passed over does not stay pending.
    EXPECT_FALSE(run.state.no_tray) << tray_came;
  }
}

TEST(Hints, TheWeatherHintIsDecidedOnceAfterTenMinutes) {
  HintRun run;
  run.run_until(run.moment.start_ms + 599900);
  EXPECT_TRUE(run.said.empty());
  // Work time puts the decision off without using it up: ten minutes are over at 600000 ms, yet
  // the hint comes only once this is false again.
  run.moment.pomodoro_work = true;
  run.run_until(run.moment.start_ms + 700000);
  EXPECT_TRUE(run.said.empty());
  run.moment.pomodoro_work = false;
  run.run_until(run.moment.start_ms + 800000);
  ASSERT_EQ(run.said.size(), 1u);
  EXPECT_EQ(run.said[0], "Shall I dress for the weather? Right-click, settings, weather.");
  EXPECT_TRUE(run.state.weather_hint_done);
  EXPECT_EQ(run.saves, 1);

  // With the weather already on nothing is said, but the decision is still stored as done.
  HintRun weather_on;
  weather_on.moment.weather_on = true;
  weather_on.run_until(weather_on.moment.start_ms + 700000);
  EXPECT_TRUE(weather_on.said.empty());
  EXPECT_TRUE(weather_on.state.weather_hint_done);
  EXPECT_EQ(weather_on.saves, 1);
}

TEST(Hints, TheNameFillsTheLanguagesText) {
  EXPECT_EQ(format_hint(kIntroHints[0], false, "Geist"),
            "Huhu! Ich bin Geist. Ich wohne jetzt auf deinem Bildschirm.");
  EXPECT_EQ(format_hint(kGreetingHint, true, "Geist"), "Hi there!");
  // A name of 400 letters overfills the text, which is cut at 255 bytes.
  std::string name(400, 'a');
  EXPECT_EQ(format_hint(kIntroHints[0], true, name).size(), 255u);
}

}  // namespace
}  // namespace tavik
