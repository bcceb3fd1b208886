/*
 * Judges submitted music, voice, claude, calendar and accessories blocks strictly, where the
 * reader would quietly skip a bad value. Each validator walks the keys of its block, hands every
 * known key to a check and refuses an unknown one. The first failure ends the walk and leaves the
 * field's path and a short reason word in the FieldError. The settings record is not touched here;
 * limits and word tests are largely shared with the reader, so a value that passes should also be
 * taken when it is read.
 */
#include "core/accessory.h"
#include "core/calendar_url.h"
#include "core/entity_ids.h"
#include "core/json.h"
#include "core/settings_block_walk.h"
#include "core/settings_reader.h"
#include "core/settings_validation.h"
#include "core/text_helpers.h"
#include "core/voice_config.h"

namespace vormelind {
namespace {

constexpr size_t kMaxVoiceUrlLength = 128;

// Entity lists are reported as a whole, without an index.
template <typename DomainTest>
bool check_entity_list(const Json& value, size_t max, const std::string& field, FieldError& error,
                       DomainTest domain_ok) {
  // These tests do not look for repeated ids; read_id_list drops repeats when the block is read.
  return check_list(value, max, field, error, [&](const Json& item) {
    if (!item.is_string()) return field_failure(error, field, "type");
    const std::string& id = item.get_ref<const std::string&>();
    if (!is_valid_entity_id(id)) return field_failure(error, field, "invalid");
    // The domain test comes last, so it only sees ids that already have a valid form.
    return domain_ok(id) || field_failure(error, field, "domain");
  });
}

// A length-limited address that, when not empty, the normaliser must accept.
template <typename Normalize>
bool check_address(const Json& value, size_t max_len, const std::string& field,
                   FieldError& error, Normalize normalize) {
  // The early return matters: the string reference below is taken only from a value that passed
  // this check.
  if (!check_max_length(value, max_len, field, error)) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // The normaliser gets no output target, since only its verdict is needed; the normalised text is
  // produced later by read_address.
  return text.empty() || normalize(text, nullptr) || field_failure(error, field, "invalid");
}

// Uses a parser purely as a membership test. A string the parser does not know is reported as
// "range", a value that is no string as "type".
template <typename Parse>
bool check_word(const Json& value, const std::string& field, FieldError& error, Parse parse) {
  if (!value.is_string()) return field_failure(error, field, "type");
  return parse(value.get_ref<const std::string&>()) || field_failure(error, field, "range");
}

bool check_discord_token(const Json& value, const std::string& field, FieldError& error) {
  if (!check_max_length(value, kMaxDiscordTokenLength, field, error)) return false;
  // An empty token passes, because is_token_text finds no bad character in it; read_music_section
  // takes it as the request to clear the stored token.
  return is_token_text(value.get_ref<const std::string&>()) ||
         field_failure(error, field, "invalid");
}

bool is_shown_activity(const std::string& key) {
  for (uint32_t n = 0; n < kShownActivityCount; ++n) {
    if (key == shown_activity_name(n)) return true;
  }
  return false;
}

// Checks the names before the values, so {"foo": 1} with an unlisted name fails as "unknown" at
// "claude.show.foo", not as "type". An empty object passes.
bool check_show(const Json& value, const std::string& field, FieldError& error) {
  if (!value.is_object()) {
    store_field_error(&error.field, &error.reason, field, "type");
    return false;
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    const std::string path = field + "." + it.key();
    const char* reason = !is_shown_activity(it.key()) ? "unknown"
                         : !it.value().is_boolean()   ? "type"
                                                      : nullptr;
    if (reason != nullptr) {
      store_field_error(&error.field, &error.reason, path, reason);
      return false;
    }
  }
  return true;
}

// Walks the list in order and gathers the accepted items as bits, so each item is judged against
// those before it. The error path carries the position, for example "accessories.worn[1]". An
// empty list passes.
bool check_worn(const Json& value, const Journal* journal, const std::string& field,
                FieldError& error) {
  if (!value.is_array()) return field_failure(error, field, "type");
  uint32_t accepted = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const std::string path = field + "[" + std::to_string(i) + "]";
    const Json& item = value[i];
    if (!item.is_string()) return field_failure(error, path, "type");
    const int32_t index = accessory_index(whole_c_str(item.get_ref<const std::string&>()));
    if (index < 0) return field_failure(error, path, "unknown");
    // Index 3 gives the mask 8. The same bit position is used in the journal's unlocked set, so
    // table indexes must stay below 32 and keep matching that set.
    const uint32_t bit = 1u << index;
    // Without a journal nothing counts as unlocked, so any known accessory is refused as "locked".
    if (journal == nullptr || (journal->unlocked & bit) == 0) {
      return field_failure(error, path, "locked");
    }
    if ((accepted & bit) != 0) return field_failure(error, path, "duplicate");
    accepted |= bit;
    // The new bit is already in the mask, so the whole set so far is tested and the blame falls on
    // the later of two clashing items.
    if (!accessories_compatible(accepted)) return field_failure(error, path, "slot");
  }
  return true;
}

}  // namespace

bool validate_music(const Json* value, FieldError& error) {
  return walk_block(value, "music", error, [&](const std::string& key, const Json& v,
                                                const std::string& path) {
    if (key == "players") {
      return check_entity_list(v, kMaxPlayers, path, error, [](const std::string& id) {
        return entity_domain(id) == "media_player";
      });
    }
    if (key == "control" || key == "cover" || key == "headphones" || key == "talk" ||
        key == "genre_lookup") {
      return require_bool(&v, path, error);
    }
    if (key == "discord_url") {
      return check_address(v, kMaxDiscordUrlLength, path, error, normalize_url);
    }
    if (key == "discord_token") return check_discord_token(v, path, error);
    // Accepted with any value, since read_music_section does not look at this key and it changes
    // nothing.
    if (key == "discord_token_set") return true;
    return field_failure(error, path, "unknown");
  });
}

bool validate_voice(const Json* value, FieldError& error) {
  return walk_block(value, "voice", error, [&](const std::string& key, const Json& v,
                                                const std::string& path) {
    if (key == "url") return check_address(v, kMaxVoiceUrlLength, path, error, normalize_voice_url);
    if (key == "language") return check_word(v, path, error, is_voice_language);
    if (key == "entities") {
      return check_entity_list(v, kMaxVoiceEntities, path, error, [](const std::string& id) {
        return is_controllable_domain(entity_domain(id));
      });
    }
    if (key == "gesture") {
      return check_word(v, path, error, [](const std::string& w) {
        return parse_gesture(whole_c_str(w), nullptr);
      });
    }
    return field_failure(error, path, "unknown");
  });
}

// Loops over the members itself and builds the "claude." paths by hand. The first member that
// fails ends the loop, with its error already stored.
bool validate_claude(const Json* value, FieldError& error) {
  if (!json_is_object(value)) {
    store_field_error(&error.field, &error.reason, "claude", "type");
    return false;
  }
  for (auto it = value->begin(); it != value->end(); ++it) {
    const std::string path = "claude." + it.key();
    bool ok = true;
    if (it.key() == "show") {
      ok = check_show(it.value(), path, error);
    } else if (it.key() == "drink_reminder") {
      ok = require_bool(&it.value(), path, error);
    } else if (it.key() == "drink_after_min") {
      // The same bounds as in read_claude. If they drift apart, a value could pass here and then
      // be skipped on reading.
      ok = check_number_range(&it.value(), 30, 240, path, error);
    } else {
      store_field_error(&error.field, &error.reason, path, "unknown");
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

bool validate_calendar(const Json* value, FieldError& error) {
  return walk_block(value, "calendar", error, [&](const std::string& key, const Json& v,
                                                   const std::string& path) {
    if (key == "source") {
      return check_word(v, path, error, [](const std::string& w) {
        return parse_calendar_source(whole_c_str(w), nullptr);
      });
    }
    if (key == "calendars") {
      return check_entity_list(v, kMaxCalendars, path, error, [](const std::string& id) {
        // check_entity_list has already tested the id's form, so the prefix alone settles the
        // domain.
        return id.starts_with("calendar.");
      });
    }
    if (key == "ical_url") {
      return check_address(v, kMaxCalendarUrlLength, path, error, normalize_calendar_url);
    }
    // Like "discord_token_set", let through unread: only "ical_url" itself changes the address.
    if (key == "ical_url_set") return true;
    // Bounds here and for "days" repeat those in read_calendar_section; change them together.
    if (key == "lead_min") return check_number_range(&v, 0, 120, path, error);
    if (key == "announce" || key == "greeting") return require_bool(&v, path, error);
    if (key == "days") return check_number_range(&v, 1, 14, path, error);
    return field_failure(error, path, "unknown");
  });
}

// The journal matters to "worn" alone; "shuffle" can be checked without one.
bool validate_accessories(const Json* value, const Journal* journal, FieldError& error) {
  return walk_block(value, "accessories", error, [&](const std::string& key, const Json& v,
                                                      const std::string& path) {
    if (key == "shuffle") return require_bool(&v, path, error);
    if (key == "worn") return check_worn(v, journal, path, error);
    return field_failure(error, path, "unknown");
  });
}

}  // namespace vormelind
