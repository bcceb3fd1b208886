/*
 * Builds the JSON answers of the web API. Success, error and refusal answers all pass through
 * send_json, so they share its reset of the answer and its serialisation.
 */
#include "webapi/api_records.h"

#include "core/json.h"

namespace vormelind {

// The reset comes first because a data pointer left from earlier use would be sent instead of the
// new body.
void send_json(ApiResponse& response, int32_t status, const Json& document) {
  response = ApiResponse{};
  response.status = status;
  response.body = json_write(document);
}

void send_ok(ApiResponse& response) { send_json(response, 200, Json{{"ok", true}}); }

// Only null leaves a member out: an empty field text still appears as "field":"". The error word
// itself must not be null.
void send_error_body(ApiResponse& response, int32_t status, const char* error, const char* field,
                     const char* reason) {
  Json body = Json::object();
  body["error"] = error;
  if (field != nullptr) body["field"] = field;
  if (reason != nullptr) body["reason"] = reason;
  send_json(response, status, body);
}

ApiResponse error_response(int32_t status, const char* error, const char* field,
                           const char* reason) {
  ApiResponse response;
  send_error_body(response, status, error, field, reason);
  return response;
}

ApiResponse refusal_response(const std::string& field, const std::string& reason) {
  if (reason == "invalid_json") return error_response(400, "invalid_json");
  // Named whole: a key from the request may hold a NUL.
  ApiResponse response;
  send_json(response, 400, Json{{"error", "invalid"}, {"field", field}, {"reason", reason}});
  return response;
}

}  // namespace vormelind
