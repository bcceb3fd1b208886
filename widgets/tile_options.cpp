/*
 * Parses a tile's options text and reads single members from it, checking a value's kind before
 * taking the value.
 */
#include "widgets/tile_options.h"

#include "core/json.h"

namespace vormelind {

bool read_tile_options(const char* text, Json& out) {
  if (text == nullptr || text[0] == '\0') return false;
  // Parsing into a local keeps a failed parse or an array root from reaching the caller's object.
  Json parsed;
  if (json_parse(text, parsed) != JsonError::None || !parsed.is_object()) return false;
  out = std::move(parsed);
  return true;
}

bool option_flag(const Json& options, std::string_view key, bool fallback) {
  const Json* value = json_member(options, key);
  return json_is_bool(value) ? value->get<bool>() : fallback;
}

bool option_is(const Json& options, std::string_view key, std::string_view word) {
  const Json* value = json_member(options, key);
  return json_is_string(value) && value->get_ref<const std::string&>() == word;
}

}  // namespace vormelind
