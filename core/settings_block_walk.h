#pragma once

#include <string>
#include <string_view>

#include "core/settings_checks.h"

// Shared by the block validators: the block must be an object, and its
// members are handed to `check` in document order with their paths; the
// first member `check` refuses (having filled the error) ends the walk.
namespace vormelind {

template <typename Check>
bool walk_block(const Json* value, std::string_view block, FieldError& error, Check check) {
  if (!json_is_object(value)) return field_failure(error, block, "type");
  for (auto it = value->begin(); it != value->end(); ++it) {
    const std::string path = std::string(block) + "." + it.key();
    if (!check(it.key(), it.value(), path)) return false;
  }
  return true;
}

// A string of at most max_len bytes, with no further test of its bytes.
inline bool check_max_length(const Json& value, size_t max_len, const std::string& field,
                             FieldError& error) {
  if (!value.is_string()) return field_failure(error, field, "type");
  if (value.get_ref<const std::string&>().size() > max_len) {
    return field_failure(error, field, "too_long");
  }
  return true;
}

// An array of at most max elements, each passing `element` (which reports
// under `field` itself).
template <typename Element>
bool check_list(const Json& value, size_t max, const std::string& field, FieldError& error,
                Element element) {
  if (!value.is_array()) return field_failure(error, field, "type");
  if (value.size() > max) return field_failure(error, field, "too_many");
  for (const Json& item : value) {
    if (!element(item)) return false;
  }
  return true;
}

}  // namespace vormelind
