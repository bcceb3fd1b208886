#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vormelind {

inline constexpr size_t kMaxCalendarUrlLength = 1024;

// Checks an iCalendar address and gives its fetchable form: white space cut,
// the scheme in lower case, "webcal://" and "webcals://" turned into
// "https://". On false the result is left untouched; a null result only checks.
bool normalize_calendar_url(std::string_view text, std::string* result);

}  // namespace vormelind
