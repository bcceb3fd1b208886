/*
 * Runs a countdown and the Pomodoro cycle as one state machine. Time used in a phase is elapsed
 * plus, while running, the clock's distance from started_at; pausing moves that distance into
 * elapsed. Phase changes go through enter_phase, whether update finds the time used up or a
 * control call asks for them. Finished phases queue an event and set the alert, which are cleared
 * separately. The control calls that drop the current cycle run leave_cycle first, while the old
 * mode and phase can still be read.
 */
#include "assistant/timer_service.h"

#include <algorithm>

namespace vormelind {
namespace {

// Bounds the work of one very late tick. If phases are still due after eight, the excess stays in
// elapsed and the next call goes on from there.
constexpr int kMaxPhasesPerUpdate = 8;
// A work phase abandoned after more than this counts as a quit Pomodoro.
constexpr uint32_t kAbandonAfterMs = 59999;
// Shortening keeps a phase at one minute at least, unless it already was shorter.
constexpr uint32_t kShortenFloorMs = 60000;
// Shortening always leaves this much of the phase to run.
constexpr uint32_t kMinRemainingMs = 1000;

uint32_t clamp_length(uint32_t ms) { return std::clamp(ms, kMinPhaseMs, kMaxPhaseMs); }

}  // namespace

void TimerService::update(uint32_t now_ms) {
  // Counting the steps, not comparing version numbers, keeps the limit right
  // when the version wraps.
  for (int step = 0; step < kMaxPhasesPerUpdate && state == TimerState::Running; ++step) {
    // After a phase change started_at is now_ms, so the next pass sees just the carried excess:
    // 1600000 ms in a 1500000 ms work phase puts the following break at 100000.
    const uint32_t t = elapsed + (now_ms - started_at);
    if (t < duration) return;
    ++version;
    end_phase(t - duration, now_ms);
  }
}

// The excess of a late tick is carried into the next phase, so no time is lost.
void TimerService::end_phase(uint32_t over_ms, uint32_t now_ms) {
  switch (phase) {
    case TimerPhase::Work:
      ++completed;
      // Must be raised before phase_after_work reads it: with four rounds, the fourth work phase
      // makes it 4 and so picks the long break.
      ++rounds_done;
      push_event(TimerEvent::WorkDone);
      enter_phase(phase_after_work(), config.auto_break, over_ms, now_ms);
      return;
    case TimerPhase::ShortBreak:
    case TimerPhase::LongBreak:
      // Only the long break closes the cycle; after a short one the count goes on.
      if (phase == TimerPhase::LongBreak) rounds_done = 0;
      push_event(TimerEvent::BreakDone);
      enter_phase(TimerPhase::Work, config.auto_work, over_ms, now_ms);
      return;
    case TimerPhase::Timer:
    default:
      push_event(TimerEvent::TimerDone);
      // The plain timer does not repeat: it goes idle at full length and its excess is dropped.
      enter_phase(TimerPhase::Timer, false, 0, now_ms);
      return;
  }
}

// Leaves version, alert and the round count to the callers. A phase that is not entered running
// starts idle from zero, whatever was carried.
void TimerService::enter_phase(TimerPhase next, bool running, uint32_t carried_ms,
                               uint32_t now_ms) {
  phase = next;
  duration = phase_duration(next);
  state = running ? TimerState::Running : TimerState::Idle;
  elapsed = running ? carried_ms : 0;
  started_at = now_ms;
}

TimerPhase TimerService::phase_after_work() const {
  return rounds_done < config.rounds ? TimerPhase::ShortBreak : TimerPhase::LongBreak;
}

void TimerService::push_event(TimerEvent kind) {
  events_.push(kind);
  alert = kind;
}

TimerEvent TimerService::pop_event() { return events_.pop(); }

// Events still queued stay there, and without an alert the version does not move.
void TimerService::acknowledge() {
  if (alert == TimerEvent::None) return;
  alert = TimerEvent::None;
  ++version;
}

// The abandon rule and the clearing that set_timer, reset and set_mode share.
void TimerService::leave_cycle(uint32_t now_ms) {
  // Reads the mode, phase and state being left, so callers must run this before changing them. A
  // paused work phase counts too; 59999 ms is not yet a quit, 60000 is.
  if (mode == TimerMode::Pomodoro && phase == TimerPhase::Work && state != TimerState::Idle &&
      elapsed_ms(now_ms) > kAbandonAfterMs) {
    quit_pending = true;
  }
  alert = TimerEvent::None;
  events_.clear();
  if (mode == TimerMode::Pomodoro) rounds_done = 0;
}

void TimerService::set_timer(uint32_t ms, uint32_t now_ms) {
  leave_cycle(now_ms);
  mode = TimerMode::Timer;
  config.timer_ms = clamp_length(ms);
  enter_phase(TimerPhase::Timer, false, 0, now_ms);
  version += 2;
}

void TimerService::resume(uint32_t now_ms) {
  if (state == TimerState::Running) return;
  alert = TimerEvent::None;
  // From a pause, elapsed keeps the time already used; the fresh started_at leaves the pause
  // itself uncounted.
  if (state == TimerState::Idle) elapsed = 0;
  started_at = now_ms;
  state = TimerState::Running;
  ++version;
}

void TimerService::pause(uint32_t now_ms) {
  if (state != TimerState::Running) return;
  elapsed += now_ms - started_at;
  state = TimerState::Paused;
  ++version;
}

void TimerService::toggle(uint32_t now_ms) {
  if (state == TimerState::Running) {
    pause(now_ms);
  } else {
    resume(now_ms);
  }
}

void TimerService::reset(uint32_t now_ms) {
  leave_cycle(now_ms);
  // A Pomodoro goes back to work even when reset during a break.
  enter_phase(mode == TimerMode::Pomodoro ? TimerPhase::Work : TimerPhase::Timer, false, 0,
              now_ms);
  ++version;
}

// A skipped work phase counts as completed but queues no event. A running cycle keeps running,
// while a paused one becomes idle in the next phase.
void TimerService::skip(uint32_t now_ms) {
  alert = TimerEvent::None;
  if (mode != TimerMode::Pomodoro) {
    reset(now_ms);
    return;
  }
  TimerPhase next = TimerPhase::Work;
  if (phase == TimerPhase::Work) {
    ++completed;
    ++rounds_done;
    next = phase_after_work();
  } else if (phase == TimerPhase::LongBreak) {
    rounds_done = 0;
  }
  enter_phase(next, state == TimerState::Running, 0, now_ms);
  ++version;
}

bool TimerService::adjust(int32_t delta_ms, uint32_t now_ms) {
  if (delta_ms == 0) return false;
  // Signed 64-bit values let a large cut go below zero without wrapping: 300000 less 600000 is
  // -300000.
  const int64_t d = duration;
  const int64_t wanted = d + delta_ms;
  int64_t length = 0;
  if (delta_ms > 0) {
    length = std::min<int64_t>(wanted, kMaxPhaseMs);
    if (length <= d) return false;
  } else {
    // With 300000 ms long, 100000 used and a cut of 240000, the wish is 60000 but the floor is
    // 101000, so one second remains. A floor at or above the present length means nothing changes.
    const int64_t floor = std::max<int64_t>(std::min<int64_t>(d, kShortenFloorMs),
                                            int64_t{elapsed_ms(now_ms)} + kMinRemainingMs);
    length = std::max(wanted, floor);
    if (length >= d) return false;
  }
  duration = static_cast<uint32_t>(length);
  // An idle plain timer keeps its new length across a reset.
  if (state == TimerState::Idle && phase == TimerPhase::Timer) config.timer_ms = duration;
  ++version;
  return true;
}

void TimerService::set_mode(TimerMode new_mode, uint32_t now_ms) {
  leave_cycle(now_ms);
  mode = new_mode;
  // leave_cycle clears the count only when the mode being left is Pomodoro.
  if (new_mode == TimerMode::Pomodoro) rounds_done = 0;
  enter_phase(new_mode == TimerMode::Pomodoro ? TimerPhase::Work : TimerPhase::Timer, false, 0,
              now_ms);
  version += 2;
}

void TimerService::apply_settings(const TimerOptions& options, uint32_t now_ms) {
  config = options;
  config.timer_ms = clamp_length(config.timer_ms);
  config.work_ms = clamp_length(config.work_ms);
  config.short_break_ms = clamp_length(config.short_break_ms);
  config.long_break_ms = clamp_length(config.long_break_ms);
  // With zero rounds, round() would show 0 during a work phase.
  config.rounds = std::max<uint8_t>(config.rounds, 1);
  config.step = std::max<uint8_t>(config.step, 1);
  // A running or paused phase keeps its length; the new ones apply from the next phase.
  if (state == TimerState::Idle) {
    if (options.mode != mode) {
      mode = options.mode;
      rounds_done = 0;
      phase = mode == TimerMode::Pomodoro ? TimerPhase::Work : TimerPhase::Timer;
    }
    // Entered again even in the same mode, so that an idle phase takes its new length; a waiting
    // break remains a break.
    enter_phase(phase, false, 0, now_ms);
  }
  ++version;
}

void TimerService::restore(TimerPhase new_phase, bool running, uint32_t carried_ms,
                           uint32_t started_ms) {
  mode = new_phase == TimerPhase::Timer ? TimerMode::Timer : TimerMode::Pomodoro;
  // started_ms may lie in the past: the time since then counts as used, and the next update ends
  // the phase if it is over.
  enter_phase(new_phase, running, carried_ms, started_ms);
}

uint32_t TimerService::elapsed_ms(uint32_t now_ms) const {
  if (state != TimerState::Running) return elapsed;
  return elapsed + (now_ms - started_at);
}

uint32_t TimerService::remaining_ms(uint32_t now_ms) const {
  const uint32_t e = elapsed_ms(now_ms);
  // Between updates a phase can be past its end, where the plain subtraction would wrap.
  return e >= duration ? 0 : duration - e;
}

uint32_t TimerService::phase_duration(TimerPhase of_phase) const {
  switch (of_phase) {
    case TimerPhase::Work: return config.work_ms;
    case TimerPhase::ShortBreak: return config.short_break_ms;
    case TimerPhase::LongBreak: return config.long_break_ms;
    default: return config.timer_ms;
  }
}

uint8_t TimerService::round() const {
  if (mode != TimerMode::Pomodoro) return 0;
  if (phase == TimerPhase::Work) {
    // Work shows the round in progress, a break the one just finished: with one done, work shows
    // 2. The cap matters when the settings lower the number of rounds in mid-cycle.
    return static_cast<uint8_t>(std::min<int>(rounds_done + 1, config.rounds));
  }
  // A break restored with no rounds counted still shows 1.
  return std::max<uint8_t>(rounds_done, 1);
}

}  // namespace vormelind
