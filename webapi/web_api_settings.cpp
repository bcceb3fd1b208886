/*
 * Checks a settings body, merges it into a copy of the stored settings and saves the copy in one
 * step. put_settings runs check_settings_member over each member and stops at the first refusal,
 * with the field and reason in a FieldError. After reading the body it settles what depends on
 * several fields: zone and rule, widget sizes and options, and tokens whose address has moved.
 * These steps need both the old and the new settings, so they come after the merge and before
 * apply_settings. The answer is written from what the device then holds.
 */
#include <string>

#include "character/character_def.h"
#include "core/json.h"
#include "core/settings_block_walk.h"
#include "core/settings_checks.h"
#include "core/settings_document.h"
#include "core/settings_reader.h"
#include "core/settings_validation.h"
#include "core/text_helpers.h"
#include "core/time_zone_table.h"
#include "core/tz_rule.h"
#include "webapi/service_credentials.h"
#include "webapi/web_api.h"

// PUT "/api/settings": every given member is checked in body order before
// anything changes; only a fully accepted body reaches the device.
namespace vormelind {

namespace {

constexpr int32_t kMaxLatitude = 90;
constexpr int32_t kMaxLongitude = 180;

// The two night hours are checked one by one and not against each other, so a night from 22 to 6
// passes. A member not named here is refused as unknown.
bool check_mood(const Json& value, FieldError& error) {
  return walk_block(&value, "mood", error, [&](const std::string& key, const Json& member,
                                               const std::string& path) {
    if (key == "night_start_hour" || key == "night_end_hour") {
      return check_number_range(&member, 0, 23, path, error);
    }
    if (key == "ignore_minutes") return check_number_range(&member, 1, 1440, path, error);
    if (key == "night_dim" || key == "dreams" || key == "sleep") {
      return require_bool(&member, path, error);
    }
    if (key == "sleep_day_min") return check_number_range(&member, 5, 240, path, error);
    if (key == "sleep_night_min") return check_number_range(&member, 1, 120, path, error);
    return field_failure(error, path, "unknown");
  });
}

// A coordinate: null or a number within [-limit, limit].
bool check_coordinate(const Json& value, int32_t limit, const std::string& path,
                      FieldError& error) {
  // Null is a valid value here and means that no coordinate is set. The limits themselves are
  // allowed: 90 passes as a latitude, 90.5 is out of range.
  if (value.is_null()) return true;
  if (!value.is_number()) return field_failure(error, path, "type");
  double number = value.get<double>();
  if (number < -limit || number > limit) return field_failure(error, path, "range");
  return true;
}

// Checks one member alone. The cold and hot ranges overlap between 10 and 20, which is why
// check_weather has to compare the two afterwards.
bool check_weather_member(const std::string& key, const Json& member, const std::string& path,
                          FieldError& error) {
  if (key == "lat") return check_coordinate(member, kMaxLatitude, path, error);
  if (key == "lon") return check_coordinate(member, kMaxLongitude, path, error);
  if (key == "place") return check_string(&member, 0, 64, path, error);
  if (key == "cold_c") return check_number_range(&member, -30, 20, path, error);
  if (key == "hot_c") return check_number_range(&member, 10, 45, path, error);
  if (key == "windy_kmh") return check_number_range(&member, 5, 150, path, error);
  return field_failure(error, path, "unknown");
}

// The weather block's members, then the block as a whole: the coordinates
// come as a pair and the cold threshold stays below the hot one.
bool check_weather(const Json& value, const WeatherSection& current, FieldError& error) {
  if (!walk_block(&value, "weather", error, [&](const std::string& key, const Json& member,
                                                const std::string& path) {
        return check_weather_member(key, member, path, error);
      })) {
    return false;
  }

  // The walk has passed by now, so a member found here has a valid type. Leaving out both
  // coordinates is fine; giving one alone is refused, and the error names the one left out.
  const Json* lat = json_member(value, "lat");
  const Json* lon = json_member(value, "lon");
  if (lat != nullptr && lon == nullptr) return field_failure(error, "weather.lon", "empty");
  if (lon != nullptr && lat == nullptr) return field_failure(error, "weather.lat", "empty");
  // The two tests above make sure that lon is there whenever lat is, so it can be read here. A
  // null latitude with a longitude of 13.4 is refused at "weather.lat".
  if (lat != nullptr && lat->is_null() != lon->is_null()) {
    return field_failure(error, lat->is_null() ? "weather.lat" : "weather.lon", "empty");
  }

  // Starts from the stored thresholds, so a body with only one of them is compared with the stored
  // other. With a stored hot_c of 15, a cold_c of 18 alone is refused, and so is an equal 15.
  int32_t cold = current.cold_c;
  int32_t hot = current.hot_c;
  json_get_integer(json_member(value, "cold_c"), cold);
  json_get_integer(json_member(value, "hot_c"), hot);
  if (cold >= hot) return field_failure(error, "weather.cold_c", "order");
  return true;
}

// True when the body names a new token in `section`: a non-empty string.
bool brings_token(const Json& body, const char* section, const char* token_key) {
  // An empty string does not count as a new token, so it cannot stop the stored one from being
  // dropped.
  const Json* given = json_member(json_member(body, section), token_key);
  return json_is_string(given) && !given->get_ref<const std::string&>().empty();
}

// A stored token goes only to the scheme, host and port it was given for:
// when the address moves elsewhere and the body brings no token, it is
// dropped, and its field path is added to `dropped`.
void drop_moved_token(const Json& body, const char* section, const char* token_key,
                      const std::string& old_url, const std::string& new_url, std::string& token,
                      Json& dropped) {
  // Nothing to do without a token, with an unchanged address, or when the body brings a token
  // meant for the new address.
  if (token.empty() || new_url == old_url || brings_token(body, section, token_key)) return;
  // A new path on the same service keeps the token; moving from port 8123 to 8124 clears it.
  if (same_service_origin(new_url, old_url)) return;
  // Clears the token in the copy being prepared; the device's settings change only when that copy
  // is applied.
  token.clear();
  dropped.push_back(std::string(section) + "." + token_key);
}

}  // namespace

// Characters without an id are skipped, so they can never be chosen.
bool WebApi::knows_character(std::string_view id) const {
  for (size_t i = 0; i < character_count_; ++i) {
    const char* character_id = characters_[i]->id;
    if (character_id != nullptr && id == character_id) return true;
  }
  return false;
}

// Switching a module on needs its service on this device, by the same test that get_modules
// reports. Claude and weather are always available.
bool WebApi::check_modules(const Json& value, FieldError& error) {
  return walk_block(&value, "modules", error, [&](const std::string& key, const Json& member,
                                                  const std::string& path) {
    bool available = true;
    if (key == "voice") {
      available = device_->voice() != nullptr;
    } else if (key == "music") {
      available = device_->music() != nullptr;
    } else if (key == "home_assistant") {
      available = device_->home_assistant() != nullptr;
    } else if (key == "calendar") {
      available = device_->calendar() != nullptr;
    } else if (key != "claude" && key != "weather") {
      return field_failure(error, path, "unknown");
    }
    if (!require_bool(&member, path, error)) return false;
    // Reads from left to right: switching off always passes, switching on passes when the module
    // is available, and otherwise the failure is recorded and false returned. A device without
    // voice thus accepts false for it and refuses true.
    return !member.get<bool>() || available || field_failure(error, path, "not_available");
  });
}

// Sorts a top-level member to its check. Simple values and the mood, modules and weather blocks
// are handled here, the rest goes to validate_settings_block. On false the error holds the field
// and reason for the answer.
bool WebApi::check_settings_member(const std::string& key, const Json& value, FieldError& error) {
  const Settings& current = device_->settings();
  // Accepted with any value, so that a document which carries its version can be sent back.
  if (key == "version") return true;
  if (key == "language") {
    if (!value.is_string()) return field_failure(error, key, "type");
    const std::string& language = value.get_ref<const std::string&>();
    return language == "de" || language == "en" || field_failure(error, key, "range");
  }
  if (key == "character") {
    if (!value.is_string()) return field_failure(error, key, "type");
    return knows_character(value.get_ref<const std::string&>()) ||
           field_failure(error, key, "unknown");
  }
  if (key == "name") return check_string(&value, 0, 24, key, error);
  if (key == "timezone") {
    // The length and type check comes first, because get_ref below needs a string.
    if (!check_string(&value, 1, 64, key, error)) return false;
    TzRule rule;
    return parse_posix_tz(whole_c_str(value.get_ref<const std::string&>()), rule) ||
           field_failure(error, key, "range");
  }
  if (key == "timezone_id") {
    if (!check_string(&value, 0, 40, key, error)) return false;
    const std::string& zone = value.get_ref<const std::string&>();
    // An empty id is allowed and means that no zone is named.
    return zone.empty() || find_time_zone(whole_c_str(zone)) != nullptr ||
           field_failure(error, key, "unknown");
  }
  if (key == "ntp_server") return check_string(&value, 1, 64, key, error);
  if (key == "brightness") return check_number_range(&value, 5, 100, key, error);
  if (key == "volume") return check_number_range(&value, 0, 100, key, error);
  if (key == "sound") return require_bool(&value, key, error);
  if (key == "mood") return check_mood(value, error);
  if (key == "modules") return check_modules(value, error);
  if (key == "weather") return check_weather(value, current.weather, error);
  // Named so that they are refused as forbidden and not as unknown. The network has its own
  // handler, put_wifi.
  if (key == "wifi" || key == "security" || key == "adult") {
    return field_failure(error, key, "forbidden");
  }
  // The block check tells a bad block, which has filled the error already, from a name it does not
  // know, which falls through to "unknown".
  switch (validate_settings_block(key, value, device_->journal(), error)) {
    case BlockCheck::Passed:
      return true;
    case BlockCheck::Failed:
      return false;
    case BlockCheck::NotABlock:
      break;
  }
  return field_failure(error, key, "unknown");
}

ApiResponse WebApi::put_settings(const ApiRequest& request) {
  Json body;
  if (json_parse(request.body, body) != JsonError::None || !body.is_object()) {
    return error_response(400, "invalid_json");
  }
  FieldError error;
  // The first member that fails ends the request, and nothing has been changed up to here.
  for (const auto& [key, value] : body.items()) {
    if (!check_settings_member(key, value, error)) {
      return refusal_response(error.field, error.reason);
    }
  }

  const Settings& current = device_->settings();
  // Work goes on in a copy, so members the body leaves out keep their stored value, and current
  // stays as it was for the comparisons below.
  Settings settings = current;
  read_settings_document(body, settings);

  const Json* zone_id = json_member(body, "timezone_id");
  const TimeZoneEntry* zone = nullptr;
  if (json_is_string(zone_id) && !zone_id->get_ref<const std::string&>().empty()) {
    zone = find_time_zone(whole_c_str(zone_id->get_ref<const std::string&>()));
    if (zone != nullptr) {  // checked above; an alias gives way to its zone
      settings.timezone_id = zone->name;
      // A named zone sets the rule too, even over a "timezone" in the same body, so id and rule
      // cannot disagree.
      settings.timezone = zone->rule;
    }
  } else if (json_is_string(json_member(body, "timezone")) && !settings.timezone_id.empty()) {
    // Only the rule was given. The stored id stays if its zone has exactly this rule; otherwise it
    // is cleared, or it would name a zone the clock no longer follows.
    zone = find_time_zone(whole_c_str(settings.timezone_id));
    if (zone == nullptr || settings.timezone != zone->rule) settings.timezone_id.clear();
  }

  const Json* home = json_member(body, "home");
  if (json_is_object(home)) {
    // The size follows from the place, not from the body: the home widget is always small, and the
    // pages below are always full.
    settings.home.size = WidgetSize::Small;
    const Json* options = json_member(home, "settings");
    // Options belong to one widget. When the widget changes and the body brings no options, or
    // null, the old ones are replaced by an empty object.
    if (settings.home.widget != current.home.widget && (options == nullptr || options->is_null())) {
      settings.home.settings = "{}";
    }
  }
  for (WidgetSlot& page : settings.pages) page.size = WidgetSize::Full;

  // Collects the field paths of the cleared tokens for the answer. Both calls must come before the
  // settings are applied, while current still holds the old addresses.
  Json dropped = Json::array();
  drop_moved_token(body, "home_assistant", "token", current.home_assistant.url,
                   settings.home_assistant.url, settings.home_assistant.token, dropped);
  drop_moved_token(body, "music", "discord_token", current.music.discord_url,
                   settings.music.discord_url, settings.music.discord_token, dropped);

  // The one place where the device's settings change; until here each refusal leaves them
  // untouched.
  if (!device_->apply_settings(settings)) return error_response(500, kSaveFailed);
  ApiResponse response;
  response.body = write_settings(device_->settings(), false);
  if (!dropped.empty()) {
    // The document as always, and last the tokens that must be entered again.
    response.body.pop_back();
    // The closing brace was just removed, so the new member can be added as text: {"a":1} becomes
    // {"a":1,"tokens_dropped":["music.discord_token"]}. This relies on the document being an
    // object that ends in its brace and has at least one member.
    response.body += ",\"tokens_dropped\":" + json_write(dropped) + "}";
  }
  return response;
}

}  // namespace vormelind
