#pragma once

#include <cstdint>

namespace vormelind {

// The App's memory of days. Settings validation reads only the unlocked
// accessories; the journal's owner adds the rest of its state here.
struct Journal {
  // Bit i: row i of the accessory table is unlocked. Stored as "unlocked".
  uint32_t unlocked = 0;
};

}  // namespace vormelind
