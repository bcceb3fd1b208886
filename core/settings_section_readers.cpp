/*
 * Reads the audio, voice, calendar, music, adult and widget slot objects into their sections,
 * leaving a field alone when its value is missing or unfit. Small helpers carry the shared rules:
 * one yields a string or null, one fills an id list without repeats, one takes an address only in
 * normalised form. Most fields stand alone, but the adult reader ends with a check across its
 * fields and so depends on its order of steps.
 */
#include <algorithm>

#include "core/calendar_url.h"
#include "core/calendar_words.h"
#include "core/entity_ids.h"
#include "core/journal_words.h"
#include "core/json.h"
#include "core/settings_reader.h"
#include "core/text_helpers.h"
#include "core/voice_config.h"
#include "core/voice_words.h"
#include "core/widget_size_words.h"

namespace vormelind {
namespace {

// A linear search is enough, as the longest list read here holds 12 entries.
bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Empties the list, then appends each string element that passes and is not
// there yet, until the list holds `limit` entries.
template <typename Test>
void read_id_list(const Json& array, std::vector<std::string>& list, size_t limit, Test passes) {
  list.clear();
  for (const Json& element : array) {
    // Counts the entries kept, not the elements seen. With a limit of 4, a bad id and a repeat at
    // the front still leave room for four good ones.
    if (list.size() >= limit) break;
    if (!element.is_string()) continue;
    const std::string& id = element.get_ref<const std::string&>();
    if (passes(id) && !contains(list, id)) list.push_back(id);
  }
}

// The pointer leads into the JSON value itself, so it must not outlive the document. Null stands
// for any value that is no string.
const std::string* string_value(const Json* value) {
  return json_is_string(value) ? &value->get_ref<const std::string&>() : nullptr;
}

// The empty string clears an address; anything else must normalise.
template <typename Normalize>
void read_address(const Json* value, std::string& field, Normalize normalize) {
  const std::string* text = string_value(value);
  if (text == nullptr) return;
  if (text->empty()) {
    field.clear();
    return;
  }
  // Normalises into a local string, so a refused address cannot leave the field half changed.
  std::string normalized;
  if (normalize(*text, &normalized)) field = std::move(normalized);
}

}  // namespace

void read_audio_section(const Json& o, AudioSection& audio) {
  read_bool_if_bool(json_member(o, "babble"), audio.babble);
  read_bool_if_bool(json_member(o, "night_mute"), audio.night_mute);
  read_bool_if_bool(json_member(o, "focus_quiet"), audio.focus_quiet);
  read_bool_if_bool(json_member(o, "ears"), audio.ears);
  read_int_in_range(json_member(o, "ear_sensitivity"), audio.ear_sensitivity, 0, 100);
}

void read_voice_section(const Json& o, VoiceSection& voice) {
  read_address(json_member(o, "url"), voice.url, normalize_voice_url);
  if (const std::string* language = string_value(json_member(o, "language"));
      language != nullptr && is_voice_language(*language)) {
    voice.language = *language;
  }
  if (const std::string* gesture = string_value(json_member(o, "gesture"))) {
    parse_gesture(whole_c_str(*gesture), &voice.gesture);
  }
  if (const Json* entities = json_member(o, "entities"); json_is_array(entities)) {
    read_id_list(*entities, voice.entities, kMaxVoiceEntities, [](const std::string& id) {
      // The form is tested first, so entity_domain only sees a valid id.
      return is_valid_entity_id(id) && is_controllable_domain(entity_domain(id));
    });
  }
}

void read_calendar_section(const Json& o, CalendarSection& calendar) {
  if (const std::string* source = string_value(json_member(o, "source"))) {
    parse_calendar_source(whole_c_str(*source), &calendar.source);
  }
  if (const Json* calendars = json_member(o, "calendars"); json_is_array(calendars)) {
    read_id_list(*calendars, calendar.calendars, kMaxCalendars, [](const std::string& id) {
      return id.starts_with("calendar.") && is_valid_entity_id(id);
    });
  }
  read_address(json_member(o, "ical_url"), calendar.ical_url, normalize_calendar_url);
  read_int_in_range(json_member(o, "lead_min"), calendar.lead_min, 0, 120);
  read_int_in_range(json_member(o, "days"), calendar.days, 1, 14);
  read_bool_if_bool(json_member(o, "announce"), calendar.announce);
  read_bool_if_bool(json_member(o, "greeting"), calendar.greeting);
}

void read_music_section(const Json& o, MusicSection& music) {
  if (const Json* players = json_member(o, "players"); json_is_array(players)) {
    read_id_list(*players, music.players, kMaxPlayers, [](const std::string& id) {
      return is_valid_entity_id(id) && entity_domain(id) == "media_player";
    });
  }
  read_bool_if_bool(json_member(o, "control"), music.control);
  read_bool_if_bool(json_member(o, "cover"), music.cover);
  read_bool_if_bool(json_member(o, "headphones"), music.headphones);
  read_bool_if_bool(json_member(o, "talk"), music.talk);
  read_bool_if_bool(json_member(o, "genre_lookup"), music.genre_lookup);
  const Json* url = json_member(o, "discord_url");
  // The limit applies to the text as given, before normalising; one of 161 characters is skipped
  // and the old address stays. A value that is no string goes on to read_address, which ignores
  // it.
  if (const std::string* text = string_value(url); text == nullptr || text->size() <= kMaxDiscordUrlLength) {
    read_address(url, music.discord_url, normalize_url);
  }
  if (const std::string* token = string_value(json_member(o, "discord_token"))) {
    // Empty clears the token, whereas one that is too long or has a forbidden character leaves the
    // stored token as it was.
    if (token->empty()) {
      music.discord_token.clear();
    } else if (token->size() <= kMaxDiscordTokenLength && is_token_text(*token)) {
      music.discord_token = *token;
    }
  }
}

void read_adult_section(const Json& o, AdultSection& adult) {
  read_bool_if_bool(json_member(o, "enabled"), adult.enabled);
  // The cast to 16 bits needs kAdultSceneCount to stay at 16 or below.
  adult.scenes = static_cast<uint16_t>(
      read_flag_bits(json_member(o, "scenes"), adult.scenes, kAdultSceneCount, adult_scene_name));
  const std::string* hash = string_value(json_member(o, "pin_hash"));
  const std::string* salt = string_value(json_member(o, "pin_salt"));
  // Hash and salt belong together, so a document with only one of them changes neither; mixing a
  // new hash with an old salt would make the PIN impossible to match.
  if (hash != nullptr && salt != nullptr) {
    adult.pin_hash = *hash;
    adult.pin_salt = *salt;
  }
  // Adult mode never stays on without a stored PIN.
  if (adult.pin_hash.empty() || adult.pin_salt.empty()) {
    // Half a pair is dropped as well. This has to follow the reading of "enabled": a document with
    // "enabled" true, a hash and an empty salt ends with no PIN and the mode off.
    adult.pin_hash.clear();
    adult.pin_salt.clear();
    adult.enabled = false;
  }
}

void read_widget_slot(const Json& o, WidgetSlot& slot) {
  read_string_if_string(json_member(o, "widget"), slot.widget);
  if (const std::string* size = string_value(json_member(o, "size"))) {
    parse_widget_size(whole_c_str(*size), &slot.size);
  }
  if (const Json* options = json_member(o, "settings"); json_is_object(options)) {
    // The options are kept as JSON text, not as a parsed value. Anything but an object leaves the
    // slot's text as it was, which for a new page is "{}".
    slot.settings = json_write(*options);
  }
}

}  // namespace vormelind
