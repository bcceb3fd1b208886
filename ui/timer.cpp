/*
 * Moves a timer's due time by rewriting the tick its period counts from.
 */
#include "ui/timer.h"

#include "ui/runtime.h"

namespace ui {

Timer::Timer(Runtime& runtime, Callback callback, uint32_t period_ms, void* user_data)
    : runtime_(runtime),
      callback_(callback),
      user_data_(user_data),
      period_ms_(period_ms),
      last_run_ms_(runtime.now()) {}

// Unsigned arithmetic: the subtraction may wrap.
void Timer::make_ready() { last_run_ms_ = runtime_.now() - period_ms_ - 1; }

void Timer::reset() { last_run_ms_ = runtime_.now(); }

}  // namespace ui
