/*
 * Builds the read-only answers of the settings page from the device, its settings and the
 * character table, and changes none of them. The handlers share no state of their own and need no
 * order of calls. Optional parts follow the device: get_info leaves out members it has no value
 * for, while get_modules lists each module and marks the ones whose service is absent. Names and
 * zones go through fallbacks, so a missing entry leads to a generic or empty value.
 */
#include <cstdio>

#include "assistant/claude_sessions.h"
#include "character/character_def.h"
#include "core/deadline.h"
#include "core/json.h"
#include "core/text_helpers.h"
#include "core/time_zone_table.h"
#include "core/version.h"
#include "webapi/web_api.h"

// The read-only documents around the settings form: the open status
// document, the module list and the time zones.
namespace vormelind {

namespace {

constexpr const char* kGenericName = "Vormelind";
constexpr uint32_t kClaudeActivityCount = 12;  // "thinking" .. "drink"

Json network_object(const NetworkStatus& network) {
  Json object = Json::object();
  object["setup_mode"] = network.setup_mode;
  object["connected"] = network.connected;
  object["ssid"] = network.ssid;
  object["ip"] = network.ip;
  object["rssi"] = network.rssi;
  object["ap_ssid"] = network.ap_ssid;
  object["ap_ip"] = network.ap_ip;
  object["hostname"] = network.hostname;
  return object;
}

// Bit n of the mask stands for activity n: a mask of 5 has bits 0 and 2 set and gives two names,
// in bit order. Bits from 12 up are ignored.
Json claude_props(uint16_t icons) {
  Json props = Json::array();
  for (uint32_t bit = 0; bit < kClaudeActivityCount; ++bit) {
    if ((icons & (1u << bit)) != 0) props.push_back(claude_activity_name(bit));
  }
  return props;
}

Json module_entry(const char* id, bool available, bool enabled) {
  Json entry = Json::object();
  entry["id"] = id;
  entry["available"] = available;
  entry["enabled"] = enabled;
  return entry;
}

}  // namespace

// Takes one summary for a single moment, so activity, session count and waiting count belong
// together. Props and fireworks come from the device, not from the sessions.
Json WebApi::claude_object(const ClaudeSessions& sessions) const {
  const ClaudeSummary summary = sessions.summary(device_->now_ms());
  Json claude = Json::object();
  claude["activity"] = session_activity_name(summary.activity);
  claude["sessions"] = summary.count;
  claude["waiting"] = summary.waiting_count;
  claude["props"] = claude_props(device_->status_icons());
  claude["fireworks"] = device_->fireworks_active();
  return claude;
}

// The user's own name wins, then the chosen character's name in the set language, then the generic
// one. Any language other than "en" takes the German name.
std::string WebApi::display_name() const {
  const Settings& settings = device_->settings();
  if (!settings.name.empty()) return settings.name;
  for (size_t i = 0; i < character_count_; ++i) {
    const CharacterDef& character = *characters_[i];
    // An entry without an id cannot be chosen, and the null test must come first because the
    // comparison reads the id as a string.
    if (character.id == nullptr || settings.character != character.id) continue;
    const char* name = settings.language == "en" ? character.name_en : character.name_de;
    // The search ends at the first matching id, even when that character has no name in this
    // language; the generic name then stands in.
    return name != nullptr ? name : kGenericName;
  }
  return kGenericName;
}

ApiResponse WebApi::get_info(const ApiRequest& request) {
  const Settings& settings = device_->settings();
  Json info = Json::object();
  info["name"] = display_name();
  info["character"] = settings.character;
  info["language"] = settings.language;
  info["firmware"] = kProductName;
  info["version"] = kCoreVersion;
  // Left out when the platform gives no build id or an empty one, so a reader must treat the
  // member as optional.
  if (const char* build = device_->build_id(); build != nullptr && *build != '\0') {
    info["build"] = build;
  }
  info["platform"] = device_->platform_name();
  info["mood"] = device_->mood_name();
  info["password_set"] = password_set();
  // The access check only fills a flag here. A caller without a login still gets the document and
  // can see from this that it has to log in.
  info["authorized"] = authorize(request) == Access::Allowed;
  info["ota"] = device_->update_supported();
  // Both firmware members depend on the device giving its firmware info; the id is also left out
  // when it is empty.
  if (FirmwareInfo firmware; device_->firmware_info(firmware)) {
    if (!firmware.running.firmware_id.empty()) info["firmware_id"] = firmware.running.firmware_id;
    info["firmware_pending"] = firmware.pending;
  }
  info["uptime_s"] = device_->now_ms() / kSecondMs;
  info["free_heap"] = device_->free_heap();
  if (const ClaudeSessions* sessions = device_->claude()) info["claude"] = claude_object(*sessions);
  info["network"] = network_object(device_->network_status());
  ApiResponse response;
  send_json(response, 200, info);
  return response;
}

// A module is available when its service exists on the device; claude and weather have no such
// test and are always available. Enabled is the stored switch, reported separately, so a module
// can be enabled and yet not available.
ApiResponse WebApi::get_modules(const ApiRequest& /*request*/) {
  const ModulesSection& modules = device_->settings().modules;
  Json list = Json::array();
  list.push_back(module_entry("claude", true, modules.claude));
  list.push_back(
      module_entry("home_assistant", device_->home_assistant() != nullptr, modules.home_assistant));
  list.push_back(module_entry("weather", true, modules.weather));
  list.push_back(module_entry("voice", device_->voice() != nullptr, modules.voice));
  list.push_back(module_entry("calendar", device_->calendar() != nullptr, modules.calendar));
  list.push_back(module_entry("music", device_->music() != nullptr, modules.music));
  ApiResponse response;
  send_json(response, 200, list);
  return response;
}

ApiResponse WebApi::get_timezones(const ApiRequest& /*request*/) {
  const Settings& settings = device_->settings();
  std::string selected;
  const TimeZoneEntry* stored =
      settings.timezone_id.empty() ? nullptr : find_time_zone(whole_c_str(settings.timezone_id));
  // The stored zone id counts only while its rule equals the rule in use. If the two differ, the
  // rule decides: a zone that fits it is looked up, and with none found the id stays empty while
  // "posix" still shows the rule.
  if (stored != nullptr && settings.timezone == stored->rule) {
    selected = settings.timezone_id;
  } else if (const char* zone = zone_for_posix_tz(whole_c_str(settings.timezone))) {
    selected = zone;
  }

  Json zones = Json::array();
  size_t count = 0;
  const TimeZoneEntry* table = time_zone_table(&count);
  for (size_t i = 0; i < count; ++i) zones.push_back(table[i].name);

  Json document = Json::object();
  document["id"] = selected;
  document["posix"] = settings.timezone;
  document["zones"] = std::move(zones);
  ApiResponse response;
  send_json(response, 200, document);
  return response;
}

ApiResponse WebApi::list_characters(const ApiRequest& /*request*/) {
  Json list = Json::array();
  for (size_t i = 0; i < character_count_; ++i) {
    const CharacterDef& character = *characters_[i];
    const std::string id = character.id != nullptr ? character.id : "";
    // Character texts may be null pointers, which must not reach the JSON string constructor; they
    // become empty strings.
    auto text = [](const char* value) { return value != nullptr ? value : ""; };
    Json entry = Json::object();
    entry["id"] = id;
    // A braced list of pairs that each begin with a string becomes a JSON object, here with the
    // keys "de" and "en".
    entry["name"] = Json{{"de", text(character.name_de)}, {"en", text(character.name_en)}};
    entry["description"] =
        Json{{"de", text(character.description_de)}, {"en", text(character.description_en)}};
    entry["preview"] = "/img/" + id + ".png";
    entry["sprite"] = "/img/" + id + "-sprite.png";
    entry["sprite_info"] = "/img/" + id + ".json";
    // Exactly enough for "#", six digits and the terminating zero. The mask below keeps the value
    // to six digits: 0xFF3366CC gives "#3366cc".
    char accent[8];
    std::snprintf(accent, sizeof accent, "#%06x", character.theme.accent & 0xFFFFFFu);
    entry["accent"] = accent;
    list.push_back(std::move(entry));
  }
  ApiResponse response;
  send_json(response, 200, list);
  return response;
}

}  // namespace vormelind
