#pragma once

#include <string>
#include <string_view>

// A small JSON store of which build each firmware id was made from:
// {"<key>": {"id": "...", "build": "..."}, ...}. Text in, text out, so a
// device can keep it in any storage slot.
namespace vormelind {

// Sets the member under key to {"id", "build"} and writes the whole store
// into out. False, leaving out alone, when key or id is empty or the member
// already holds exactly these values. A text that is no JSON object counts
// as an empty store.
bool put_build_record(std::string_view text, std::string_view key, std::string_view id,
                      std::string_view build, std::string& out);

// The build stored under key for this id; empty when there is none.
std::string get_build_record(std::string_view text, std::string_view key, std::string_view id);

}  // namespace vormelind
