/*
 * Finds accessories by id and folds a set's bits into slot masks, walking the fixed table row by
 * row.
 */
#include "core/accessory.h"

#include <cstring>

namespace vormelind {

int32_t accessory_index(const char* id) {
  if (id == nullptr) return -1;
  for (int32_t i = 0; i < kAccessoryCount; ++i) {
    if (std::strcmp(accessory_table[i].id, id) == 0) return i;
  }
  return -1;
}

uint8_t accessory_slots(uint32_t set) {
  uint8_t slots = 0;
  for (int i = 0; i < kAccessoryCount; ++i) {
    if (set & (1u << i)) slots |= accessory_table[i].slots;
  }
  return slots;
}

bool accessories_compatible(uint32_t set) {
  uint8_t taken = 0;
  for (int i = 0; i < kAccessoryCount; ++i) {
    if ((set & (1u << i)) == 0) continue;
    // Tested before the row's own slots are added. Bow (bit 0) and headphones (bit 4) both hold
    // 0x04, so the pair fails at bit 4.
    if (accessory_table[i].slots & taken) return false;
    taken |= accessory_table[i].slots;
  }
  return true;
}

}  // namespace vormelind
