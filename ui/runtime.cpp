/*
 * Owns the displays, input devices, timers and animations, and drives time for them. The caller
 * runs timer_handler repeatedly; it runs the timers that are due and returns the milliseconds
 * until the next one. Animations advance through an ordinary timer that is paused when none are
 * left. Dying objects come back through forget_object, which removes them from animations, inputs
 * and running events.
 */
#include "ui/runtime.h"

#include <algorithm>

#include "ui/display.h"
#include "ui/input_device.h"
#include "ui/object.h"

namespace ui {

Runtime::Runtime(TickSource tick) : tick_(std::move(tick)) {
  // The timer holds this as its user data, so the Runtime must stay at one address.
  animation_timer_ = create_timer(&Runtime::run_animations, kDefaultAnimationPeriodMs, this);
  animation_timer_->pause();
}

Runtime::~Runtime() {
  // Objects tell the Runtime when they go, so the displays go first.
  displays_.clear();
  // Inputs outlast the displays because forget_object calls each input for every object that dies.
  inputs_.clear();
}

Display& Runtime::create_display(int32_t width, int32_t height) {
  displays_.push_back(std::make_unique<Display>(*this, width, height));
  return *displays_.back();
}

InputDevice& Runtime::create_input_device(Display& display) {
  inputs_.push_back(std::make_unique<InputDevice>(display));
  return *inputs_.back();
}

Timer* Runtime::create_timer(Timer::Callback callback, uint32_t period_ms, void* user_data) {
  timers_.push_back(std::make_unique<Timer>(*this, callback, period_ms, user_data));
  return timers_.back().get();
}

void Runtime::delete_timer(Timer* timer) {
  if (timer == nullptr) return;
  if (in_handler_) {
    // The handler is walking the list; it removes the timer afterwards.
    timer->deleted_ = true;
    // Until the sweep the Timer stays allocated, so a callback may delete its own timer and still
    // return to a live object.
    timers_deleted_ = true;
    return;
  }
  std::erase_if(timers_, [&](const std::unique_ptr<Timer>& t) { return t.get() == timer; });
}

uint32_t Runtime::timer_handler() {
  // A callback that calls timer_handler again gets only the waiting time; no timers run inside
  // another walk.
  if (in_handler_) return time_until_next();
  in_handler_ = true;
  run_due_timers();
  in_handler_ = false;
  if (timers_deleted_) {
    std::erase_if(timers_, [](const std::unique_ptr<Timer>& t) { return t->deleted_; });
    timers_deleted_ = false;
  }
  return time_until_next();
}

uint32_t Runtime::run_due_timers() {
  uint32_t ran = 0;
  // Timers created by a callback join the walk; the list only grows here.
  for (size_t i = 0; i < timers_.size(); ++i) {
    Timer& timer = *timers_[i];
    if (timer.deleted_ || timer.paused_) continue;
    const uint32_t now = tick_();
    // Unsigned subtraction stays right when the tick wraps: last run 0xFFFFFFF0 and now 0x10 give
    // 32.
    if (now - timer.last_run_ms_ < timer.period_ms_) continue;
    // Counted from the actual run, so missed periods are not made up: a 100 ms timer last run at 0
    // and run at 250 is next due at 350.
    timer.last_run_ms_ = now;
    ++ran;
    if (timer.callback_ != nullptr) timer.callback_(timer);
  }
  return ran;
}

uint32_t Runtime::time_until_next() const {
  uint32_t next = kNoTimerReady;
  const uint32_t now = tick_();
  for (const auto& timer : timers_) {
    if (timer->deleted_ || timer->paused_) continue;
    const uint32_t elapsed = now - timer->last_run_ms_;
    // The comparison keeps the subtraction from wrapping below zero for an overdue timer.
    const uint32_t wait = elapsed >= timer->period_ms_ ? 0 : timer->period_ms_ - elapsed;
    next = std::min(next, wait);
  }
  return next;
}

void Runtime::refresh_now() {
  for (auto& display : displays_) display->refresh_now();
}

void Runtime::start_animation(const Animation& animation) {
  animations_.start(animation, tick_());
  if (!animations_.empty() && animation_timer_->paused()) {
    animation_timer_->resume();
    animation_timer_->reset();
  }
}

bool Runtime::stop_animations(const Object* target) { return animations_.stop(target); }

void Runtime::run_animations(Timer& timer) {
  auto& self = *static_cast<Runtime*>(timer.user_data());
  self.animations_.step(self.tick_());
  // This also covers a list emptied by stop_animations, which leaves the timer running until its
  // next step.
  if (self.animations_.empty()) timer.pause();
}

void Runtime::forget_object(const Object* object) {
  animations_.stop(object);
  for (auto& input : inputs_) input->forget(object);
  // Every frame is checked, since nested events can have the same target more than once.
  for (EventFrame* f = event_frames_; f != nullptr; f = f->outer)
    if (f->target == object) f->deleted = true;
}

}  // namespace ui
