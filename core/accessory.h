#pragma once

#include <cstdint>

#include "core/journal_words.h"

// The compiled-in accessory catalogue. A row's index is the accessory's
// number everywhere: bit i of a worn or unlocked set stands for row i, so the
// row order is part of the journal's stored format.
namespace vormelind {

struct Accessory {
  const char* id;
  const char* name_de;
  const char* name_en;
  const char* hint_de;
  const char* hint_en;
  const char* unlock_line_de;
  const char* unlock_line_en;
  JournalMetric metric;
  uint32_t goal;
  uint8_t slots;  // bit set of AccessorySlot values
};

inline constexpr int kAccessoryCount = 8;

extern const Accessory accessory_table[kAccessoryCount];

// Row index whose id equals the text exactly, -1 for none or a null text.
int32_t accessory_index(const char* id);
// Union of the slots of the accessories in the set; bits 8 and up ignored.
uint8_t accessory_slots(uint32_t set);
// True when no two accessories of the set share a slot.
bool accessories_compatible(uint32_t set);

}  // namespace vormelind
