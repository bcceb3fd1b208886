#pragma once

#include <cstdint>
#include <string>

#include "core/json_fwd.h"

// What crosses between the web server threads and the main thread: plain
// values without pointers into the server library, so a request can change
// threads and an answer can outlive the handler that built it.
namespace vormelind {

struct ApiRequest {
  std::string method;  // "GET", "POST", "PUT", "DELETE", "HEAD"
  std::string path;    // without the query part
  std::string body;
  std::string host;           // "Host"
  std::string authorization;  // "Authorization"
  std::string password;       // "X-Password"
};

struct ApiResponse {
  int32_t status = 200;
  std::string content_type = "application/json";
  std::string body;               // sent when data is null
  const uint8_t* data = nullptr;  // compiled-in bytes, never freed
  uint64_t size = 0;
  bool gzip = false;       // data is a gzip stream
  bool cacheable = false;  // "max-age=86400" instead of "no-store"
  std::string location;
};

// Replaces every field of the answer: a JSON body in compact form.
void send_json(ApiResponse& response, int32_t status, const Json& document);
// 200 {"ok":true}
void send_ok(ApiResponse& response);
// {"error":error} with "field" and "reason" when given (null leaves them out).
void send_error_body(ApiResponse& response, int32_t status, const char* error,
                     const char* field = nullptr, const char* reason = nullptr);
// The same as a new answer.
ApiResponse error_response(int32_t status, const char* error, const char* field = nullptr,
                           const char* reason = nullptr);

// The error word of a 500 when a document could not be stored; what was
// stored before stays in force.
inline constexpr const char* kSaveFailed = "save_failed";

// A body check's refusal: reason "invalid_json" alone, any other with its
// field, both as 400.
ApiResponse refusal_response(const std::string& field, const std::string& reason);

}  // namespace vormelind
