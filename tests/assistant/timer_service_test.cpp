/*
 * Drives the timer service with made-up millisecond times. The calls that depend on time take the
 * current time as an argument, so hours pass in a few calls and no test sleeps. Tests start phases
 * with resume, move time on with update or leave a phase with skip, then read the public fields
 * directly. Three traces are compared: the version that moves on changes, the queue of events that
 * drain() empties, and the alert that stays after the queue has been read.
 */
#include "assistant/timer_service.h"

#include <gtest/gtest.h>

#include <vector>

namespace vormelind {
namespace {

// Milliseconds. The type is unsigned, so -kMinute is 2^32 - 60000 and becomes -60000 again only
// when it is converted to a signed 32-bit value.
constexpr uint32_t kMinute = 60000;

// Empties the queue, oldest event first. None marks the empty queue and ends the loop, so a second
// call returns an empty vector until new events are pushed.
std::vector<TimerEvent> drain(TimerService& timer) {
  std::vector<TimerEvent> events;
  for (TimerEvent e = timer.pop_event(); e != TimerEvent::None; e = timer.pop_event()) {
    events.push_back(e);
  }
  return events;
}

// Gives an idle pomodoro in its first work phase. Lengths and rounds stay at the defaults of
// TimerOptions, which several tests rely on: 25 minutes of work, 5 of short break, four rounds.
TimerService pomodoro(bool auto_break, bool auto_work, uint32_t now = 0) {
  TimerService timer;
  TimerOptions options;
  options.mode = TimerMode::Pomodoro;
  options.auto_break = auto_break;
  options.auto_work = auto_work;
  timer.apply_settings(options, now);
  return timer;
}

TEST(TimerService, StartsAsAnIdleTenMinuteTimer) {
  TimerService timer;
  EXPECT_STREQ(timer.name(), "timer");
  EXPECT_EQ(timer.version, 0u);
  EXPECT_EQ(timer.mode, TimerMode::Timer);
  EXPECT_EQ(timer.state, TimerState::Idle);
  EXPECT_EQ(timer.duration, 600000u);
  // An idle timer ignores the time it is given: 123456 ms have not been counted and the full
  // length is left.
  EXPECT_EQ(timer.remaining_ms(123456), 600000u);
  EXPECT_EQ(timer.round(), 0);
}

TEST(TimerService, SetTimerClampsAndDoesNotStart) {
  TimerService timer;
  timer.set_timer(500, 10);
  EXPECT_EQ(timer.duration, 1000u);
  EXPECT_EQ(timer.config.timer_ms, 1000u);
  EXPECT_EQ(timer.state, TimerState::Idle);
  // One call moved the version by two. It tells that something changed, not how many calls were
  // made.
  EXPECT_EQ(timer.version, 2u);
  timer.set_timer(7000000, 10);
  EXPECT_EQ(timer.duration, kMaxPhaseMs);
}

TEST(TimerService, TimerEndsOnTimeAndForgetsAnAdjustment) {
  TimerService timer;
  timer.resume(1000);
  ASSERT_TRUE(timer.adjust(kMinute, 1000));
  EXPECT_EQ(timer.config.timer_ms, 600000u) << "a running timer's adjustment is not kept";
  // The length is 600000 + 60000 = 660000 ms, counted from the start at 1000. One millisecond
  // before that the timer must still run.
  timer.update(1000 + 659999);
  EXPECT_EQ(timer.state, TimerState::Running);
  timer.update(1000 + 660000);
  EXPECT_EQ(timer.state, TimerState::Idle);
  // The extra minute was never stored in the config, so the ended timer falls back to its
  // configured ten minutes.
  EXPECT_EQ(timer.duration, 600000u);
  EXPECT_EQ(timer.alert, TimerEvent::TimerDone);
  EXPECT_EQ(drain(timer), std::vector<TimerEvent>{TimerEvent::TimerDone});
}

TEST(TimerService, RunningTimeSurvivesTheClockWrap) {
  TimerService timer;
  // 256 ms before the 32-bit clock wraps. start + 1000 is 744, and the unsigned difference 744 -
  // start is 1000 again; comparing the two times by size would go wrong here.
  const uint32_t start = 0xFFFFFF00u;
  timer.resume(start);
  EXPECT_EQ(timer.elapsed_ms(start + 1000), 1000u);  // wraps past zero
  timer.pause(start + 1000);
  timer.resume(5000);
  // 1000 ms from before the pause plus 500 since the resume at 5000.
  EXPECT_EQ(timer.elapsed_ms(5500), 1500u);
}

// Four rounds, breaks start by themselves, work does not.
TEST(TimerService, PomodoroCycleWithAutoBreak) {
  TimerService timer = pomodoro(true, false);
  uint32_t now = 0;
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(timer.phase, TimerPhase::Work);
    EXPECT_EQ(timer.state, TimerState::Idle);
    EXPECT_EQ(timer.round(), round);
    timer.resume(now);
    now += timer.config.work_ms;
    timer.update(now);
    const TimerPhase expected_break = round < 4 ? TimerPhase::ShortBreak : TimerPhase::LongBreak;
    EXPECT_EQ(timer.phase, expected_break);
    EXPECT_EQ(timer.state, TimerState::Running);
    EXPECT_EQ(timer.round(), round);
    EXPECT_EQ(timer.completed, static_cast<uint32_t>(round));
    // Read after update has entered the break, so this is the length of the short break in rounds
    // one to three and of the long one in round four.
    now += timer.duration;
    timer.update(now);
    EXPECT_EQ(timer.phase, TimerPhase::Work);
    EXPECT_EQ(timer.state, TimerState::Idle);
    // Draining once per round keeps the queue at two events, well within the four it can hold.
    EXPECT_EQ(drain(timer), (std::vector<TimerEvent>{TimerEvent::WorkDone, TimerEvent::BreakDone}));
  }
  // Leaving the long break starts a new cycle, so the round count begins again while completed
  // keeps counting.
  EXPECT_EQ(timer.rounds_done, 0);
  EXPECT_EQ(timer.round(), 1);
}

TEST(TimerService, LateTickCarriesTheExcessIntoTheNextPhase) {
  TimerService timer = pomodoro(true, true);
  timer.resume(0);
  // The tick comes 7 s after the end of work. The break is counted from the moment work ended, not
  // from the tick, so late ticks add no drift.
  timer.update(timer.config.work_ms + 7000);
  EXPECT_EQ(timer.phase, TimerPhase::ShortBreak);
  EXPECT_EQ(timer.elapsed_ms(timer.config.work_ms + 7000), 7000u);
}

TEST(TimerService, AnHoursLongGapEndsEightPhasesPerUpdate) {
  TimerService timer = pomodoro(true, true);
  timer.resume(0);
  const uint32_t version = timer.version;
  const uint32_t later = 10 * 3600 * 1000;
  timer.update(later);
  // Each ended phase moves the version by one, and a single update ends at most eight, which
  // bounds the work of one call after a long gap.
  EXPECT_EQ(timer.version, version + 8);
  EXPECT_EQ(timer.completed, 4u);  // work, break, work, break ... eight phases
  // The last four of the eight events stay queued, the alert names the last.
  EXPECT_EQ(drain(timer), (std::vector<TimerEvent>{TimerEvent::WorkDone, TimerEvent::BreakDone,
                                                   TimerEvent::WorkDone, TimerEvent::BreakDone}));
  EXPECT_EQ(timer.alert, TimerEvent::BreakDone);
  EXPECT_EQ(timer.state, TimerState::Running);
  timer.update(later);
  EXPECT_EQ(timer.version, version + 16) << "the next call goes on";
}

TEST(TimerService, EightPhaseLimitHoldsAcrossTheVersionWrap) {
  TimerService timer = pomodoro(true, true);
  timer.resume(0);
  // Four steps before the wrap, so eight phases end at 4. A limit written as version < start + 8
  // would compare with 4 and stop at once.
  timer.version = 0xFFFFFFFCu;
  timer.update(10 * 3600 * 1000);
  EXPECT_EQ(timer.version, 4u);
  EXPECT_EQ(timer.completed, 4u);
}

TEST(TimerService, AdjustLengthensUpToTheMaximum) {
  TimerService timer;
  timer.set_timer(kMaxPhaseMs - 30000, 0);
  // Adding 60000 would overshoot by 30000. The length is cut to the maximum and the call still
  // returns true because something changed; at the maximum it returns false.
  EXPECT_TRUE(timer.adjust(kMinute, 0));
  EXPECT_EQ(timer.duration, kMaxPhaseMs);
  EXPECT_FALSE(timer.adjust(kMinute, 0));
  EXPECT_FALSE(timer.adjust(0, 0));
}

TEST(TimerService, AdjustShortensDownToItsFloors) {
  TimerService timer;
  timer.set_timer(90000, 0);
  // 90000 - 60000 would leave 30000, but an idle timer is not shortened below one minute.
  EXPECT_TRUE(timer.adjust(-kMinute, 0));
  EXPECT_EQ(timer.duration, 60000u);
  EXPECT_EQ(timer.config.timer_ms, 60000u) << "an idle timer keeps its new length";

  // Already under the one-minute floor. Shortening is refused and must not raise the length to
  // 60000 by accident.
  timer.set_timer(45000, 0);
  const uint32_t version = timer.version;
  EXPECT_FALSE(timer.adjust(-kMinute, 0));
  EXPECT_EQ(timer.version, version);

  timer.set_timer(600000, 0);
  timer.resume(0);
  // While running the floor is the elapsed time plus one second: 300000 + 1000 = 301000.
  EXPECT_TRUE(timer.adjust(-600000, 300000));
  EXPECT_EQ(timer.duration, 301000u) << "one second always remains";
  EXPECT_EQ(timer.config.timer_ms, 600000u);
}

// The limit lies between 59 and 61 s of work. Reset, set_timer and set_mode count as giving up;
// skip and pause do not.
TEST(TimerService, AbandoningFocusedWorkSetsQuitPending) {
  struct Case {
    const char* name;
    uint32_t worked_ms;
    bool start;
    // Lambdas without captures convert to this plain function pointer, so each row carries its own
    // way of leaving the phase.
    void (*leave)(TimerService&, uint32_t);
    bool quit;
  };
  const Case cases[] = {
      {"reset after 61 s", 61000, true, [](TimerService& t, uint32_t now) { t.reset(now); }, true},
      {"reset after 59 s", 59000, true, [](TimerService& t, uint32_t now) { t.reset(now); }, false},
      {"reset idle", 61000, false, [](TimerService& t, uint32_t now) { t.reset(now); }, false},
      {"set_timer", 61000, true, [](TimerService& t, uint32_t now) { t.set_timer(5, now); }, true},
      {"set_mode", 61000, true,
       [](TimerService& t, uint32_t now) { t.set_mode(TimerMode::Timer, now); }, true},
      {"skip", 61000, true, [](TimerService& t, uint32_t now) { t.skip(now); }, false},
      {"pause", 61000, true, [](TimerService& t, uint32_t now) { t.pause(now); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimerService timer = pomodoro(true, false);
    if (c.start) timer.resume(0);
    c.leave(timer, c.worked_ms);
    EXPECT_EQ(timer.quit_pending, c.quit);
  }
}

TEST(TimerService, ResetClearsTheCycle) {
  TimerService timer = pomodoro(true, false);
  timer.skip(0);
  timer.skip(0);
  // Gives reset an alert and a queued event to clear; the two skips leave none behind.
  timer.push_event(TimerEvent::WorkDone);
  timer.reset(0);
  EXPECT_EQ(timer.phase, TimerPhase::Work);
  EXPECT_EQ(timer.rounds_done, 0);
  EXPECT_EQ(timer.alert, TimerEvent::None);
  EXPECT_EQ(timer.event_count(), 0);
  EXPECT_EQ(timer.completed, 1u) << "never reset";
}

TEST(TimerService, SkipMovesThroughTheCycleWithoutEvents) {
  TimerService plain;
  plain.resume(0);
  plain.skip(5000);
  EXPECT_EQ(plain.state, TimerState::Idle) << "a plain timer's skip is a reset";
  EXPECT_EQ(plain.elapsed_ms(9000), 0u);

  TimerService timer = pomodoro(true, false);
  timer.resume(0);
  timer.pause(1000);
  timer.skip(2000);
  EXPECT_EQ(timer.phase, TimerPhase::ShortBreak);
  EXPECT_EQ(timer.state, TimerState::Idle) << "a paused phase is skipped to an idle one";
  EXPECT_EQ(timer.completed, 1u);
  timer.resume(3000);
  timer.skip(4000);
  EXPECT_EQ(timer.phase, TimerPhase::Work);
  // The skipped break was running, so work runs on although auto_work is off. That option is for
  // phases that end by themselves.
  EXPECT_EQ(timer.state, TimerState::Running);
  EXPECT_EQ(timer.event_count(), 0);
  // From work in round two: break, work, break, work, long break.
  for (int i = 0; i < 5; ++i) timer.skip(5000);  // rounds two to four
  EXPECT_EQ(timer.phase, TimerPhase::LongBreak);
  timer.skip(6000);
  EXPECT_EQ(timer.rounds_done, 0);
}

TEST(TimerService, NoOpCallsLeaveTheVersion) {
  TimerService timer;
  timer.acknowledge();
  timer.pause(0);
  EXPECT_EQ(timer.version, 0u);
  timer.resume(0);
  const uint32_t version = timer.version;
  timer.resume(10);
  EXPECT_EQ(timer.version, version);
  timer.toggle(20);
  EXPECT_EQ(timer.state, TimerState::Paused);
  EXPECT_EQ(timer.version, version + 1);
  timer.toggle(30);
  // 20 ms before the pause and 10 after it. Had resume(10) restarted the running timer, this would
  // be 20.
  EXPECT_EQ(timer.elapsed_ms(40), 30u) << "paused time is not counted";
}

TEST(TimerService, EventQueueKeepsTheLastFour) {
  TimerService timer;
  timer.push_event(TimerEvent::TimerDone);
  timer.push_event(TimerEvent::WorkDone);
  timer.push_event(TimerEvent::BreakDone);
  timer.push_event(TimerEvent::WorkDone);
  // The fifth event in a queue of four pushes out the oldest, the first TimerDone.
  timer.push_event(TimerEvent::TimerDone);
  EXPECT_EQ(timer.alert, TimerEvent::TimerDone);
  EXPECT_EQ(drain(timer), (std::vector<TimerEvent>{TimerEvent::WorkDone, TimerEvent::BreakDone,
                                                   TimerEvent::WorkDone, TimerEvent::TimerDone}));
  timer.acknowledge();
  EXPECT_EQ(timer.alert, TimerEvent::None);
}

TEST(TimerService, ApplySettingsKeepsARunningPhase) {
  TimerService timer = pomodoro(true, false);
  timer.resume(0);
  // Copying the live config keeps the mode and the auto flags set by pomodoro().
  TimerOptions options = timer.config;
  options.work_ms = 50 * kMinute;
  options.short_break_ms = 10 * kMinute;
  timer.apply_settings(options, 1000);
  EXPECT_EQ(timer.duration, 1500000u);
  timer.update(1500000);
  EXPECT_EQ(timer.duration, 10 * kMinute) << "the next phase uses the new lengths";
}

TEST(TimerService, ApplySettingsWhileIdleRestartsThePhase) {
  TimerService timer;
  ASSERT_TRUE(timer.adjust(kMinute, 0));
  TimerOptions options;
  options.timer_ms = 500;
  options.rounds = 0;
  options.step = 0;
  timer.apply_settings(options, 0);
  EXPECT_EQ(timer.duration, kMinPhaseMs) << "clamped, and the adjustment is lost";
  EXPECT_EQ(timer.config.rounds, 1);
  EXPECT_EQ(timer.config.step, 1);
  // The same options again, now as a pomodoro: the phase takes the work length, not the clamped
  // timer_ms.
  options.mode = TimerMode::Pomodoro;
  timer.apply_settings(options, 0);
  EXPECT_EQ(timer.phase, TimerPhase::Work);
  EXPECT_EQ(timer.duration, 1500000u);
}

TEST(TimerService, RoundShownToTheUser) {
  TimerService timer = pomodoro(true, false);
  EXPECT_EQ(timer.round(), 1);
  // Four rounds done while in work would count as round five without the cap.
  timer.rounds_done = 4;
  EXPECT_EQ(timer.round(), 4) << "never above the rounds";
  timer.rounds_done = 0;
  timer.skip(0);
  EXPECT_EQ(timer.phase, TimerPhase::ShortBreak);
  EXPECT_EQ(timer.round(), 1);
}

TEST(TimerService, RestoreTakesThePhaseAndItsMode) {
  TimerService timer;
  timer.restore(TimerPhase::ShortBreak, true, 2000, 100);
  EXPECT_EQ(timer.mode, TimerMode::Pomodoro);
  EXPECT_EQ(timer.duration, 300000u);
  // 2000 ms were already elapsed at time 100, and 500 more pass until 600. The version stays at 0,
  // so restoring does not look like a change.
  EXPECT_EQ(timer.elapsed_ms(600), 2500u);
  EXPECT_EQ(timer.version, 0u);
}

}  // namespace
}  // namespace vormelind
