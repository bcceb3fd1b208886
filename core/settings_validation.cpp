/*
 * Strictly checks submitted home_assistant, audio, memory, home and pages blocks, and routes a
 * block by its key to the right validator, including those for the modules. Each check either
 * passes or fills the FieldError with a path and a reason word, and the first failure ends the
 * work. Rules are checked in two stages, member by member and then across members, because some
 * members are required only when others are given. The settings record is not changed here.
 */
#include "core/settings_validation.h"

#include <cstdio>

#include "core/entity_ids.h"
#include "core/json.h"
#include "core/settings_block_walk.h"
#include "core/settings_reader.h"
#include "core/text_helpers.h"

namespace vormelind {
namespace {

constexpr size_t kMaxHaUrlLength = 128;
constexpr size_t kMaxTokenLength = 512;
constexpr size_t kMaxRuleTextLength = 60;

// Builds the path of a list element: index 2 gives "home_assistant.rules[2]". The format must hold
// exactly one %u, matching the cast, and a result longer than 47 characters would be cut; the
// longest in use needs 32.
std::string indexed(const char* format, size_t index) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(index));
  return buffer;
}

bool check_url(const Json& value, const std::string& field, FieldError& error) {
  if (!check_string(&value, 0, kMaxHaUrlLength, field, error)) return false;
  const std::string& url = value.get_ref<const std::string&>();
  // An empty address passes without normalising, as it stands for no address.
  return url.empty() || normalize_url(url, nullptr) || field_failure(error, field, "invalid");
}

bool check_token(const Json& value, const std::string& field, FieldError& error) {
  if (!check_string(&value, 0, kMaxTokenLength, field, error)) return false;
  const bool spaced = value.get_ref<const std::string&>().find(' ') != std::string::npos;
  return !spaced || field_failure(error, field, "invalid");
}

bool check_match(const Json& value, const std::string& field, FieldError& error) {
  if (!check_string(&value, 0, kMaxRuleMatchLength, field, error)) return false;
  const std::string& match = value.get_ref<const std::string&>();
  // Empty passes at this stage, because whether a match is required depends on the rule's other
  // members; check_rule decides that.
  return match.empty() || is_valid_rule_match(match) || field_failure(error, field, "invalid");
}

bool check_rule_member(const std::string& key, const Json& value, const std::string& path,
                       FieldError& error) {
  if (key == "entity" || key == "and_entity") {
    if (!value.is_string()) return field_failure(error, path, "type");
    const std::string& id = value.get_ref<const std::string&>();
    // An empty "and_entity" means there is no second condition, but a rule cannot do without its
    // first entity.
    if (id.empty()) return key == "and_entity" || field_failure(error, path, "empty");
    return is_valid_entity_id(id) || field_failure(error, path, "invalid");
  }
  if (key == "match" || key == "and_match") return check_match(value, path, error);
  if (key == "reaction") {
    if (!value.is_string()) return field_failure(error, path, "type");
    return parse_reaction(whole_c_str(value.get_ref<const std::string&>()), nullptr) ||
           field_failure(error, path, "range");
  }
  if (key == "text") return check_string(&value, 0, kMaxRuleTextLength, path, error);
  if (key == "cooldown_s") return check_number_range(&value, 0, kMaxCooldownS, path, error);
  return field_failure(error, path, "unknown");
}

// Treats a missing member and an empty string alike. A value of another type is not empty, but
// check_rule has already refused it by the time this is asked.
bool is_empty_text(const Json* value) {
  return value == nullptr || (value->is_string() && value->get_ref<const std::string&>().empty());
}

// Lets every member pass on its own first, then tests how they fit together. A rule with entity
// "light.desk", match "on" and and_entity "sun.sun" passes the first stage and fails the second as
// "empty" at "home_assistant.rules[0].and_match".
bool check_rule(const Json& rule, size_t index, FieldError& error) {
  const std::string base = indexed("home_assistant.rules[%u]", index);
  const bool members_pass = walk_block(&rule, base, error, [&](const std::string& key, const Json& v,
                                                               const std::string& path) {
    return check_rule_member(key, v, path, error);
  });
  if (!members_pass) return false;
  // Only absence is left to test, since check_rule_member has already refused an empty entity.
  if (json_member(rule, "entity") == nullptr) return field_failure(error, base + ".entity", "empty");
  if (is_empty_text(json_member(rule, "match"))) {
    return field_failure(error, base + ".match", "empty");
  }
  // The reverse case passes: an and_match without an and_entity is allowed here, and read_rule
  // clears it.
  if (!is_empty_text(json_member(rule, "and_entity")) &&
      is_empty_text(json_member(rule, "and_match"))) {
    return field_failure(error, base + ".and_match", "empty");
  }
  return true;
}

bool check_rules(const Json& value, const std::string& field, FieldError& error) {
  size_t index = 0;
  // The index is counted by the callback itself, so the paths are right only if it is called once
  // per rule and in order.
  return check_list(value, kMaxSubmittedRules, field, error,
                    [&](const Json& rule) { return check_rule(rule, index++, error); });
}

}  // namespace

bool validate_home_assistant(const Json* value, FieldError& error) {
  return walk_block(value, "home_assistant", error, [&](const std::string& key, const Json& v,
                                                         const std::string& path) {
    if (key == "url") return check_url(v, path, error);
    if (key == "token") return check_token(v, path, error);
    // Let through with any value; read_home_assistant reads only "token", so this key changes
    // nothing.
    if (key == "token_set") return true;
    if (key == "rules") return check_rules(v, path, error);
    return field_failure(error, path, "unknown");
  });
}

bool validate_audio(const Json* value, FieldError& error) {
  return walk_block(value, "audio", error, [&](const std::string& key, const Json& v,
                                                const std::string& path) {
    if (key == "babble" || key == "night_mute" || key == "focus_quiet" || key == "ears") {
      return require_bool(&v, path, error);
    }
    // The same 0 to 100 as in read_audio_section.
    if (key == "ear_sensitivity") return check_number_range(&v, 0, 100, path, error);
    return field_failure(error, path, "unknown");
  });
}

bool validate_memory(const Json* value, FieldError& error) {
  return walk_block(value, "memory", error, [&](const std::string& key, const Json& v,
                                                 const std::string& path) {
    if (key == "greeting" || key == "review") return require_bool(&v, path, error);
    if (key == "chatty") {
      if (!v.is_string()) return field_failure(error, path, "type");
      // The parser is used as a test only; an unlisted word is a "range" error, as with the other
      // word fields.
      return parse_chattiness(whole_c_str(v.get_ref<const std::string&>()), nullptr) ||
             field_failure(error, path, "range");
    }
    return field_failure(error, path, "unknown");
  });
}

bool validate_home(const Json* value, FieldError& error) {
  return validate_widget_layout(value, WidgetSize::Small, true, "home", error);
}

// An empty list passes. Too many pages fail the whole block, whereas read_pages would quietly cut
// the list; a fault inside a page is reported under its position, such as "pages[1]".
bool validate_pages(const Json* value, FieldError& error) {
  if (!json_is_array(value)) return field_failure(error, "pages", "type");
  if (value->size() > kMaxSubmittedPages) return field_failure(error, "pages", "too_many");
  for (size_t i = 0; i < value->size(); ++i) {
    if (!validate_widget_layout(&(*value)[i], WidgetSize::Full, false, indexed("pages[%u]", i),
                                error)) {
      return false;
    }
  }
  return true;
}

// Separates a failed block from a key that is not handled here. For NotABlock the error is left
// untouched and the caller must deal with the key itself; that includes plain root values such as
// "volume", but also sections such as "mood" and "weather".
BlockCheck validate_settings_block(std::string_view key, const Json& value,
                                   const Journal* journal, FieldError& error) {
  bool ok = false;
  if (key == "claude") ok = validate_claude(&value, error);
  else if (key == "home_assistant") ok = validate_home_assistant(&value, error);
  else if (key == "voice") ok = validate_voice(&value, error);
  else if (key == "calendar") ok = validate_calendar(&value, error);
  else if (key == "music") ok = validate_music(&value, error);
  else if (key == "memory") ok = validate_memory(&value, error);
  else if (key == "accessories") ok = validate_accessories(&value, journal, error);
  else if (key == "audio") ok = validate_audio(&value, error);
  else if (key == "home") ok = validate_home(&value, error);
  else if (key == "pages") ok = validate_pages(&value, error);
  else return BlockCheck::NotABlock;
  return ok ? BlockCheck::Passed : BlockCheck::Failed;
}

}  // namespace vormelind
