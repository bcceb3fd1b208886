/*
 * Turns one idle clock, last_activity_ms, into the asleep state. step lets the character fall
 * asleep when the limit is reached, while wake and on_event end the sleep. The events wait in
 * fell_asleep and end_reason until the take methods read and clear them, and waking discards an
 * untaken fell_asleep.
 */
#include "app/life/sleep_controller.h"

#include "core/deadline.h"

namespace vormelind {

namespace {


}  // namespace

bool SleepController::step(uint32_t now_ms, bool night) {
  if (busy != 0) {
    // Being busy holds the clock at now but does not wake a sleeper.
    last_activity_ms = now_ms;
    if (enabled) return asleep;
  }
  if (enabled) {
    if (asleep) return true;
    const uint32_t elapsed = elapsed_since(now_ms, last_activity_ms);
    const uint32_t limit_ms = uint32_t{night ? night_min : day_min} * kMinuteMs;
    if (elapsed >= limit_ms) {
      asleep = true;
      fell_asleep = true;
    }
    return asleep;
  }
  // Reached only when sleep is disabled: a sleeper is woken here.
  if (asleep) {
    last_activity_ms = now_ms;
    asleep = false;
    fell_asleep = false;
    end_reason = EventSource::Off;
  }
  return false;
}

bool SleepController::wake(uint32_t now_ms, EventSource reason) {
  last_activity_ms = now_ms;
  if (!asleep) return false;
  end_reason = reason;
  asleep = false;
  fell_asleep = false;
  return true;
}

uint8_t SleepController::on_event(SoundEvent event, uint32_t time_ms) {
  switch (event) {
    case SoundEvent::Startle:
      // A startle leaves the idle clock alone.
      return asleep ? 1 : 0;
    case SoundEvent::Knock:
    case SoundEvent::MusicStart:
    case SoundEvent::Heard:
      last_activity_ms = time_ms;
      if (!asleep) return 3;
      asleep = false;
      fell_asleep = false;
      end_reason = EventSource::Sound;
      return 2;
    default:
      return 0;
  }
}

bool SleepController::take_fell_asleep() {
  const bool event = fell_asleep;
  fell_asleep = false;
  return event;
}

EventSource SleepController::take_end_reason() {
  const EventSource reason = end_reason;
  end_reason = EventSource::None;
  return reason;
}

}  // namespace vormelind
