#include "core/json_readers.h"

#include "core/text_helpers.h"

namespace vormelind {

namespace {

std::string blank_control_bytes(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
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
  int32_t v = 0;
  if (!json_get_integer(value, v) || v < min || v > max) return;
  target = static_cast<uint8_t>(v);
}

void read_bool_if_bool(const Json* value, bool& target) {
  if (json_is_bool(value)) target = value->get<bool>();
}

bool read_flag_default_on(const Json& object, std::string_view key) {
  const Json* member = json_member(object, key);
  return json_is_bool(member) ? member->get<bool>() : true;
}

}  // namespace vormelind
