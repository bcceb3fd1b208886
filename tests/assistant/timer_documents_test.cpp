/*
 * Checks the three texts around the timer: JSON requests that act on a TimerService, the state
 * document written from it, and the stored options. A refused request must name its field and
 * reason and leave the timer as it was. Options are more lenient, since a bad member is skipped
 * and the rest still counts. Times are passed in as milliseconds, while the documents speak in
 * seconds or minutes.
 */
#include "assistant/timer_documents.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vormelind {
namespace {

// The timer is in pomodoro mode but not running yet; tests call resume() to start the work phase.
TimerService pomodoro_timer() {
  TimerService timer;
  timer.set_mode(TimerMode::Pomodoro, 0);
  return timer;
}

// Compares the start time and the elapsed time along with the state, so a run that was restarted
// is noticed even though it is still running.
bool same_timer(const TimerService& a, const TimerService& b) {
  return a.version == b.version && a.mode == b.mode && a.phase == b.phase && a.state == b.state &&
         a.duration == b.duration && a.elapsed == b.elapsed && a.started_at == b.started_at &&
         a.config.timer_ms == b.config.timer_ms && a.quit_pending == b.quit_pending;
}

TEST(TimerRequest, RefusedBodiesNameTheirFieldAndLeaveTheTimer) {
  // The pomodoro flag picks the starting timer, as skip exists only in that mode. 99 minutes and
  // 5999 seconds are each in range, but their sum is refused and reported on seconds, as is a sum
  // of 0. A number that does not fit 32 bits, or 5.0, is a type error, while -1 is a range error.
  // An unknown member is reported even before a missing action.
  struct Case {
    const char* body;
    bool pomodoro;
    const char* field;
    const char* reason;
  };
  const Case cases[] = {
      {"", false, "", "invalid_json"},
      {"not json", false, "", "invalid_json"},
      {"[]", false, "", "invalid_json"},
      {"{}", false, "action", "type"},
      {R"({"extra":1})", false, "extra", "unknown"},
      {R"({"action":"start","extra":1})", false, "extra", "unknown"},
      {R"({"action":5})", false, "action", "type"},
      {R"({"action":"Start"})", false, "action", "range"},
      {R"({"action":"start","mode":1})", false, "mode", "type"},
      {R"({"action":"start","mode":"Timer"})", false, "mode", "range"},
      {R"({"action":"start","minutes":0,"seconds":0})", false, "seconds", "range"},
      {R"({"action":"start","minutes":99,"seconds":5999})", false, "seconds", "range"},
      {R"({"action":"start","minutes":100})", false, "minutes", "range"},
      {R"({"action":"start","minutes":5.0})", false, "minutes", "type"},
      {R"({"action":"start","minutes":"5"})", false, "minutes", "type"},
      {R"({"action":"start","minutes":true})", false, "minutes", "type"},
      {R"({"action":"start","minutes":2147483648})", false, "minutes", "type"},
      {R"({"action":"start","minutes":-1})", false, "minutes", "range"},
      {R"({"action":"start","seconds":6000})", false, "seconds", "range"},
      {R"({"action":"pause","minutes":5})", false, "minutes", "action"},
      {R"({"action":"start","mode":"pomodoro","seconds":30})", false, "seconds", "mode"},
      {R"({"action":"ack","mode":"timer"})", false, "mode", "action"},
      {R"({"action":"skip"})", false, "action", "mode"},
      {R"({"action":"skip","minutes":1})", true, "minutes", "action"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    TimerService timer = c.pomodoro ? pomodoro_timer() : TimerService{};
    // The timer already runs when the bad request arrives at 5000, so an action carried out by
    // mistake would show in its state or times.
    timer.resume(100);
    const TimerService before = timer;
    // Some cases expect an empty field, so the outputs start with a text that no case expects.
    std::string field = "?";
    std::string reason = "?";
    EXPECT_FALSE(parse_timer_request(timer, c.body, 5000, &field, &reason));
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(reason, c.reason);
    EXPECT_TRUE(same_timer(timer, before));
  }
}

TEST(TimerRequest, OutputsAreOptional) {
  TimerService timer;
  EXPECT_FALSE(parse_timer_request(timer, "{", 0, nullptr, nullptr));
  EXPECT_TRUE(parse_timer_request(timer, R"({"action":"start"})", 0, nullptr, nullptr));
}

TEST(TimerRequest, StartWithMinutesAbandonsAFocusedWorkPhase) {
  TimerService timer = pomodoro_timer();
  timer.resume(0);
  // A duration without a mode means the plain timer, so the pomodoro is left behind. 15 minutes
  // become 900,000 ms, and quit_pending records the work phase given up after 61 seconds.
  ASSERT_TRUE(parse_timer_request(timer, R"({"action":"start","minutes":15})", 61000, nullptr,
                                  nullptr));
  EXPECT_EQ(timer.mode, TimerMode::Timer);
  EXPECT_EQ(timer.duration, 900000u);
  EXPECT_EQ(timer.state, TimerState::Running);
  EXPECT_TRUE(timer.quit_pending);
}

TEST(TimerRequest, StartPomodoroResumesOrSwitches) {
  TimerService paused = pomodoro_timer();
  // Skipping the work phase brings the short break, a phase that a real mode switch would have set
  // back to work.
  paused.skip(0);
  paused.resume(0);
  paused.pause(1000);
  ASSERT_TRUE(parse_timer_request(paused, R"({"action":"start","mode":"pomodoro"})", 2000,
                                  nullptr, nullptr));
  EXPECT_EQ(paused.phase, TimerPhase::ShortBreak) << "only resumed";
  // The second spent in pause is not counted: elapsed stays at the 1000 ms reached before it.
  EXPECT_EQ(paused.elapsed_ms(2000), 1000u);

  TimerService plain;
  // On a plain timer the same request changes the mode, starting with a work phase.
  ASSERT_TRUE(parse_timer_request(plain, R"({"action":"start","mode":"pomodoro"})", 0, nullptr,
                                  nullptr));
  EXPECT_EQ(plain.phase, TimerPhase::Work);
  EXPECT_EQ(plain.state, TimerState::Running);
}

TEST(TimerRequest, ResetForms) {
  TimerService timer = pomodoro_timer();
  timer.skip(0);
  // The timer stands in a break after the skip; the reset takes it back to an idle work phase and
  // keeps the mode.
  ASSERT_TRUE(parse_timer_request(timer, R"({"action":"reset","mode":"pomodoro"})", 0, nullptr,
                                  nullptr));
  EXPECT_EQ(timer.phase, TimerPhase::Work);
  EXPECT_EQ(timer.state, TimerState::Idle);

  ASSERT_TRUE(
      parse_timer_request(timer, R"({"action":"reset","seconds":90})", 0, nullptr, nullptr));
  EXPECT_EQ(timer.mode, TimerMode::Timer);
  EXPECT_EQ(timer.duration, 90000u);
  EXPECT_EQ(timer.state, TimerState::Idle) << "reset with a duration does not start";
}

TEST(TimerRequest, SimpleActions) {
  // One timer passes through all the actions, so each step relies on the state left by the one
  // before.
  TimerService timer;
  ASSERT_TRUE(parse_timer_request(timer, R"({"action":"start","minutes":null})", 0, nullptr,
                                  nullptr));
  EXPECT_EQ(timer.state, TimerState::Running);
  EXPECT_EQ(timer.duration, 600000u) << "a null duration is no duration";
  ASSERT_TRUE(parse_timer_request(timer, R"({"action":"pause"})", 1000, nullptr, nullptr));
  EXPECT_EQ(timer.state, TimerState::Paused);
  // Toggle goes by the current state; on a paused timer it resumes.
  ASSERT_TRUE(parse_timer_request(timer, R"({"action":"toggle"})", 2000, nullptr, nullptr));
  EXPECT_EQ(timer.state, TimerState::Running);
  ASSERT_TRUE(parse_timer_request(timer, R"({"action":"stop"})", 3000, nullptr, nullptr));
  EXPECT_EQ(timer.state, TimerState::Idle);
  // The event is pushed by hand to raise an alert without waiting for the timer to run out; ack
  // then takes the alert away.
  timer.push_event(TimerEvent::TimerDone);
  ASSERT_TRUE(parse_timer_request(timer, R"({"action":"ack"})", 3000, nullptr, nullptr));
  EXPECT_EQ(timer.alert, TimerEvent::None);
  // A null mode counts as no mode, so resume is not refused for carrying one. It also starts a
  // timer that is idle after stop.
  ASSERT_TRUE(parse_timer_request(timer, R"({"action":"resume","mode":null})", 4000, nullptr,
                                  nullptr));
  EXPECT_EQ(timer.state, TimerState::Running);
}

TEST(TimerStateDocument, IdleTenMinuteTimerDocument) {
  TimerService timer;
  // A plain timer has no "round" member, and its "rounds" appear only inside config.
  EXPECT_EQ(write_timer_state(timer, 0),
            R"({"state":"idle","mode":"timer","phase":"timer","duration_s":600,)"
            R"("remaining_s":600,"remaining_ms":600000,"completed":0,"focus":false,"alert":null,)"
            R"("config":{"timer_s":600,"work_s":1500,"break_s":300,"long_break_s":900,)"
            R"("rounds":4}})");
}

TEST(TimerStateDocument, PomodoroDocumentHasTheRound) {
  TimerService timer = pomodoro_timer();
  timer.resume(0);
  // The pushed event shows up as the alert only; the phase stays work and the timer keeps running.
  timer.push_event(TimerEvent::BreakDone);
  EXPECT_EQ(write_timer_state(timer, 1000),
            R"({"state":"running","mode":"pomodoro","phase":"work","duration_s":1500,)"
            R"("remaining_s":1499,"remaining_ms":1499000,"round":1,"rounds":4,"completed":0,)"
            R"("focus":true,"alert":"break_done",)"
            R"("config":{"timer_s":600,"work_s":1500,"break_s":300,"long_break_s":900,)"
            R"("rounds":4}})");
}

TEST(TimerStateDocument, RemainingSecondsRoundUp) {
  TimerService timer;
  timer.set_timer(3000, 0);
  timer.resume(0);
  // 1500 ms left are told as 2 seconds, so the display reaches 0 only when the time is really
  // over.
  EXPECT_NE(write_timer_state(timer, 1500).find(R"("remaining_s":2,"remaining_ms":1500)"),
            std::string::npos);
  EXPECT_NE(write_timer_state(timer, 3000).find(R"("remaining_s":0,"remaining_ms":0)"),
            std::string::npos);
}

TEST(TimerOptionsText, ReadsKnownMembersAndKeepsTheRest) {
  TimerOptions options;
  // The second preset also sets the timer length: 20 minutes are 1,200,000 ms. Nine rounds and a
  // quiet value that is text are skipped, so both keep their defaults while the call still
  // succeeds.
  ASSERT_TRUE(parse_timer_options(R"({"preset_2":20,"work_min":50,"rounds":9,"quiet":"no"})",
                                  options));
  EXPECT_EQ(options.timer_ms, 1200000u);
  EXPECT_EQ(options.work_ms, 3000000u);
  EXPECT_EQ(options.rounds, 4);
  EXPECT_TRUE(options.quiet);

  // The same options are read into again, so preset_2 keeps the 20 from the first text and the
  // presets end as 1, 20 and 99.
  ASSERT_TRUE(parse_timer_options(
      R"({"mode":"pomodoro","preset_1":1,"preset_3":99,"step":10,"break_min":30,)"
      R"("long_break_min":60,"rounds":2,"auto_break":false,"auto_work":true,"quiet":false})",
      options));
  EXPECT_EQ(options.mode, TimerMode::Pomodoro);
  EXPECT_EQ(options.presets, (std::array<uint8_t, 3>{1, 20, 99}));
  EXPECT_EQ(options.step, 10);
  EXPECT_EQ(options.short_break_ms, 1800000u);
  EXPECT_EQ(options.long_break_ms, 3600000u);
  EXPECT_EQ(options.rounds, 2);
  EXPECT_FALSE(options.auto_break);
  EXPECT_TRUE(options.auto_work);
  EXPECT_FALSE(options.quiet);
}

TEST(TimerOptionsText, IgnoredAndRefusedTexts) {
  TimerOptions options;
  // The text is valid JSON, so the call succeeds, but no member is taken: the minutes are a
  // string, the mode has a capital, and a step of 11 is above the accepted 10.
  ASSERT_TRUE(parse_timer_options(R"({"work_min":"25","mode":"Pomodoro","step":11})", options));
  EXPECT_EQ(options.work_ms, 1500000u);
  EXPECT_EQ(options.mode, TimerMode::Timer);
  EXPECT_EQ(options.step, 1);

  // An odd value no text here would set, so the last check can tell whether the options were
  // touched or put back to their defaults.
  options.work_ms = 123;
  // An empty text counts as no stored options and succeeds, while broken JSON or an array is
  // refused.
  EXPECT_TRUE(parse_timer_options("", options));
  EXPECT_FALSE(parse_timer_options("{", options));
  EXPECT_FALSE(parse_timer_options("[1]", options));
  EXPECT_EQ(options.work_ms, 123u) << "nothing changed";
}

}  // namespace
}  // namespace vormelind
