/*
 * Groups the configuration into nested sections held by value, so a copied Settings takes its
 * rules, pages and secrets along and shares no state with the original. The structs test nothing:
 * a field keeps whatever is assigned to it. The enumerations are only declared, so code that names
 * an enumerator also needs the header that defines it.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The one record of everything a user configures. A plain value: defaults
// here, ranges and consistency where a document is read or validated.
namespace vormelind {

// The enumerations a setting takes, with their words in headers of their
// own; their defaults are named here and given in settings.cpp, so that a
// change to one of them does not rebuild every user of the settings.
enum class CalendarSourceKind : uint8_t;
enum class Gesture : uint8_t;
enum class Reaction : uint8_t;
enum class WidgetSize : uint8_t;
extern const Reaction kDefaultRuleReaction;  // Say
extern const uint8_t kDefaultShownActivities;  // all of them
extern const Gesture kDefaultVoiceGesture;  // DoubleTap
extern const CalendarSourceKind kDefaultCalendarSource;  // HomeAssistant
extern const WidgetSize kDefaultPageSize;  // Full
extern const WidgetSize kDefaultHomeSize;  // Small

struct AudioSection {
  bool babble = true;
  bool night_mute = true;
  bool focus_quiet = false;
  bool ears = false;
  uint8_t ear_sensitivity = 50;
};

// The default night runs from 23 to 7, so a start hour greater than the end hour is an ordinary
// value that crosses midnight.
struct MoodSection {
  uint8_t night_start_hour = 23;
  uint8_t night_end_hour = 7;
  bool night_dim = true;
  bool dreams = true;
  bool sleep = true;
  uint16_t sleep_day_min = 30;
  uint16_t sleep_night_min = 5;
  uint16_t ignore_minutes = 120;
};

struct ModulesSection {
  bool claude = false;
  bool home_assistant = false;
  bool weather = false;
  bool voice = false;
  bool calendar = false;
  bool music = false;
};

struct WeatherSection {
  // While this is false, lat and lon are written as null, which keeps "no location" apart from the
  // real position 0, 0.
  bool has_location = false;
  double lat = 0;
  double lon = 0;
  std::string place;
  int8_t cold_c = 3;
  int8_t hot_c = 26;
  uint8_t windy_kmh = 35;
};

struct HaRule {
  std::string entity;
  std::string match;
  std::string and_entity;
  std::string and_match;
  Reaction reaction = kDefaultRuleReaction;
  std::string text;
  uint16_t cooldown_s = 60;
};

struct HaSection {
  std::string url;
  std::string token;
  std::vector<HaRule> rules;
};

struct ClaudeSection {
  // One bit per activity, bit n being shown_activity_name(n); the type has room for eight.
  uint8_t show = kDefaultShownActivities;
  bool drink_reminder = true;
  uint16_t drink_after_min = 90;
};

struct MemorySection {
  bool greeting = true;
  bool review = true;
  std::string chatty = "normal";
};

struct AccessoriesSection {
  std::vector<std::string> worn;
  bool shuffle = false;
};

struct VoiceSection {
  std::string url;
  std::string language = "follow";
  Gesture gesture = kDefaultVoiceGesture;
  std::vector<std::string> entities;
};

struct CalendarSection {
  CalendarSourceKind source = kDefaultCalendarSource;
  std::vector<std::string> calendars;
  std::string ical_url;
  uint8_t lead_min = 15;
  bool announce = true;
  bool greeting = true;
  uint8_t days = 7;
};

struct MusicSection {
  std::vector<std::string> players;
  bool control = true;
  bool cover = true;
  bool headphones = true;
  bool talk = true;
  bool genre_lookup = true;
  std::string discord_url;
  std::string discord_token;
};

struct AdultSection {
  bool enabled = false;
  // One bit per scene: 255 sets bits 0 to 7, so bit 8 and above start cleared.
  uint16_t scenes = 255;
  std::string pin_hash;
  std::string pin_salt;
};

struct WifiSection {
  std::string ssid;
  std::string password;
};

struct SecuritySection {
  std::string password_hash;
  std::string salt;
};

struct WidgetSlot {
  std::string widget;
  WidgetSize size = kDefaultPageSize;
  // JSON text, not a parsed value; write_widget_slot puts an empty object in place of text that
  // does not parse to an object.
  std::string settings = "{}";
};

struct Settings {
  std::string language = "en";
  std::string character = "tavik";
  std::string name;
  // A POSIX rule, where the sign counts westward: CET-1 is one hour ahead of UTC. Summer time runs
  // from the last Sunday of March to the last Sunday of October at 03:00.
  std::string timezone = "CET-1CEST,M3.5.0,M10.5.0/3";
  std::string timezone_id;
  std::string ntp_server = "pool.ntp.org";
  uint8_t brightness = 80;
  bool sound = true;
  uint8_t volume = 60;
  AudioSection audio;
  MoodSection mood;
  ModulesSection modules;
  WeatherSection weather;
  HaSection home_assistant;
  ClaudeSection claude;
  MemorySection memory;
  AccessoriesSection accessories;
  VoiceSection voice;
  CalendarSection calendar;
  MusicSection music;
  AdultSection adult;
  std::string network_name = "quillop";
  WifiSection wifi;
  SecuritySection security;
  WidgetSlot home{"clock", kDefaultHomeSize, "{}"};
  // A new record has one page, a full-size clock.
  std::vector<WidgetSlot> pages{WidgetSlot{"clock", kDefaultPageSize, "{}"}};
};

}  // namespace vormelind
