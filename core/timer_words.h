#pragma once

#include <cstdint>

// The timer and pomodoro: mode, phase, state and the events they end with.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class TimerMode : uint8_t { Timer, Pomodoro };
enum class TimerPhase : uint8_t { Timer, Work, ShortBreak, LongBreak };
enum class TimerState : uint8_t { Idle, Running, Paused };
enum class TimerEvent : uint8_t { None, TimerDone, WorkDone, BreakDone };

// Never null; a value outside the enumeration gives its fallback word.
const char* timer_mode_name(TimerMode v);
const char* timer_phase_name(TimerPhase v);
const char* timer_state_name(TimerState v);
const char* timer_event_name(TimerEvent v);

}  // namespace vormelind
