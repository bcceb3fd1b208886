#pragma once

#include <string>
#include <string_view>

#include "assistant/claude_sessions.h"

// The body the coding assistant's hooks post to "/api/event".
namespace vormelind {

// Validates the body. On true `event_out` (when given) is filled; on false it
// is untouched and the failing member and a reason word go to the outputs.
bool parse_claude_event(std::string_view body, ClaudeEvent* event_out, std::string* field_out,
                        std::string* reason_out);

// Lead and continuation bytes in their places; three- and four-byte
// sequences get no further test, so overlong forms and surrogates pass.
bool is_valid_utf8(std::string_view text);

}  // namespace vormelind
