/*
 * Chooses the words and the icon that stand for an entity's state. Both choices go from the
 * specific to the general: the text tries the missing states, then the binary sensor words, then
 * the general words, and ends with the raw state; the icon tries the user's setting, then the
 * device class, then the domain. The tables are constant and no state is kept between calls, so
 * the same arguments give the same result.
 */
#include "home_assistant/ha_display.h"

#include <array>
#include <cstring>

namespace vormelind {
namespace {

// The position in this list is the icon's number, so the order must match HaIcon. A count raised
// without a name added here would leave a null entry, which find_icon() would pass to strcmp.
constexpr std::array<const char*, kHaIconCount> kIconNames = {
    "chart",  "thermometer", "droplet", "bolt",   "bulb", "plug", "door", "door_open",
    "window", "window_open", "person",  "battery", "sun", "star", "play", "bell",
};

struct StateWords {
  std::string_view state;
  const char* german;
  const char* english;
};

constexpr StateWords kGeneralWords[] = {
    {"on", "An", "On"},
    {"off", "Aus", "Off"},
    {"home", "Zuhause", "Home"},
    {"not_home", "Unterwegs", "Away"},
    {"open", "Offen", "Open"},
    {"closed", "Zu", "Closed"},
    {"opening", "Öffnet", "Opening"},
    {"closing", "Schließt", "Closing"},
    {"locked", "Abgeschlossen", "Locked"},
    {"unlocked", "Offen", "Unlocked"},
    {"playing", "Spielt", "Playing"},
    {"paused", "Pause", "Paused"},
    {"idle", "Bereit", "Idle"},
    {"standby", "Bereit", "Standby"},
    {"above_horizon", "Sonne oben", "Sun up"},
    {"below_horizon", "Sonne unten", "Sun down"},
};

// A binary sensor's on and off, named after what it senses.
struct SensorWords {
  // Rows with fewer than four classes are padded with empty views, which listed() must not match.
  std::array<std::string_view, 4> classes;
  StateWords on;
  StateWords off;
};

// Rows are tried in order and the first one that lists the class decides, so a class belongs in
// one row only.
constexpr SensorWords kSensorWords[] = {
    {{"door", "window", "opening", "garage_door"},
     {"on", "Offen", "Open"},
     {"off", "Zu", "Closed"}},
    {{"motion", "occupancy", "presence"}, {"on", "Erkannt", "Detected"}, {"off", "Ruhig", "Clear"}},
    {{"moisture"}, {"on", "Nass", "Wet"}, {"off", "Trocken", "Dry"}},
    {{"smoke", "gas", "problem", "safety"},
     {"on", "Alarm!", "Alarm!"},
     {"off", "Alles gut", "OK"}},
};

template <size_t N>
bool listed(std::string_view word, const std::array<std::string_view, N>& list) {
  // An entity without a device class would otherwise match the empty padding of a shorter row and,
  // as a plain binary sensor, read "Detected" instead of "On".
  if (word.empty()) return false;
  for (std::string_view item : list) {
    if (item == word) return true;
  }
  return false;
}

const char* pick(const StateWords& words, bool german) {
  return german ? words.german : words.english;
}

// Decides between the closed and open forms of the door and window icons. "opening" counts as open
// already, "closing" does not.
bool is_active_state(std::string_view state) {
  constexpr std::array<std::string_view, 6> kActive = {"on",      "open",    "home",
                                                       "opening", "playing", "unlocked"};
  return listed(state, kActive);
}

int find_icon(const char* name) {
  for (size_t i = 0; i < kIconNames.size(); ++i) {
    if (std::strcmp(kIconNames[i], name) == 0) return static_cast<int>(i);
  }
  return -1;
}

uint8_t icon(HaIcon which) { return static_cast<uint8_t>(which); }

// Gives kHaIconCount, which is no icon's number, when the class is empty or not known here, so
// that the caller can go on to the domain. The active flag matters for doors and windows alone.
uint8_t icon_by_device_class(std::string_view device_class, bool active) {
  constexpr std::array<std::string_view, 2> kWet = {"humidity", "moisture"};
  constexpr std::array<std::string_view, 4> kElectric = {"power", "energy", "current", "voltage"};
  constexpr std::array<std::string_view, 3> kPresence = {"motion", "occupancy", "presence"};
  constexpr std::array<std::string_view, 3> kDoors = {"door", "opening", "garage_door"};
  if (device_class == "temperature") return icon(HaIcon::Thermometer);
  if (listed(device_class, kWet)) return icon(HaIcon::Droplet);
  if (listed(device_class, kElectric)) return icon(HaIcon::Bolt);
  if (device_class == "battery") return icon(HaIcon::Battery);
  if (device_class == "illuminance") return icon(HaIcon::Sun);
  if (listed(device_class, kPresence)) return icon(HaIcon::Person);
  if (listed(device_class, kDoors)) return icon(active ? HaIcon::DoorOpen : HaIcon::Door);
  if (device_class == "window") return icon(active ? HaIcon::WindowOpen : HaIcon::Window);
  return kHaIconCount;
}

// The last step of the choice, so it has to give a real icon: a domain not named here gets the
// chart.
uint8_t icon_by_domain(std::string_view domain) {
  constexpr std::array<std::string_view, 3> kPlugs = {"switch", "input_boolean", "fan"};
  constexpr std::array<std::string_view, 3> kBells = {"button", "input_button", "event"};
  constexpr std::array<std::string_view, 2> kPeople = {"person", "device_tracker"};
  if (domain == "light") return icon(HaIcon::Bulb);
  if (listed(domain, kPlugs)) return icon(HaIcon::Plug);
  if (domain == "scene") return icon(HaIcon::Star);
  if (domain == "script") return icon(HaIcon::Play);
  if (listed(domain, kBells)) return icon(HaIcon::Bell);
  if (listed(domain, kPeople)) return icon(HaIcon::Person);
  return icon(HaIcon::Chart);
}

}  // namespace

// A number out of range gives an empty text, not null, so the result can be used as a C string.
const char* ha_icon_name(uint8_t icon) { return icon < kHaIconCount ? kIconNames[icon] : ""; }

std::string ha_state_text(std::string_view domain, std::string_view device_class,
                          std::string_view state, bool german) {
  // These two come before the sensor words and apply to every domain.
  if (state == "unavailable") return german ? "Nicht verfügbar" : "Unavailable";
  if (state == "unknown") return german ? "Unbekannt" : "Unknown";
  // Limited to on and off because the else branch below takes anything but "on" as off. A motion
  // sensor that is "on" reads "Erkannt" in German, while a light that is "on" reads "An".
  if (domain == "binary_sensor" && (state == "on" || state == "off")) {
    for (const SensorWords& sensor : kSensorWords) {
      if (!listed(device_class, sensor.classes)) continue;
      return pick(state == "on" ? sensor.on : sensor.off, german);
    }
  }
  // Also reached by a binary sensor whose class is in no row; it then reads plain "On" or "Off".
  for (const StateWords& words : kGeneralWords) {
    if (words.state == state) return pick(words, german);
  }
  // Numbers and other states without a word are shown as they came, for example "21.5".
  return std::string(state);
}

uint8_t pick_ha_icon(const char* icon_setting, std::string_view domain,
                     std::string_view device_class, std::string_view state) {
  const bool active = is_active_state(state);
  // Null and "auto" both mean that the icon follows from the entity.
  if (icon_setting != nullptr && std::strcmp(icon_setting, "auto") != 0) {
    const int named = find_icon(icon_setting);
    // The plain door and window follow the state: "door" with state "on" becomes the open door. A
    // setting of "door_open" is not turned back and stays open when the state is "closed".
    if (named == icon(HaIcon::Door) && active) return icon(HaIcon::DoorOpen);
    if (named == icon(HaIcon::Window) && active) return icon(HaIcon::WindowOpen);
    // A name not in the list gave -1 and falls through to the automatic choice.
    if (named >= 0) return static_cast<uint8_t>(named);
  }
  // The class wins over the domain: a switch of class "power" gets the bolt, and one without a
  // class gets the plug.
  const uint8_t by_class = icon_by_device_class(device_class, active);
  if (by_class < kHaIconCount) return by_class;
  return icon_by_domain(domain);
}

}  // namespace vormelind
