#include "core/settings_document.h"

#include <new>

namespace vormelind {
namespace {

Json string_array(const std::vector<std::string>& texts) {
  Json array = Json::array();
  for (const std::string& text : texts) array.push_back(text);
  return array;
}

Json write_mood(const MoodSection& mood) {
  Json o = Json::object();
  o["night_start_hour"] = mood.night_start_hour;
  o["night_end_hour"] = mood.night_end_hour;
  o["night_dim"] = mood.night_dim;
  o["dreams"] = mood.dreams;
  o["sleep"] = mood.sleep;
  o["sleep_day_min"] = mood.sleep_day_min;
  o["sleep_night_min"] = mood.sleep_night_min;
  o["ignore_minutes"] = mood.ignore_minutes;
  return o;
}

Json write_modules(const ModulesSection& modules) {
  Json o = Json::object();
  o["claude"] = modules.claude;
  o["home_assistant"] = modules.home_assistant;
  o["weather"] = modules.weather;
  o["voice"] = modules.voice;
  o["calendar"] = modules.calendar;
  o["music"] = modules.music;
  return o;
}

// The flag object read_flag_bits reads: bit n as the member name(n).
Json flag_object(uint32_t bits, uint32_t count, const char* (*name)(uint32_t)) {
  Json o = Json::object();
  for (uint32_t n = 0; n < count; ++n) o[name(n)] = (bits & (1u << n)) != 0;
  return o;
}

Json write_claude(const ClaudeSection& claude) {
  Json o = Json::object();
  o["show"] = flag_object(claude.show, kShownActivityCount, shown_activity_name);
  o["drink_reminder"] = claude.drink_reminder;
  o["drink_after_min"] = claude.drink_after_min;
  return o;
}

Json write_weather(const WeatherSection& weather) {
  Json o = Json::object();
  o["lat"] = weather.has_location ? Json(weather.lat) : Json(nullptr);
  o["lon"] = weather.has_location ? Json(weather.lon) : Json(nullptr);
  o["place"] = weather.place;
  o["cold_c"] = weather.cold_c;
  o["hot_c"] = weather.hot_c;
  o["windy_kmh"] = weather.windy_kmh;
  return o;
}

Json write_rule(const HaRule& rule) {
  Json o = Json::object();
  o["entity"] = rule.entity;
  o["match"] = rule.match;
  o["and_entity"] = rule.and_entity;
  o["and_match"] = rule.and_match;
  o["reaction"] = reaction_name(rule.reaction);
  o["text"] = rule.text;
  o["cooldown_s"] = rule.cooldown_s;
  return o;
}

Json write_home_assistant(const HaSection& ha, bool include_secrets) {
  Json o = Json::object();
  o["url"] = ha.url;
  if (include_secrets) {
    o["token"] = ha.token;
  } else {
    o["token_set"] = !ha.token.empty();
  }
  Json rules = Json::array();
  for (const HaRule& rule : ha.rules) rules.push_back(write_rule(rule));
  o["rules"] = std::move(rules);
  return o;
}

Json write_memory(const MemorySection& memory) {
  Json o = Json::object();
  o["greeting"] = memory.greeting;
  o["review"] = memory.review;
  o["chatty"] = memory.chatty;
  return o;
}

Json write_accessories(const AccessoriesSection& accessories) {
  Json o = Json::object();
  o["worn"] = string_array(accessories.worn);
  o["shuffle"] = accessories.shuffle;
  return o;
}

Json write_wifi(const WifiSection& wifi, bool include_secrets) {
  Json o = Json::object();
  o["ssid"] = wifi.ssid;
  if (include_secrets) o["password"] = wifi.password;
  return o;
}

Json write_security(const SecuritySection& security) {
  Json o = Json::object();
  o["password_hash"] = security.password_hash;
  o["salt"] = security.salt;
  return o;
}

template <typename Section, typename Writer>
Json section(const Section& s, Writer writer) {
  Json o = Json::object();
  writer(s, o);
  return o;
}

Json build_document(const Settings& s, bool include_secrets) {
  Json doc = Json::object();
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
  doc["mood"] = write_mood(s.mood);
  doc["modules"] = write_modules(s.modules);
  doc["claude"] = write_claude(s.claude);
  doc["weather"] = write_weather(s.weather);
  doc["home_assistant"] = write_home_assistant(s.home_assistant, include_secrets);
  doc["voice"] = section(s.voice, write_voice_section);
  Json calendar = Json::object();
  write_calendar_section(s.calendar, calendar, include_secrets);
  doc["calendar"] = std::move(calendar);
  Json music = Json::object();
  write_music_section(s.music, music, include_secrets);
  doc["music"] = std::move(music);
  Json adult = Json::object();
  write_adult_section(s.adult, adult, include_secrets);
  doc["adult"] = std::move(adult);
  doc["memory"] = write_memory(s.memory);
  doc["accessories"] = write_accessories(s.accessories);
  doc["network_name"] = s.network_name;
  doc["wifi"] = write_wifi(s.wifi, include_secrets);
  if (include_secrets) doc["security"] = write_security(s.security);
  doc["home"] = section(s.home, write_widget_slot);
  Json pages = Json::array();
  for (const WidgetSlot& page : s.pages) pages.push_back(section(page, write_widget_slot));
  doc["pages"] = std::move(pages);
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
  object["gesture"] = gesture_name(voice.gesture);
  object["entities"] = string_array(voice.entities);
}

void write_calendar_section(const CalendarSection& calendar, Json& object, bool include_secrets) {
  object["source"] = calendar_source_name(calendar.source);
  object["calendars"] = string_array(calendar.calendars);
  if (include_secrets) {
    object["ical_url"] = calendar.ical_url;
  } else {
    object["ical_url_set"] = !calendar.ical_url.empty();
  }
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
  if (include_secrets) {
    object["discord_token"] = music.discord_token;
  } else {
    object["discord_token_set"] = !music.discord_token.empty();
  }
}

void write_adult_section(const AdultSection& adult, Json& object, bool include_secrets) {
  object["enabled"] = adult.enabled;
  object["scenes"] = flag_object(adult.scenes, kAdultSceneCount, adult_scene_name);
  if (include_secrets) {
    object["pin_hash"] = adult.pin_hash;
    object["pin_salt"] = adult.pin_salt;
  } else {
    object["pin_set"] = !adult.pin_hash.empty();
  }
}

void write_widget_slot(const WidgetSlot& slot, Json& object) {
  object["widget"] = slot.widget;
  object["size"] = widget_size_name(slot.size);
  Json options;
  if (json_parse(slot.settings, options) != JsonError::None || !options.is_object()) {
    options = Json::object();
  }
  object["settings"] = std::move(options);
}

std::string write_settings(const Settings& settings, bool include_secrets) {
  try {
    return json_write_pretty(build_document(settings, include_secrets));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace vormelind
