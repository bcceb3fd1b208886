#pragma once

#include <string>
#include <string_view>

#include "webapi/api_records.h"

// The address and token a connection check uses: the stored ones, or what
// the settings page sends before saving.
namespace vormelind {

// Scheme, host (without case) and port equal once both addresses are
// normalised, the default port of the scheme filled in. False when either
// does not normalise.
bool same_service_origin(std::string_view a, std::string_view b);

// `url` and `token` start as the stored ones. A POST whose body is a JSON
// object replaces each with its member of that name when that is a
// non-empty string, and sets *body_read (when given). The stored token
// goes only to the stored address's scheme, host and port: for any other
// address it is dropped unless the body brings its own.
void service_credentials(const ApiRequest& request, const std::string& stored_url,
                         const std::string& stored_token, std::string& url, std::string& token,
                         bool* body_read = nullptr);

// The head of a connection check's answer: "started", "done", "ok", and once
// done "http_status" and "error".
Json connection_test_document(bool started, bool done, bool ok, int32_t http_status,
                              const std::string& error);

}  // namespace vormelind
