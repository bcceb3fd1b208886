#pragma once

#include <cstdint>

namespace vormelind {

// "Tue, 15 Nov 1994 08:12:31 GMT" (the Date and Expires headers) to UTC
// seconds. False for null or any mismatch; `out` is then untouched.
bool parse_http_date(const char* text, int64_t& out);

// "2024-05-01T12:00:00Z" (a forecast entry's time) to UTC seconds; only the
// zone letter Z is accepted. False for null or any mismatch, `out` untouched.
bool parse_iso_time(const char* text, int64_t& out);

}  // namespace vormelind
