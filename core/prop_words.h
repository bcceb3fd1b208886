#pragma once

#include <cstdint>

// What the ghost carries and wears: props drawn over it and the accessory slots.
// The numbers bind as much as the words: they index tables elsewhere.
namespace vormelind {

enum class Prop : uint8_t {
  Umbrella, Warm, Snow, Sunglasses, Sweat, Windy, Thunder, Fog, Night, Focus,
  Listening, Music
};
enum class AccessorySlot : uint8_t { Head, Eyes, Ears, Neck, Hand, Above };

// Never null; a value outside the enumeration gives its fallback word.
const char* prop_name(uint32_t index);
const char* accessory_slot_name(uint32_t index);

}  // namespace vormelind
