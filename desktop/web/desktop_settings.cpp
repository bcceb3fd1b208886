/*
 * Converts the desktop settings between a record and its stored JSON text, and serves the music
 * switch to the web page. Reading is lenient field by field, so an old or damaged document still
 * gives a usable record, while writing puts out the whole record. A change from the web reaches
 * the live record only after it has been stored.
 */
#include "desktop/web/desktop_settings.h"

#include "core/json.h"
#include "core/platform_services.h"
#include "webapi/web_api.h"

namespace tavik {
namespace {

using vormelind::Json;

constexpr const char* kStorageKey = "desktop";

// The result of the read decides, so the fallback is returned on failure whatever value holds by
// then.
int32_t integer_or(const Json& object, const char* key, int32_t fallback) {
  int32_t value = fallback;
  return vormelind::json_get_integer(vormelind::json_member(object, key), value) ? value
                                                                                  : fallback;
}

// The type is tested before the value is fetched, so a number or string under the key gives the
// fallback.
bool bool_or(const Json& object, const char* key, bool fallback) {
  const Json* value = vormelind::json_member(object, key);
  return vormelind::json_is_bool(value) ? value->get<bool>() : fallback;
}

std::string string_or_empty(const Json& object, const char* key) {
  const Json* value = vormelind::json_member(object, key);
  return vormelind::json_is_string(value) ? value->get<std::string>() : std::string();
}

double number_or(const Json& object, const char* key, double fallback) {
  const Json* value = vormelind::json_member(object, key);
  return vormelind::json_is_number(value) ? value->get<double>() : fallback;
}

// Overwrites the whole place: keys missing from a partial one take these defaults, not the values
// the record had.
void read_place(const Json& object, Placement& place) {
  place.present = true;
  place.monitor = string_or_empty(object, "monitor");
  place.device = string_or_empty(object, "device");
  place.x = number_or(object, "x", 0.9);
  place.y = number_or(object, "y", 1.0);
  place.monitor_w = integer_or(object, "monitor_w", 0);
  place.monitor_h = integer_or(object, "monitor_h", 0);
}

}  // namespace

bool parse_desktop_settings(const std::string& text, DesktopSettings& settings) {
  Json document;
  if (vormelind::json_parse(text, document) != vormelind::JsonError::None) return false;
  // Not an object: every plain field takes its default, the place stays.
  Json empty = Json::object();
  // Both choices are named objects of one type, so this binds to one of them without copying the
  // document.
  const Json& object = document.is_object() ? document : empty;
  int32_t size = integer_or(object, "size", 3);
  // The unsigned subtraction tests both ends at once: 2, 3 and 4 give 0, 1 and 2 and pass; 5 gives
  // 3, and 1 or a negative number wraps to a huge value, so those become 3.
  settings.size = static_cast<uint32_t>(size) - 2u < 3u ? size : 3;
  settings.wait_for_monitor = bool_or(object, "wait_for_monitor", false);
  settings.pc_music = bool_or(object, "pc_music", true);
  settings.intro_done = bool_or(object, "intro_done", false);
  settings.weather_hint_done = bool_or(object, "weather_hint_done", false);
  settings.last_version = string_or_empty(object, "last_version");
  const Json* place = vormelind::json_member(object, "place");
  if (vormelind::json_is_object(place)) read_place(*place, settings.place);
  return true;
}

std::string desktop_settings_json(const DesktopSettings& settings) {
  Json document = Json::object();
  document["size"] = settings.size;
  document["wait_for_monitor"] = settings.wait_for_monitor;
  document["pc_music"] = settings.pc_music;
  document["intro_done"] = settings.intro_done;
  document["weather_hint_done"] = settings.weather_hint_done;
  document["last_version"] = settings.last_version;
  // Left out when not present, because reading marks any stored place object as present.
  if (settings.place.present) {
    const Placement& place = settings.place;
    document["place"] = Json{{"monitor", place.monitor}, {"device", place.device},
                             {"x", place.x},           {"y", place.y},
                             {"monitor_w", place.monitor_w}, {"monitor_h", place.monitor_h}};
  }
  return vormelind::json_write(document);
}

// When nothing can be read or the text does not parse, the record keeps what the caller put in it.
void load_desktop_settings(DesktopSettings& settings) {
  std::string text;
  if (!sim::storage_read(kStorageKey, text)) return;
  if (!parse_desktop_settings(text, settings)) sim::log_printf("desktop.json: ignored (not valid)\n");
}

bool save_desktop_settings(const DesktopSettings& settings) {
  if (sim::storage_write(kStorageKey, desktop_settings_json(settings))) return true;
  sim::log_printf("desktop: could not write desktop.json\n");
  return false;
}

vormelind::ApiResponse handle_desktop_api(DesktopSettings& settings, vormelind::WebApi& api,
                                          const vormelind::ApiRequest& request) {
  // Who may reach the settings may reach these.
  if (std::optional<vormelind::ApiResponse> refusal = api.access_refusal(request)) return *refusal;

  if (request.method == "PUT") {
    Json body;
    const Json* value = nullptr;
    // A body that does not parse leaves value null and so ends in the same 400 answer as a missing
    // or mistyped key.
    if (vormelind::json_parse(request.body, body) == vormelind::JsonError::None) {
      value = vormelind::json_member(body, "pc_music");
    }
    if (!vormelind::json_is_bool(value)) {
      return vormelind::error_response(400, "invalid", "pc_music");
    }
    // Works on a copy, so a failed save answers 500 with the live settings unchanged.
    DesktopSettings next = settings;
    next.pc_music = value->get<bool>();
    if (!save_desktop_settings(next)) return vormelind::error_response(500, vormelind::kSaveFailed);
    settings = next;
  } else if (request.method != "GET") {
    return vormelind::error_response(405, "method_not_allowed");
  }
  // Reached by GET and by a stored PUT, which therefore answers with the new value.
  vormelind::ApiResponse answer;
  vormelind::send_json(answer, 200, Json{{"pc_music", settings.pc_music}});
  return answer;
}

}  // namespace tavik
