#pragma once

#include <cstdint>

#include "core/mood_words.h"
#include "core/sound_words.h"

namespace vormelind {

// When the character falls asleep: after day_min idle minutes, night_min
// within the quiet hours, unless something keeps it busy. Wakes and the
// falling asleep are left as events for the App's sleep step to log.
struct SleepController {
  bool enabled = true;
  uint16_t day_min = 30;    // idle minutes before sleep by day
  uint16_t night_min = 5;   // and within the quiet hours
  uint32_t last_activity_ms = 0;
  uint8_t busy = 0;         // non-zero: something keeps the character awake
  bool asleep = false;
  bool fell_asleep = false;           // taken by the sleep step
  EventSource end_reason = EventSource::None;  // taken by the sleep step

  // Asleep after the step.
  bool step(uint32_t now_ms, bool night);
  // Whether the character was asleep.
  bool wake(uint32_t now_ms, EventSource reason);
  // A sound the ears heard: 0 not a waking sound, 1 a startle while asleep
  // (it does not wake), 2 woke the character, 3 kept it awake.
  uint8_t on_event(SoundEvent event, uint32_t time_ms);
  bool take_fell_asleep();
  EventSource take_end_reason();
};

}  // namespace vormelind
