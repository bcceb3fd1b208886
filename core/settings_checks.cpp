/*
 * Validates parsed JSON for the settings, from single booleans, strings and numbers up to a whole
 * widget slot. validate_widget_layout checks the slot's own members, looks the widget up in the
 * registry and then holds each option against that type's spec. Refusals go through field_failure,
 * and callers return at once, so the error names the first problem met. The path grows on the way
 * down, from "pages[3]" to "pages[3].settings" and then the option's key.
 */
#include "core/settings_checks.h"

#include <string>

#include "core/entity_ids.h"
#include "core/json.h"
#include "core/text_helpers.h"
#include "core/widget_types.h"

namespace vormelind {
namespace {

constexpr size_t kMaxOptionTextLength = 64;
constexpr size_t kColorLength = 7;

// Copies the path into a string first, because a string_view has no room of its own to append to.
std::string join(std::string_view path, std::string_view suffix) {
  std::string out(path);
  out += suffix;
  return out;
}

// The result points into the type's own option table and is not the caller's to free; null means
// the type has no option with this key.
const WidgetOptionSpec* find_option(const WidgetTypeDescriptor& type, const std::string& key) {
  for (uint8_t i = 0; i < type.option_count; ++i) {
    if (key == type.options[i].key) return &type.options[i];
  }
  return nullptr;
}

// Exact comparison. With a choice_count of 0 nothing matches, which is why check_entity tests the
// count before it asks.
bool matches_choice(const WidgetOptionSpec& option, const std::string& text) {
  for (uint8_t i = 0; i < option.choice_count; ++i) {
    if (text == option.choices[i].value) return true;
  }
  return false;
}

bool check_choice(const Json& value, const WidgetOptionSpec& option, const std::string& field,
                  FieldError& error) {
  if (!value.is_string()) return field_failure(error, field, "type");
  if (!matches_choice(option, value.get_ref<const std::string&>())) {
    return field_failure(error, field, "range");
  }
  return true;
}

bool check_color(const Json& value, const std::string& field, FieldError& error) {
  if (!value.is_string()) return field_failure(error, field, "type");
  const std::string& text = value.get_ref<const std::string&>();
  // The length test comes first, so text[0] is read only from a string of seven bytes. "#102030"
  // passes, "#12345" fails on length, and "#12345g" fails at its last digit.
  bool ok = text.size() == kColorLength && text[0] == '#';
  for (size_t i = 1; ok && i < text.size(); ++i) ok = hex_digit(text[i]) >= 0;
  return ok || field_failure(error, field, "invalid");
}

bool check_entity(const Json& value, const WidgetOptionSpec& option, const std::string& field,
                  FieldError& error) {
  if (!value.is_string()) return field_failure(error, field, "type");
  const std::string& id = value.get_ref<const std::string&>();
  // An empty id passes as "no entity chosen" and skips the format and domain tests.
  if (id.empty()) return true;
  if (!is_valid_entity_id(id)) return field_failure(error, field, "invalid");
  // For an entity option the choices list the domains it accepts; an option without choices takes
  // an entity of any domain.
  if (option.choice_count > 0 && !matches_choice(option, entity_domain(id))) {
    return field_failure(error, field, "domain");
  }
  return true;
}

bool check_option(const Json& value, const WidgetOptionSpec& option, const std::string& field,
                  FieldError& error) {
  // Only Int reads min and max from the spec, and only Choice and Entity read its choices; Text
  // has one length limit for every widget type.
  switch (option.type) {
    case WidgetOptionType::Bool: return require_bool(&value, field, error);
    case WidgetOptionType::Int:
      return check_number_range(&value, option.min, option.max, field, error);
    case WidgetOptionType::Text:
      return check_string(&value, 0, kMaxOptionTextLength, field, error);
    case WidgetOptionType::Choice: return check_choice(value, option, field, error);
    case WidgetOptionType::Color: return check_color(value, field, error);
    case WidgetOptionType::Entity: return check_entity(value, option, field, error);
  }
  return true;  // a kind this build does not know is taken as it is
}

bool check_widget_options(const Json* settings, const WidgetTypeDescriptor& type,
                          std::string_view path, FieldError& error) {
  // Settings may be left out or null; any other value that is not an object is a type error.
  if (settings == nullptr || settings->is_null()) return true;
  const std::string base = join(path, ".settings");
  if (!settings->is_object()) return field_failure(error, base, "type");
  for (auto it = settings->begin(); it != settings->end(); ++it) {
    const std::string field = base + "." + it.key();
    const WidgetOptionSpec* option = find_option(type, it.key());
    // A key the type does not declare is refused whatever its value, so a misspelt option is
    // reported rather than dropped.
    if (option == nullptr) return field_failure(error, field, "unknown");
    if (!check_option(it.value(), *option, field, error)) return false;
  }
  return true;
}

bool check_slot_keys(const Json& slot, std::string_view path, FieldError& error) {
  for (auto it = slot.begin(); it != slot.end(); ++it) {
    const std::string& key = it.key();
    if (key != "widget" && key != "size" && key != "settings") {
      return field_failure(error, join(path, "." + key), "unknown");
    }
  }
  return true;
}

// The size may be left out, but when given it must be the one size the caller requires; it cannot
// select another.
bool check_slot_size(const Json* size, WidgetSize required_size, std::string_view path,
                     FieldError& error) {
  if (size == nullptr || size->is_null()) return true;
  WidgetSize parsed{};
  // The order matters: the string is fetched only once the type is known, and parsed is compared
  // only after parsing succeeded. All three failures report "invalid".
  const bool ok = size->is_string() &&
                  parse_widget_size(whole_c_str(size->get_ref<const std::string&>()), &parsed) &&
                  parsed == required_size;
  return ok || field_failure(error, join(path, ".size"), "invalid");
}

}  // namespace

// Returning false lets a condition end in `ok || field_failure(...)`, which fills the error only
// when ok is false.
bool field_failure(FieldError& error, std::string_view field, std::string_view reason) {
  store_field_error(&error.field, &error.reason, field, reason);
  return false;
}

bool require_bool(const Json* value, std::string_view field, FieldError& error) {
  return json_is_bool(value) || field_failure(error, field, "type");
}

// Lengths count bytes, so a UTF-8 "é" uses two. Any text shorter than min_len is reported as
// "empty", even if min_len is above 1.
bool check_string(const Json* value, size_t min_len, size_t max_len, std::string_view field,
                  FieldError& error) {
  if (!json_is_string(value)) return field_failure(error, field, "type");
  const std::string& text = value->get_ref<const std::string&>();
  if (text.size() < min_len) return field_failure(error, field, "empty");
  if (text.size() > max_len) return field_failure(error, field, "too_long");
  return !has_control_byte(text) || field_failure(error, field, "invalid");
}

bool check_number_range(const Json* value, int32_t min, int32_t max, std::string_view field,
                        FieldError& error) {
  int32_t v = 0;
  if (!json_get_integer(value, v)) return field_failure(error, field, "type");
  // Both bounds are allowed values: for 0 to 100, 100 passes and 101 gives "range".
  if (v < min || v > max) return field_failure(error, field, "range");
  return true;
}

bool validate_widget_layout(const Json* value, WidgetSize required_size, bool allow_empty_widget,
                            std::string_view path, FieldError& error) {
  if (!json_is_object(value)) return field_failure(error, path, "type");
  if (!check_slot_keys(*value, path, error)) return false;
  const Json* widget = json_member(*value, "widget");
  if (!json_is_string(widget)) return field_failure(error, join(path, ".widget"), "type");
  if (!check_slot_size(json_member(*value, "size"), required_size, path, error)) return false;
  const std::string& id = widget->get_ref<const std::string&>();
  // An empty widget ends the check here, since without a type there is no spec to hold the
  // settings against.
  if (id.empty()) {
    return allow_empty_widget || field_failure(error, join(path, ".widget"), "empty");
  }
  const WidgetTypeDescriptor* type = find_widget_type(whole_c_str(id));
  if (type == nullptr) return field_failure(error, join(path, ".widget"), "unknown");
  // sizes is a bit set made of WidgetSize values, so a zero result means the type does not offer
  // the required size. The error is put on the widget, not on the size member.
  if ((type->sizes & static_cast<uint8_t>(required_size)) == 0) {
    return field_failure(error, join(path, ".widget"), "size");
  }
  return check_widget_options(json_member(*value, "settings"), *type, path, error);
}

}  // namespace vormelind
