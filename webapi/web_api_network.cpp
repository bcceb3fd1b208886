#include "core/json.h"
#include "core/settings_checks.h"
#include "webapi/web_api.h"

// The device as a whole: its Wi-Fi network, a restart and the way back to
// the delivered state. The factory reset takes the password itself as well
// as a login, so a forgotten open session cannot wipe the device; a restart
// loses nothing and needs the login alone.
namespace vormelind {

namespace {

constexpr size_t kMaxSsidBytes = 32;
constexpr size_t kMinWifiPasswordBytes = 8;
constexpr size_t kMaxWifiPasswordBytes = 63;

// Null counts as missing, and missing is an open network.
bool read_wifi_password(const Json* value, std::string& password, FieldError& error) {
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_string()) return field_failure(error, "password", "type");
  password = value->get<std::string>();
  const size_t size = password.size();
  if (size != 0 && (size < kMinWifiPasswordBytes || size > kMaxWifiPasswordBytes)) {
    return field_failure(error, "password", "range");
  }
  return true;
}

}  // namespace

bool WebApi::confirmed(const ApiRequest& request) {
  Json body;
  if (json_parse(request.body, body) != JsonError::None || !body.is_object()) return false;
  const Json* confirm = json_member(body, "confirm");
  return json_is_bool(confirm) && confirm->get<bool>();
}

ApiResponse WebApi::put_wifi(const ApiRequest& request) {
  Json body;
  if (json_parse(request.body, body) != JsonError::None || !body.is_object()) {
    return error_response(400, "invalid_json");
  }
  FieldError error;
  const Json* ssid = json_member(body, "ssid");
  std::string password;
  if (!check_string(ssid, 1, kMaxSsidBytes, "ssid", error) ||
      !read_wifi_password(json_member(body, "password"), password, error)) {
    return refusal_response(error.field, error.reason);
  }

  Settings settings = device_->settings();
  settings.wifi.ssid = ssid->get<std::string>();
  settings.wifi.password = password;
  if (!device_->apply_settings(settings)) return error_response(500, kSaveFailed);
  device_->connect_network();
  ApiResponse response;
  send_ok(response);
  return response;
}

ApiResponse WebApi::wifi_scan(const ApiRequest& /*request*/) {
  std::vector<NetworkEntry> found;
  const bool done = device_->scan_networks(found);
  Json networks = Json::array();
  for (const NetworkEntry& entry : found) {
    if (entry.ssid.empty()) continue;  // hidden networks cannot be chosen by name
    Json network = Json::object();
    network["ssid"] = entry.ssid;
    network["rssi"] = entry.rssi;
    network["secure"] = entry.secured;
    networks.push_back(std::move(network));
  }
  Json answer = Json::object();
  answer["done"] = done;
  answer["networks"] = std::move(networks);
  ApiResponse response;
  send_json(response, 200, answer);
  return response;
}

ApiResponse WebApi::restart(const ApiRequest& /*request*/) {
  device_->restart();
  ApiResponse response;
  send_ok(response);
  return response;
}

ApiResponse WebApi::factory_reset(const ApiRequest& request) {
  if (std::optional<ApiResponse> refusal = password_refusal(request)) return *refusal;
  if (!confirmed(request)) return error_response(400, "confirm_required");
  if (!device_->factory_reset()) return error_response(500, kSaveFailed);
  // The reset also removes the password, so no session may outlive it.
  tokens_.clear();
  ApiResponse response;
  send_ok(response);
  return response;
}

}  // namespace vormelind
