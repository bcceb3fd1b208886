#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vormelind {

inline constexpr size_t kMaxUrlLength = 128;

// The text without leading and trailing space, tab, LF, VT, FF and CR.
std::string trim(std::string_view text);

// Checks and normalises a service address: http or https (scheme written
// in lower case), a small set of address characters, no trailing "/" and
// no trailing "/api". On false the result is left untouched.
bool normalize_url(std::string_view text, std::string* result);

// The whole trimmed text must be one number as strtod reads it in the C
// locale (hexadecimal and infinity included, NaN refused).
bool parse_number(std::string_view text, double* value);

// A text from a request or a stored document as the C string a word lookup
// takes: null, which is no word, when a NUL inside would cut it short and
// let "next\0x" pass for "next".
inline const char* whole_c_str(const std::string& text) {
  return text.find('\0') == std::string::npos ? text.c_str() : nullptr;
}

// The value of a hexadecimal digit, either case; -1 for any other byte.
constexpr int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A byte 0x00..0x1F or 0x7F.
bool is_control_byte(char c);
bool has_control_byte(std::string_view text);

// Equal bytes; the time taken does not depend on where two texts of the
// same length differ.
bool equal_constant_time(std::string_view a, std::string_view b);

// The longest beginning of `text` of at most `max_bytes` bytes that does
// not end inside a UTF-8 sequence; the whole text when it fits.
std::string cut_utf8(std::string_view text, size_t max_bytes);
// The length cut_utf8 keeps, for callers that copy into fixed buffers.
size_t cut_utf8_length(std::string_view text, size_t max_bytes);

// Like cut_utf8, but a text that does not fit is cut to leave room for
// "…", loses its trailing spaces and ends with "…"; never over `max_bytes`
// (a limit below 4 gives "…" alone).
std::string truncate_utf8(std::string_view text, size_t max_bytes);

// Minimum wait before the next attempt after `failures` earlier failures in a row.
uint32_t retry_delay_ms(uint8_t failures);

}  // namespace vormelind
