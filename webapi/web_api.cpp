/*
 * Takes each request of the settings page and the API to the method that answers it. Paths under
 * "/api/" go through a size check, two open routes, a table lookup and the access check before a
 * handler runs; other paths are served as page files. Handlers reach the device through one
 * DeviceControl pointer and share the list of login tokens. That state has no lock, so calls have
 * to stay on one thread.
 */
#include "webapi/web_api.h"

#include <array>

#include "core/settings_document.h"
#include "core/text_helpers.h"
#include "webapi/widget_catalogue.h"

namespace vormelind {

namespace {

using Handler = ApiResponse (WebApi::*)(const ApiRequest&);

// One path and method pair. Handlers such as handle_music stand in several rows and have to tell
// them apart by the request. The array size below must match the number of rows: a spare element
// would hold a null path, which the router's string comparison cannot take.
struct Route {
  const char* path;
  const char* method;
  Handler handler;
};

// The route table: the open routes "/api/info" and "/api/login" are not in
// it, the router serves them first.
constexpr std::array<Route, 42> kRoutes = {{
    {"/api/logout", "POST", &WebApi::logout},
    {"/api/settings", "GET", &WebApi::get_settings},
    {"/api/settings", "PUT", &WebApi::put_settings},
    {"/api/widgets", "GET", &WebApi::get_widgets},
    {"/api/characters", "GET", &WebApi::list_characters},
    {"/api/modules", "GET", &WebApi::get_modules},
    {"/api/timezones", "GET", &WebApi::get_timezones},
    {"/api/wifi", "PUT", &WebApi::put_wifi},
    {"/api/wifi/scan", "GET", &WebApi::wifi_scan},
    {"/api/password", "PUT", &WebApi::put_password},
    {"/api/event", "POST", &WebApi::post_event},
    {"/api/claude", "GET", &WebApi::get_claude},
    {"/api/restart", "POST", &WebApi::restart},
    {"/api/factory-reset", "POST", &WebApi::factory_reset},
    {"/api/ota", "POST", &WebApi::post_ota},
    {"/api/ota", "GET", &WebApi::get_ota_status},
    {"/api/ota/rollback", "POST", &WebApi::ota_rollback},
    {"/api/weather", "GET", &WebApi::get_weather},
    {"/api/timer", "GET", &WebApi::handle_timer},
    {"/api/timer", "POST", &WebApi::handle_timer},
    {"/api/ha", "GET", &WebApi::get_ha},
    {"/api/ha/test", "GET", &WebApi::ha_test},
    {"/api/ha/test", "POST", &WebApi::ha_test},
    {"/api/ha/entities", "GET", &WebApi::ha_entities},
    {"/api/ha/entities", "POST", &WebApi::ha_entities},
    {"/api/ha/call", "POST", &WebApi::ha_call},
    {"/api/audio", "GET", &WebApi::handle_audio},
    {"/api/audio/test", "POST", &WebApi::handle_audio},
    {"/api/memory", "GET", &WebApi::handle_memory},
    {"/api/memory/reset", "POST", &WebApi::handle_memory},
    {"/api/voice", "GET", &WebApi::handle_voice},
    {"/api/voice/test", "GET", &WebApi::handle_voice},
    {"/api/voice/test", "POST", &WebApi::handle_voice},
    {"/api/calendar", "GET", &WebApi::handle_calendar},
    {"/api/calendar/test", "GET", &WebApi::handle_calendar},
    {"/api/calendar/test", "POST", &WebApi::handle_calendar},
    {"/api/music", "GET", &WebApi::handle_music},
    {"/api/music/test", "GET", &WebApi::handle_music},
    {"/api/music/test", "POST", &WebApi::handle_music},
    {"/api/music/control", "POST", &WebApi::handle_music},
    {"/api/adult", "GET", &WebApi::handle_adult},
    {"/api/adult", "PUT", &WebApi::handle_adult},
}};

}  // namespace

WebApi::WebApi(DeviceControl* device, const CharacterDef* const* characters, size_t character_count,
               const StaticFile* static_files, size_t static_file_count)
    : device_(device),
      characters_(characters),
      character_count_(character_count),
      static_files_(static_files),
      static_file_count_(static_file_count) {}

ApiResponse WebApi::handle_request(const ApiRequest& request) {
  // The trailing slash is part of the test, so plain "/api" is treated as a page path.
  if (request.path.starts_with("/api/")) return route_api(request);
  return serve_page(request);
}

ApiResponse WebApi::route_api(const ApiRequest& request) {
  // Applies to the open routes as well, before any body is parsed. A body of exactly 16384 bytes
  // still passes.
  if (request.body.size() > kMaxApiBodyBytes) return error_response(413, "too_large");
  if (request.path == "/api/info") {
    if (request.method != "GET") return error_response(405, "method_not_allowed");
    return get_info(request);
  }
  // Login has to be answered ahead of the access check, or a client without a token could never
  // get one.
  if (request.path == "/api/login") {
    if (request.method != "POST") return error_response(405, "method_not_allowed");
    return login(request);
  }

  // The two results are kept apart to choose the error: DELETE on "/api/settings" finds the path
  // but no row, which gives 405 instead of 404.
  const Route* match = nullptr;
  bool known_path = false;
  for (const Route& route : kRoutes) {
    // A path can have several rows, so a row with the wrong method does not end the search: PUT on
    // "/api/settings" passes the GET row first.
    if (request.path != route.path) continue;
    known_path = true;
    if (request.method == route.method) {
      match = &route;
      break;
    }
  }
  if (!known_path) return error_response(404, "not_found");
  if (match == nullptr) return error_response(405, "method_not_allowed");
  // Checked only once a row matches, so a mistyped path or method never counts as a failed
  // password attempt. It must stay ahead of the handler call, since the table itself does not mark
  // which routes need a login.
  if (std::optional<ApiResponse> refusal = access_refusal(request)) return *refusal;
  return (this->*match->handler)(request);
}

// Rows whose handler has not been built answer as a device without the
// feature would.
ApiResponse WebApi::not_built(const ApiRequest& /*request*/) {
  return error_response(501, "not_supported");
}

// Ends only the login whose token came with the request; other sessions stay. A caller let in by
// password alone has no token to remove and still gets ok.
ApiResponse WebApi::logout(const ApiRequest& request) {
  const std::string_view token = bearer_token(request);
  for (auto it = tokens_.begin(); it != tokens_.end(); ++it) {
    if (!token.empty() && equal_constant_time(*it, token)) {
      // Erasing invalidates the iterator, so the loop must stop here.
      tokens_.erase(it);
      break;
    }
  }
  ApiResponse response;
  send_ok(response);
  return response;
}

ApiResponse WebApi::get_settings(const ApiRequest& /*request*/) {
  ApiResponse response;
  // The settings writer already returns JSON text, so it goes straight into the body; status 200
  // and the content type are the defaults of ApiResponse.
  response.body = write_settings(device_->settings(), false);
  return response;
}

ApiResponse WebApi::get_widgets(const ApiRequest& /*request*/) {
  ApiResponse response;
  response.body = write_widget_catalogue();
  return response;
}

}  // namespace vormelind
