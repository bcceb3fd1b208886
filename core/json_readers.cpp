/*
 * Reads single values out of parsed JSON, testing the type before each access, so a bad value
 * yields an empty string, a default or an untouched target. The integer overloads share one
 * template, and both string readers cut first and blank control bytes after.
 */
#include "core/json_readers.h"

#include "core/json.h"
#include "core/text_helpers.h"

namespace vormelind {

namespace {

std::string blank_control_bytes(std::string text) {
  for (char& c : text) {
    // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative and blank them
    // too.
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

template <typename Int>
void store_int_in_range(const Json* value, Int& target, int32_t min, int32_t max) {
  int32_t v = 0;
  if (!json_get_integer(value, v) || v < min || v > max) return;
  // Nothing checks the range against Int, so min and max must fit the target: 300 let through to a
  // uint8_t would become 44.
  target = static_cast<Int>(v);
}

}  // namespace

std::string variant_to_string(const Json* value, size_t max_length) {
  if (!json_is_string(value)) return {};
  return blank_control_bytes(value->get_ref<const std::string&>().substr(0, max_length));
}

std::string variant_to_text(const Json* value, size_t max_length) {
  if (!json_is_string(value)) return {};
  return blank_control_bytes(cut_utf8(value->get_ref<const std::string&>(), max_length));
}

void read_int_in_range(const Json* value, uint8_t& target, int32_t min, int32_t max) {
  store_int_in_range(value, target, min, max);
}

void read_int_in_range(const Json* value, uint16_t& target, int32_t min, int32_t max) {
  store_int_in_range(value, target, min, max);
}

void read_int_in_range(const Json* value, int8_t& target, int32_t min, int32_t max) {
  store_int_in_range(value, target, min, max);
}

void read_bool_if_bool(const Json* value, bool& target) {
  if (json_is_bool(value)) target = value->get<bool>();
}

void read_string_if_string(const Json* value, std::string& target) {
  if (json_is_string(value)) target = value->get<std::string>();
}

// The shift needs count to be at most 32.
uint32_t read_flag_bits(const Json* object, uint32_t bits, uint32_t count,
                        const char* (*name)(uint32_t)) {
  if (!json_is_object(object)) return bits;
  for (uint32_t n = 0; n < count; ++n) {
    const Json* flag = json_member(*object, name(n));
    if (!json_is_bool(flag)) continue;
    // With bits 5, true for n = 1 gives 7; false for n = 0 then gives 6.
    bits = flag->get<bool>() ? bits | (1u << n) : bits & ~(1u << n);
  }
  return bits;
}

bool read_flag_default_on(const Json& object, std::string_view key) {
  const Json* member = json_member(object, key);
  return json_is_bool(member) ? member->get<bool>() : true;
}

}  // namespace vormelind
