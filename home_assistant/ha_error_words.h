#pragma once

#include <string>
#include <string_view>

#include "core/ha_http_result.h"

namespace vormelind {

// "unreachable" for 0, "unauthorized" for 401 and 403, "not_found" for 404,
// else "http_<status>".
std::string ha_status_word(int status);

// A transport's error word when it is one the system reports, else "other".
const char* ha_transport_word(std::string_view word);

// The status word, and for a failure without an HTTP answer ":" and the
// transport word when the transport gave one ("unreachable:timeout").
std::string ha_result_word(const HaHttpResult& result);

}  // namespace vormelind
