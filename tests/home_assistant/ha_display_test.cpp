/*
 * Checks how an entity's domain, device class and state become a display word in two languages and
 * an icon, and how an icon number becomes a name. The first two tests walk tables in which many
 * rows would satisfy more than one rule, so the expected value shows which rule comes first. The
 * functions get all their input as arguments, and the rows do not depend on each other.
 */
#include "home_assistant/ha_display.h"

#include <gtest/gtest.h>

namespace {

using vormelind::HaIcon;

TEST(HaStateText, RulesInOrder) {
  struct Case {
    const char* domain;
    const char* device_class;
    const char* state;
    // Both languages are listed because one word does not follow from the other: "unlocked" is
    // "Offen" in German, the same word as an open door, but "Unlocked" in English.
    const char* german;
    const char* english;
  };
  const Case cases[] = {
      // Unavailable and unknown win over everything else.
      {"binary_sensor", "door", "unavailable", "Nicht verfügbar", "Unavailable"},
      {"sensor", "", "unknown", "Unbekannt", "Unknown"},
      // Binary sensors by device class.
      {"binary_sensor", "door", "on", "Offen", "Open"},
      {"binary_sensor", "garage_door", "off", "Zu", "Closed"},
      {"binary_sensor", "presence", "on", "Erkannt", "Detected"},
      {"binary_sensor", "motion", "off", "Ruhig", "Clear"},
      {"binary_sensor", "moisture", "on", "Nass", "Wet"},
      {"binary_sensor", "moisture", "off", "Trocken", "Dry"},
      {"binary_sensor", "smoke", "on", "Alarm!", "Alarm!"},
      {"binary_sensor", "safety", "off", "Alles gut", "OK"},
      // Other classes, and the same classes in other domains, take the
      // general words.
      {"binary_sensor", "battery", "on", "An", "On"},
      {"binary_sensor", "", "off", "Aus", "Off"},
      {"switch", "door", "on", "An", "On"},
      {"person", "", "not_home", "Unterwegs", "Away"},
      {"cover", "", "closing", "Schließt", "Closing"},
      {"lock", "", "unlocked", "Offen", "Unlocked"},
      {"media_player", "", "standby", "Bereit", "Standby"},
      {"sun", "", "below_horizon", "Sonne unten", "Sun down"},
      // Anything else stays as it came, case and all.
      {"sensor", "temperature", "21.5", "21.5", "21.5"},
      {"light", "", "On", "On", "On"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.domain) + " " + c.device_class + " " + c.state);
    // The last argument picks the language, true for German and false for English.
    EXPECT_EQ(vormelind::ha_state_text(c.domain, c.device_class, c.state, true), c.german);
    EXPECT_EQ(vormelind::ha_state_text(c.domain, c.device_class, c.state, false), c.english);
  }
}

TEST(PickHaIcon, OptionThenDeviceClassThenDomain) {
  struct Case {
    const char* setting;
    const char* domain;
    const char* device_class;
    const char* state;
    HaIcon icon;
  };
  // A row such as "lamp", light, temperature shows the order: "lamp" is no icon name, so the
  // device class decides and gives Thermometer, although the domain alone would give Bulb. The
  // "door" setting follows the state, whereas "door_open" stays open even when the state is "off".
  // A sensor class without an icon of its own, like pm25, ends at Chart.
  const Case cases[] = {
      // A named icon wins; doors and windows open while the state is active.
      {"door", "sensor", "", "on", HaIcon::DoorOpen},
      {"door", "sensor", "", "off", HaIcon::Door},
      {"window", "binary_sensor", "", "open", HaIcon::WindowOpen},
      {"star", "light", "temperature", "on", HaIcon::Star},
      {"door_open", "", "", "off", HaIcon::DoorOpen},
      // "auto", none and unknown names choose: device class before domain.
      {"auto", "sensor", "temperature", "21", HaIcon::Thermometer},
      {nullptr, "sensor", "humidity", "40", HaIcon::Droplet},
      {"lamp", "light", "temperature", "on", HaIcon::Thermometer},
      {"Star", "scene", "", "", HaIcon::Star},
      {"auto", "sensor", "voltage", "230", HaIcon::Bolt},
      {"auto", "sensor", "battery", "80", HaIcon::Battery},
      {"auto", "sensor", "illuminance", "300", HaIcon::Sun},
      {"auto", "binary_sensor", "occupancy", "on", HaIcon::Person},
      {"auto", "binary_sensor", "garage_door", "opening", HaIcon::DoorOpen},
      {"auto", "binary_sensor", "window", "off", HaIcon::Window},
      {"auto", "binary_sensor", "window", "on", HaIcon::WindowOpen},
      {"auto", "light", "", "off", HaIcon::Bulb},
      {"auto", "fan", "", "on", HaIcon::Plug},
      {"auto", "script", "", "off", HaIcon::Play},
      {"auto", "event", "", "", HaIcon::Bell},
      {"auto", "input_button", "", "", HaIcon::Bell},
      {"auto", "device_tracker", "", "home", HaIcon::Person},
      {"auto", "", "", "", HaIcon::Chart},
      {"auto", "sensor", "pm25", "12", HaIcon::Chart},
  };
  for (const Case& c : cases) {
    // The setting may be null, and building a std::string from a null pointer is undefined, so the
    // trace text puts "(none)" in its place.
    SCOPED_TRACE(std::string(c.setting != nullptr ? c.setting : "(none)") + " " + c.domain + " " +
                 c.device_class + " " + c.state);
    // The picker returns a plain number, so the expected enum value is cast before the comparison.
    EXPECT_EQ(vormelind::pick_ha_icon(c.setting, c.domain, c.device_class, c.state),
              static_cast<uint8_t>(c.icon));
  }
}

// Valid numbers run from 0 to 15. The first number past the end gives an empty string and not a
// null pointer, which EXPECT_STREQ would report as different from "".
TEST(HaIconNames, SixteenInTableOrder) {
  EXPECT_STREQ(vormelind::ha_icon_name(0), "chart");
  EXPECT_STREQ(vormelind::ha_icon_name(7), "door_open");
  EXPECT_STREQ(vormelind::ha_icon_name(15), "bell");
  EXPECT_STREQ(vormelind::ha_icon_name(16), "");
}

}  // namespace
