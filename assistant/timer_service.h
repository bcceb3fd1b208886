#pragma once

#include <array>
#include <cstdint>

#include "assistant/event_queue.h"
#include "core/data_source.h"
#include "core/timer_words.h"

// The countdown timer and the Pomodoro cycle. It reads no clock: every
// operation that depends on time takes the caller's millisecond count, and
// running times are unsigned differences, so the counter's wrap is harmless.
namespace vormelind {

inline constexpr uint32_t kMinPhaseMs = 1000;
inline constexpr uint32_t kMaxPhaseMs = 5999000;  // 99:59 on the display

struct TimerOptions {
  TimerMode mode = TimerMode::Timer;  // taken when applied while idle
  uint32_t timer_ms = 600000;
  uint32_t work_ms = 1500000;
  uint32_t short_break_ms = 300000;
  uint32_t long_break_ms = 900000;
  uint8_t rounds = 4;  // work phases per cycle; the last is followed by the long break
  bool auto_break = true;
  bool auto_work = false;
  bool quiet = true;  // the character keeps quiet while a work phase runs
  std::array<uint8_t, 3> presets = {5, 10, 25};  // minutes of the quick-start buttons
  uint8_t step = 1;                              // minutes of the plus and minus buttons
};

class TimerService final : public DataSource {
 public:
  static constexpr int kEventSlots = 4;

  const char* name() const override { return "timer"; }
  // Ends the phases whose time is up, at most eight per call.
  void update(uint32_t now_ms) override;

  // Events: a fifth drops the oldest; queuing sets the alert.
  void push_event(TimerEvent kind);
  TimerEvent pop_event();  // None when the queue is empty
  void acknowledge();

  // Control.
  void set_timer(uint32_t ms, uint32_t now_ms);  // plain timer, idle
  void resume(uint32_t now_ms);
  void pause(uint32_t now_ms);
  void toggle(uint32_t now_ms);
  void reset(uint32_t now_ms);
  void skip(uint32_t now_ms);
  // Lengthens or shortens the current phase; false when nothing changed.
  bool adjust(int32_t delta_ms, uint32_t now_ms);
  void set_mode(TimerMode new_mode, uint32_t now_ms);
  void apply_settings(const TimerOptions& options, uint32_t now_ms);
  // Puts back a phase saved elsewhere; the mode follows from the phase.
  void restore(TimerPhase new_phase, bool running, uint32_t carried_ms, uint32_t started_ms);

  // Reading.
  uint32_t elapsed_ms(uint32_t now_ms) const;
  uint32_t remaining_ms(uint32_t now_ms) const;
  uint32_t phase_duration(TimerPhase of_phase) const;
  uint8_t round() const;  // the round shown to the user; 0 in timer mode
  int event_count() const { return events_.size(); }

  uint32_t version = 0;  // raised on every change a reader can see
  TimerOptions config;
  TimerMode mode = TimerMode::Timer;
  TimerPhase phase = TimerPhase::Timer;
  TimerState state = TimerState::Idle;
  uint32_t duration = 600000;  // of the current phase
  uint32_t elapsed = 0;        // before the current run
  uint32_t started_at = 0;     // clock value at which the current run began
  uint8_t rounds_done = 0;     // since the last long break
  uint32_t completed = 0;      // work phases ever finished or skipped
  TimerEvent alert = TimerEvent::None;
  bool quit_pending = false;  // a focused work phase was abandoned; the App clears it

 private:
  void leave_cycle(uint32_t now_ms);
  void end_phase(uint32_t over_ms, uint32_t now_ms);
  void enter_phase(TimerPhase next, bool running, uint32_t carried_ms, uint32_t now_ms);
  TimerPhase phase_after_work() const;

  EventQueue<TimerEvent, kEventSlots, WhenFull::DropOldest> events_;
};

}  // namespace vormelind
