#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "assistant/timer_service.h"

// The JSON faces of the timer: the "/api/timer" request, the state
// document and the timer tile's options.
namespace vormelind {

// Carries out one timer request. On false the timer is untouched and the
// failing member and a reason word go to the outputs that are given.
bool parse_timer_request(TimerService& timer, std::string_view body, uint32_t now_ms,
                         std::string* field_out, std::string* reason_out);

// The state document, compact.
std::string write_timer_state(const TimerService& timer, uint32_t now_ms);

// Reads the options over `options`; members that are missing, of another
// type or out of range keep their value. False (nothing changed) when the
// text is not a JSON object; an empty text changes nothing and gives true.
bool parse_timer_options(std::string_view text, TimerOptions& options);

}  // namespace vormelind
