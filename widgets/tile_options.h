#pragma once

#include <string_view>

#include "core/json_fwd.h"

// Reading a tile's options text. Every tile falls back to its own defaults
// for whatever is missing or of the wrong kind.
namespace vormelind {

// The text as a JSON object (nesting limit 10); false, with `out`
// untouched, for a null, empty or unreadable text or another root.
bool read_tile_options(const char* text, Json& out);
// A JSON boolean's value; `fallback` for a missing member or another kind.
bool option_flag(const Json& options, std::string_view key, bool fallback);
// The member is a string equal to the word.
bool option_is(const Json& options, std::string_view key, std::string_view word);

}  // namespace vormelind
