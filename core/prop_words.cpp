/*
 * Gives the word for a prop or accessory slot number from a table in the order of its enumeration:
 * prop 3 is "sunglasses" and slot 3 is "neck".
 */
#include "core/prop_words.h"

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kPropWords[] = {"umbrella", "warm", "snow", "sunglasses", "sweat", "windy",
                                      "thunder", "fog", "night", "focus", "listening", "music"};
constexpr const char* kAccessorySlotWords[] = {"head", "eyes", "ears", "neck", "hand", "above"};

}  // namespace

const char* prop_name(uint32_t index) { return word_at(kPropWords, index, ""); }
const char* accessory_slot_name(uint32_t index) { return word_at(kAccessorySlotWords, index, ""); }

}  // namespace vormelind
