#pragma once

#include <cstdint>
#include <string>

#include "assistant/claude_sessions.h"

// The assistant status document of "/api/claude" and the user's show mask.
namespace vormelind {

// Compact; the web API appends "enabled" behind these members.
std::string write_claude_status(const ClaudeSessions& sessions, uint32_t now_ms);

// Whether the character may show the activity, by the settings' show mask
// (bits numbered as ShownActivity). Idle and thinking are always shown.
bool claude_show_allows(SessionActivity activity, uint32_t mask);

}  // namespace vormelind
