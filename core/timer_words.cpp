/*
 * Turns the timer enumerations into fixed words: the enumerator's number is the index into its
 * word array, and word_at also gets a fallback word. Reordering an enumeration or its array alone
 * would pair values with the wrong words.
 */
#include "core/timer_words.h"

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kTimerModeWords[] = {"timer", "pomodoro"};
constexpr const char* kTimerPhaseWords[] = {"timer", "work", "short_break", "long_break"};
constexpr const char* kTimerStateWords[] = {"idle", "running", "paused"};
constexpr const char* kTimerEventWords[] = {"", "timer_done", "work_done", "break_done"};

}  // namespace

const char* timer_mode_name(TimerMode v) { return word_at(kTimerModeWords, idx(v), "timer"); }
const char* timer_phase_name(TimerPhase v) { return word_at(kTimerPhaseWords, idx(v), "timer"); }
const char* timer_state_name(TimerState v) { return word_at(kTimerStateWords, idx(v), "idle"); }
const char* timer_event_name(TimerEvent v) { return word_at(kTimerEventWords, idx(v), ""); }

}  // namespace vormelind
