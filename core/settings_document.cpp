/*
 * Turns a Settings record into its JSON text. write_settings has build_document assemble the tree,
 * where section and section_list make each object or array and a writer per record type fills it.
 * The include_secrets flag travels down to the writers that hold secrets and selects one of two
 * forms: the full document for storage, or one for showing that leaves the secrets out. No writer
 * changes the record or keeps state between calls.
 */
#include "core/settings_document.h"

#include <new>

#include "core/calendar_words.h"
#include "core/claude_words.h"
#include "core/ha_words.h"
#include "core/journal_words.h"
#include "core/json.h"
#include "core/voice_words.h"
#include "core/widget_size_words.h"

namespace vormelind {
namespace {

// Starts from an explicit array so that an empty list is written as [] and not as null, the value
// of a default-made Json.
Json string_array(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& text : texts) array.push_back(text);
  return array;
}

// A stored document carries the secret; a shown one only says whether it is set.
void write_secret(Json& object, const char* key, const char* set_key, const std::string& secret,
                  bool include_secrets) {
  // The two forms use different keys, so a shown document never has a flag where a reader expects
  // the secret: a stored token is under "token", a shown one gives only "token_set".
  if (include_secrets) {
    object[key] = secret;
  } else {
    object[set_key] = !secret.empty();
  }
}

// The flag object read_flag_bits reads: bit n as the member name(n).
Json flag_object(uint32_t bits, uint32_t count, const char* (*name)(uint32_t)) {
  Json o = Json::object();
  // With bits 5 and count 3, members 0 and 2 are true and member 1 is false. Bits at count or
  // above are dropped, and count must not exceed 32, the width of the shifted value.
  for (uint32_t n = 0; n < count; ++n) o[name(n)] = (bits & (1u << n)) != 0;
  return o;
}

void write_mood(const MoodSection& mood, Json& o) {
  o["night_start_hour"] = mood.night_start_hour;
  o["night_end_hour"] = mood.night_end_hour;
  o["night_dim"] = mood.night_dim;
  o["dreams"] = mood.dreams;
  o["sleep"] = mood.sleep;
  o["sleep_day_min"] = mood.sleep_day_min;
  o["sleep_night_min"] = mood.sleep_night_min;
  o["ignore_minutes"] = mood.ignore_minutes;
}

void write_modules(const ModulesSection& modules, Json& o) {
  o["claude"] = modules.claude;
  o["home_assistant"] = modules.home_assistant;
  o["weather"] = modules.weather;
  o["voice"] = modules.voice;
  o["calendar"] = modules.calendar;
  o["music"] = modules.music;
}

void write_claude(const ClaudeSection& claude, Json& o) {
  o["show"] = flag_object(claude.show, kShownActivityCount, shown_activity_name);
  o["drink_reminder"] = claude.drink_reminder;
  o["drink_after_min"] = claude.drink_after_min;
}

void write_weather(const WeatherSection& weather, Json& o) {
  // Both branches are made Json because a double and a null have no common type for the
  // conditional operator.
  o["lat"] = weather.has_location ? Json(weather.lat) : Json(nullptr);
  o["lon"] = weather.has_location ? Json(weather.lon) : Json(nullptr);
  o["place"] = weather.place;
  o["cold_c"] = weather.cold_c;
  o["hot_c"] = weather.hot_c;
  o["windy_kmh"] = weather.windy_kmh;
}

// The reaction is stored as its word, not its number, so a reader has to turn the word back into
// the enumerator.
void write_rule(const HaRule& rule, Json& o) {
  o["entity"] = rule.entity;
  o["match"] = rule.match;
  o["and_entity"] = rule.and_entity;
  o["and_match"] = rule.and_match;
  o["reaction"] = reaction_name(rule.reaction);
  o["text"] = rule.text;
  o["cooldown_s"] = rule.cooldown_s;
}

// Every writer fills an object from its record; this makes the object.
template <typename Record, typename Writer, typename... Extra>
Json section(const Record& record, Writer writer, Extra... extra) {
  // Extra carries include_secrets to the writers that take it and is empty for the rest, so a
  // writer's parameters after the object must match what the call passes.
  Json o = Json::object();
  writer(record, o, extra...);
  return o;
}

// Keeps the order of the records, and an empty vector gives [].
template <typename Record, typename Writer>
Json section_list(const std::vector<Record>& records, Writer writer) {
  Json array = Json::array();
  for (const Record& record : records) array.push_back(section(record, writer));
  return array;
}

void write_home_assistant(const HaSection& ha, Json& o, bool include_secrets) {
  o["url"] = ha.url;
  write_secret(o, "token", "token_set", ha.token, include_secrets);
  o["rules"] = section_list(ha.rules, write_rule);
}

void write_memory(const MemorySection& memory, Json& o) {
  o["greeting"] = memory.greeting;
  o["review"] = memory.review;
  o["chatty"] = memory.chatty;
}

void write_accessories(const AccessoriesSection& accessories, Json& o) {
  o["worn"] = string_array(accessories.worn);
  o["shuffle"] = accessories.shuffle;
}

void write_wifi(const WifiSection& wifi, Json& o, bool include_secrets) {
  o["ssid"] = wifi.ssid;
  // Unlike the values that go through write_secret, the password gets no "set" flag: a shown
  // document has only the ssid.
  if (include_secrets) o["password"] = wifi.password;
}

// Has no include_secrets parameter because build_document calls it only for the stored form.
void write_security(const SecuritySection& security, Json& o) {
  o["password_hash"] = security.password_hash;
  o["salt"] = security.salt;
}

// A setting without a line here or in its section's writer is missing from both forms, so a new
// field in Settings needs one to survive being saved and loaded.
Json build_document(const Settings& s, bool include_secrets) {
  Json doc = Json::object();
  // Written in both forms, so a reader can tell which layout it has.
  doc["version"] = kSettingsVersion;
  doc["language"] = s.language;
  doc["character"] = s.character;
  doc["name"] = s.name;
  doc["timezone"] = s.timezone;
  doc["timezone_id"] = s.timezone_id;
  doc["ntp_server"] = s.ntp_server;
  doc["brightness"] = s.brightness;
  doc["sound"] = s.sound;
  doc["volume"] = s.volume;
  doc["audio"] = section(s.audio, write_audio_section);
  doc["mood"] = section(s.mood, write_mood);
  doc["modules"] = section(s.modules, write_modules);
  doc["claude"] = section(s.claude, write_claude);
  doc["weather"] = section(s.weather, write_weather);
  doc["home_assistant"] = section(s.home_assistant, write_home_assistant, include_secrets);
  doc["voice"] = section(s.voice, write_voice_section);
  doc["calendar"] = section(s.calendar, write_calendar_section, include_secrets);
  doc["music"] = section(s.music, write_music_section, include_secrets);
  doc["adult"] = section(s.adult, write_adult_section, include_secrets);
  doc["memory"] = section(s.memory, write_memory);
  doc["accessories"] = section(s.accessories, write_accessories);
  doc["network_name"] = s.network_name;
  doc["wifi"] = section(s.wifi, write_wifi, include_secrets);
  // The whole member is absent from a shown document, not merely emptied.
  if (include_secrets) doc["security"] = section(s.security, write_security);
  doc["home"] = section(s.home, write_widget_slot);
  doc["pages"] = section_list(s.pages, write_widget_slot);
  return doc;
}

}  // namespace

void write_audio_section(const AudioSection& audio, Json& object) {
  object["babble"] = audio.babble;
  object["night_mute"] = audio.night_mute;
  object["focus_quiet"] = audio.focus_quiet;
  object["ears"] = audio.ears;
  object["ear_sensitivity"] = audio.ear_sensitivity;
}

void write_voice_section(const VoiceSection& voice, Json& object) {
  object["url"] = voice.url;
  object["language"] = voice.language;
  // Written as a word, like the calendar source and the widget size, so the document does not
  // depend on the enumerators' numbers.
  object["gesture"] = gesture_name(voice.gesture);
  object["entities"] = string_array(voice.entities);
}

void write_calendar_section(const CalendarSection& calendar, Json& object, bool include_secrets) {
  object["source"] = calendar_source_name(calendar.source);
  object["calendars"] = string_array(calendar.calendars);
  write_secret(object, "ical_url", "ical_url_set", calendar.ical_url, include_secrets);
  object["lead_min"] = calendar.lead_min;
  object["announce"] = calendar.announce;
  object["greeting"] = calendar.greeting;
  object["days"] = calendar.days;
}

void write_music_section(const MusicSection& music, Json& object, bool include_secrets) {
  object["players"] = string_array(music.players);
  object["control"] = music.control;
  object["cover"] = music.cover;
  object["headphones"] = music.headphones;
  object["talk"] = music.talk;
  object["genre_lookup"] = music.genre_lookup;
  object["discord_url"] = music.discord_url;
  write_secret(object, "discord_token", "discord_token_set", music.discord_token, include_secrets);
}

void write_adult_section(const AdultSection& adult, Json& object, bool include_secrets) {
  object["enabled"] = adult.enabled;
  // Expands the bit set into one named boolean per scene, the same form the Claude section uses
  // for its activities.
  object["scenes"] = flag_object(adult.scenes, kAdultSceneCount, adult_scene_name);
  write_secret(object, "pin_hash", "pin_set", adult.pin_hash, include_secrets);
  // The salt has no flag of its own; in a shown document "pin_set" speaks for the hash alone.
  if (include_secrets) object["pin_salt"] = adult.pin_salt;
}

void write_widget_slot(const WidgetSlot& slot, Json& object) {
  object["widget"] = slot.widget;
  object["size"] = widget_size_name(slot.size);
  // The record keeps the options as text. They are parsed here so that the document nests a real
  // object and not a string of escaped JSON.
  Json options;
  // Text such as "[1]" parses but is no object, so it is replaced by {} just like text that fails
  // to parse. Either way "settings" is always an object.
  if (json_parse(slot.settings, options) != JsonError::None || !options.is_object()) {
    options = Json::object();
  }
  // Moved because options is not needed again, which spares a copy of the tree.
  object["settings"] = std::move(options);
}

std::string write_settings(const Settings& settings, bool include_secrets) {
  // Building the tree and writing it out both allocate, so both stay inside the try. Running out
  // of memory gives an empty string, which no finished document can be, since it has at least its
  // braces; callers must test for that before they store the result.
  try {
    return json_write_pretty(build_document(settings, include_secrets));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace vormelind
