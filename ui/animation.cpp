/*
 * Moves integer values over time by calling a setter on a target object. start stores a copy of
 * the animation with its start time, and step later turns the time passed into a value and hands
 * it to the setter. Callers supply the time, so start and step must use the same millisecond
 * clock.
 */
#include "ui/animation.h"

#include <algorithm>

#include "ui/object.h"

namespace ui {
namespace {

constexpr size_t kExpectedAnimations = 16;
constexpr int64_t kOne = 1024;  // fixed-point 1.0 of the path functions

int64_t ease_out(int64_t t) {
  // 1 - (1 - t)^3, the motion slows down towards its end.
  const int64_t u = kOne - t;
  return kOne - u * u * u / (kOne * kOne);
}

}  // namespace

int32_t Animation::value_at(uint32_t elapsed_ms) const {
  if (elapsed_ms <= delay_ms) return from;
  const uint32_t active = elapsed_ms - delay_ms;
  if (duration_ms == 0 || active >= duration_ms) return to;
  // Progress runs from 0 to 1024. From 0 to 100 over 200 ms, 50 active ms give t = 256 and the
  // value 25; EaseOut turns t into 592 and the value into 57.
  int64_t t = int64_t{active} * kOne / duration_ms;
  if (path == AnimationPath::EaseOut) t = ease_out(t);
  return static_cast<int32_t>(from + (int64_t{to} - from) * t / kOne);
}

void animate_translate_y(Object& target, int32_t value) { target.set_translate_y(value); }

void animate_opa(Object& target, int32_t value) {
  target.set_opa(static_cast<Opa>(std::clamp(value, 0, 255)));
}

Animations::Animations() { running_.reserve(kExpectedAnimations); }

void Animations::start(const Animation& animation, uint32_t now_ms) {
  if (animation.target == nullptr || animation.setter == nullptr) return;
  auto same = [&](const Running& r) {
    return r.animation.target == animation.target && r.animation.setter == animation.setter;
  };
  std::erase_if(running_, same);
  running_.push_back({animation, now_ms});
  animation.setter(*animation.target, animation.from);
}

bool Animations::stop(const Object* target) {
  return std::erase_if(running_, [&](const Running& r) { return r.animation.target == target; }) >
         0;
}

void Animations::step(uint32_t now_ms) {
  // A setter may start or stop animations, so walk by index over a moving list.
  for (size_t i = 0; i < running_.size();) {
    // A copy, since the erase below or a setter that starts an animation can move the list's
    // elements.
    const Running r = running_[i];
    // Unsigned subtraction stays right when the millisecond counter wraps past zero.
    const uint32_t elapsed = now_ms - r.start_ms;
    const bool done = elapsed >= r.animation.delay_ms + r.animation.duration_ms;
    if (done) running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
    r.animation.setter(*r.animation.target, r.animation.value_at(elapsed));
  }
}

}  // namespace ui
