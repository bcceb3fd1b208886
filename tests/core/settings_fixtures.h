/*
 * Gives the loader and reader tests a filled record and a way to compare records by their stored
 * text. Two records count as equal when that text matches, so a field the writer leaves out is not
 * covered by such a comparison.
 */
#pragma once

#include <string>

#include "core/settings.h"
#include "core/settings_document.h"

namespace vormelind::testing {

// The document as the store writes it, secrets included.
inline std::string stored(const Settings& s) { return write_settings(s, true); }

// Every field away from its default, every list filled, every secret set,
// and every value one the reader accepts.
inline Settings full_settings() {
  Settings s;
  s.language = "de";
  s.character = "other";
  // The quotes force escaping, and the ü in the weather place below adds non-ASCII text to the
  // round trip.
  s.name = "Quill \"the\" Ghost";
  s.timezone = "EST5EDT,M3.2.0,M11.1.0";
  s.timezone_id = "America/New_York";
  s.ntp_server = "time.example.org";
  s.brightness = 33;
  s.sound = false;
  s.volume = 7;
  // The braces here and below fill fields by position, so reordering members of these structs
  // changes what the values mean.
  s.audio = {false, false, true, true, 99};
  s.mood = {22, 6, false, false, false, 45, 10, 600};
  s.modules = {true, true, true, true, true, true};
  s.weather = {true, 48.137154, -11.5, "München", -7, 31, 60};
  s.home_assistant.url = "http://ha.local:8123";
  s.home_assistant.token = "abc.def";
  s.home_assistant.rules = {
      {"sensor.door", "open|on", "sun.sun", "below_horizon", Reaction::Alert, "Door!", 120},
      {"sensor.temp", ">25", "", "", Reaction::Happy, "Warm", 0},
  };
  // 0x55 sets bits 0, 2, 4 and 6, so neighbouring flags differ and a shifted bit would show.
  s.claude = {0x55, false, 200};
  s.memory = {false, false, "rare"};
  s.accessories = {{"bow", "crown"}, true};
  s.voice = {"http://voice.local:8080", "de", Gesture::Button, {"light.desk", "script.night"}};
  s.calendar = {CalendarSourceKind::Ical, {"calendar.home", "calendar.work"},
                "https://cal.example.org/feed.ics", 30, false, false, 3};
  s.music = {{"media_player.kitchen"}, false, false, false, false, false,
             "http://bot.local:3000", "tok-123"};
  // The reader accepts enabled only with both a hash and a salt, so neither may be emptied here.
  s.adult = {true, 0x0f, "ff00", "a1b2"};
  s.network_name = "ghost-1";
  s.wifi = {"home", "pass word"};
  s.security = {"0123", "4567"};
  s.home = {"timer", WidgetSize::Small, R"({"mode":"pomodoro"})"};
  s.pages = {{"weather", WidgetSize::Full, R"({"unit":"f","show_feels":false})"},
             {"ha_value", WidgetSize::Full, R"({"entity":"sensor.temp"})"}};
  return s;
}

}  // namespace vormelind::testing
