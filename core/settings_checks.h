#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/field_error.h"
#include "core/json_fwd.h"
#include "core/widget_size_words.h"

// The strict value checks of settings validation. A null value is an absent
// member, which every check takes for the wrong type. On failure the path
// and the reason word go into the error; nothing else is changed.
namespace vormelind {

bool require_bool(const Json* value, std::string_view field, FieldError& error);
// A string of min_len..max_len bytes without a byte 0x00..0x1F or 0x7F.
bool check_string(const Json* value, size_t min_len, size_t max_len, std::string_view field,
                  FieldError& error);
// An integer that fits signed 32 bits, within [min, max].
bool check_number_range(const Json* value, int32_t min, int32_t max, std::string_view field,
                        FieldError& error);
// One page slot object: "widget", "size" and "settings" against the widget
// type registry. `path` is the slot's own path ("home", "pages[3]").
bool validate_widget_layout(const Json* value, WidgetSize required_size, bool allow_empty_widget,
                            std::string_view path, FieldError& error);

// Fills the error and gives false, so a check can end with `return field_failure(...)`.
bool field_failure(FieldError& error, std::string_view field, std::string_view reason);

}  // namespace vormelind
