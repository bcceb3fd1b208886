#pragma once

#include <string>
#include <string_view>

// Checks of the voice settings, kept low so that the settings model and the
// voice client share them.
namespace vormelind {

// normalize_url, then trailing "/v1" and "/" removed. On false the result is
// left untouched; a null result only checks.
bool normalize_voice_url(std::string_view text, std::string* result);

// "follow", "auto", "de" or "en", exactly.
bool is_voice_language(std::string_view text);

}  // namespace vormelind
