#pragma once

#include <cstdint>

namespace vormelind {

// Bits of situation set B that the character engine relies on.
inline constexpr uint16_t kSetBDancing = 0x01;
inline constexpr uint16_t kSetBLongMusic = 0x02;  // music for 180000 ms or more
inline constexpr uint16_t kSetBGenre1 = 0x04;
inline constexpr uint16_t kSetBGenre2 = 0x08;
inline constexpr uint16_t kSetBBored = 0x10;     // added by the animator
inline constexpr uint16_t kSetBLongStay = 0x20;  // added by the animator
inline constexpr uint16_t kSetBAssistant = 0x40;  // added by the animator
inline constexpr uint16_t kSetBGenre3 = 0x80;
inline constexpr uint16_t kSetBAnyGenre = kSetBGenre1 | kSetBGenre2 | kSetBGenre3;

// What the animator knows of the character's situation. The App writes the
// first group before each view tick, the character view the last three.
struct SituationInputs {
  int hour = 0;              // local hour, -1 unknown
  int month = 0;             // 1..12, 0 unknown
  bool busy = false;         // the App holds the character for something of its own
  uint16_t set_b = 0;        // music bits, 0 after 45000 ms without music
  uint16_t set_c = 0;        // the App's own bits
  int bond_level = 0;        // 0..3
  int idle_minutes = 0;      // since the last interaction, never negative
  bool assistant_active = false;  // an assistant event within the last 1800000 ms
  int32_t day_number = 0;    // -1 while the journal has none
  uint16_t adult_mask = 0;   // bit n - 1 allows adult scene n
  uint16_t set_a = 0;        // Prop mask drawn on the character
  bool dressed = false;      // a part placement was drawn in the last render
  bool beat = false;         // the beat sway runs
};

}  // namespace vormelind
