#pragma once

#include <cstdint>

#include "core/sound_words.h"

namespace vormelind {

// One tone, noise burst or rest of a sound.
struct Note {
  Waveform waveform = Waveform::Square;  // values above noise play as noise
  uint8_t duty = 50;                      // percent high; 0 means 50 (square) or 25 (pulse)
  uint16_t duration_ms = 100;
  uint16_t start_hz = 440;                // 0 makes a rest
  uint16_t end_hz = 440;                  // 0 or start_hz: no glide
  uint8_t attack_ms = 5;
  uint8_t decay_ms = 0;
  uint8_t release_ms = 20;
  uint8_t sustain = 255;                  // 0..255 = 0..1
  uint8_t volume = 160;                   // 0..255 = 0..1; 0 makes a rest
  uint8_t vibrato_rate = 0;               // tenths of a Hz
  uint8_t vibrato_depth = 0;              // percent of the frequency
  uint8_t crush = 0;
  uint8_t exp_glide = 1;                  // 1: constant ratio per sample; 0: linear in Hz

  // The silence between syllables and tones.
  static constexpr Note rest(uint16_t duration_ms) {
    Note note;
    note.duration_ms = duration_ms;
    note.start_hz = 0;
    note.end_hz = 0;
    note.volume = 0;
    return note;
  }

  bool operator==(const Note&) const = default;
};

inline constexpr uint8_t kClipMaxNotes = 56;

struct SoundClip {
  Note notes[kClipMaxNotes];
  uint8_t count = 0;

  // False, leaving the clip unchanged, when it is full.
  bool push(const Note& note);
};

}  // namespace vormelind
