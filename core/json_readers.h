#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json_fwd.h"

// Readers that take one value out of a parsed document and treat a value of
// the wrong type or out of range as absent. A null pointer is an absent value.
namespace vormelind {

// A string cut to at most max_length bytes, bytes below 0x20 made spaces;
// the empty string for anything else.
std::string variant_to_string(const Json* value, size_t max_length);

// Like variant_to_string, but cut at a UTF-8 character boundary: for texts
// that are shown or spoken, which must never end in half a character.
std::string variant_to_text(const Json* value, size_t max_length);

// Stores an integer within [min, max]; leaves target alone otherwise.
void read_int_in_range(const Json* value, uint8_t& target, int32_t min, int32_t max);
void read_int_in_range(const Json* value, uint16_t& target, int32_t min, int32_t max);
void read_int_in_range(const Json* value, int8_t& target, int32_t min, int32_t max);

void read_bool_if_bool(const Json* value, bool& target);
void read_string_if_string(const Json* value, std::string& target);

// A flag object such as {"reading":true,"merged":false}: each boolean member
// named name(n), n < count, sets or clears bit n of `bits`; the rest of
// `bits` stays. Gives `bits` unchanged when the value is no object.
uint32_t read_flag_bits(const Json* object, uint32_t bits, uint32_t count,
                        const char* (*name)(uint32_t));

// The boolean member `key`; true when missing or not a boolean.
bool read_flag_default_on(const Json& object, std::string_view key);

}  // namespace vormelind
