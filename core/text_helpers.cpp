#include "core/text_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vormelind {

namespace {

constexpr std::string_view kWhitespace = " \t\n\v\f\r";
constexpr std::string_view kUrlPunctuation = ".-_~:/[]%";
constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr std::string_view kApiSuffix = "/api";
constexpr int32_t kRetryStepsS[] = {5, 10, 30, 60};
constexpr uint32_t kMsPerSecond = 1000;

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

void strip_trailing_slashes(std::string& text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
}

// Whether a number that no double can hold is beyond the largest (overflow)
// rather than below the smallest (underflow). Such a number lies hundreds of
// powers of ten from 1, so the place of its leading digit plus its exponent
// decides. A long double cannot: "1e5000" is out of its range too.
bool overflows(std::string_view digits, std::chars_format format) {
  const bool hex = format == std::chars_format::hex;
  const size_t marker = digits.find_first_of(hex ? "pP" : "eE");
  std::string_view mantissa = digits.substr(0, marker);
  int64_t lead = 0;  // power of the base at the leading non-zero digit
  int64_t place = static_cast<int64_t>(mantissa.find('.'));
  if (place < 0) place = static_cast<int64_t>(mantissa.size());
  int64_t index = 0;
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') {
      lead = place - 1 - index;
      break;
    }
    ++index;
  }
  constexpr int64_t kExponentCap = int64_t{1} << 40;  // far beyond any range, far from wrapping
  int64_t exponent = 0;
  bool exponent_negative = false;
  if (marker != std::string_view::npos) {
    std::string_view text = digits.substr(marker + 1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      exponent_negative = text.front() == '-';
      text.remove_prefix(1);
    }
    for (char c : text) exponent = std::min(exponent * 10 + (c - '0'), kExponentCap);
  }
  if (exponent_negative) exponent = -exponent;
  // A hexadecimal digit is four binary places; its exponent counts binary places.
  return (hex ? lead * 4 : lead) + exponent >= 0;
}

// The C++ library's hexadecimal reading takes "inf" after the removed "0x" and
// an exponent written "p+-5"; strtod takes neither.
bool hex_form_is_strtods(std::string_view digits) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto is_hex_digit = [&](char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  if (digits.empty() || !(is_hex_digit(digits.front()) || digits.front() == '.')) return false;
  const size_t marker = digits.find_first_of("pP");
  if (marker == std::string_view::npos) return true;
  std::string_view exponent = digits.substr(marker + 1);
  if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
    exponent.remove_prefix(1);
  }
  return !exponent.empty() && is_digit(exponent.front());
}

// Reads an unsigned number (no sign, no "0x") completely. std::from_chars is
// used because strtod follows the process locale, which the desktop shell
// sets from the environment (a German locale would take "1,5", not "1.5").
bool read_unsigned_number(std::string_view digits, std::chars_format format, double& out) {
  if (digits.empty() || digits.front() == '-' || digits.front() == '+') return false;
  if (format == std::chars_format::hex && !hex_form_is_strtods(digits)) return false;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, out, format);
  if (ptr != end) return false;
  if (ec == std::errc()) return true;
  if (ec != std::errc::result_out_of_range) return false;
  // strtod gives infinity on overflow and zero (or a tiny value) on underflow.
  long double wide = 0;
  auto [wide_ptr, wide_ec] = std::from_chars(digits.data(), end, wide, format);
  if (wide_ptr == end && wide_ec == std::errc()) {
    out = wide > std::numeric_limits<double>::max() ? std::numeric_limits<double>::infinity()
                                                     : static_cast<double>(wide);
    return true;
  }
  out = overflows(digits, format) ? std::numeric_limits<double>::infinity() : 0.0;
  return true;
}

}  // namespace

std::string trim(std::string_view text) {
  size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return std::string();
  size_t last = text.find_last_not_of(kWhitespace);
  return std::string(text.substr(first, last - first + 1));
}

bool normalize_url(std::string_view text, std::string* result) {
  std::string url = trim(text);
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  size_t scheme_length = 0;
  if (starts_with_ignoring_case(url, kHttp)) {
    scheme_length = kHttp.size();
  } else if (starts_with_ignoring_case(url, kHttps)) {
    scheme_length = kHttps.size();
  } else {
    return false;
  }
  for (size_t i = 0; i < scheme_length; ++i) url[i] = ascii_lower(url[i]);
  for (size_t i = scheme_length; i < url.size(); ++i) {
    char c = url[i];
    if (!is_ascii_alnum(c) && kUrlPunctuation.find(c) == std::string_view::npos) return false;
  }
  strip_trailing_slashes(url);
  if (url.ends_with(kApiSuffix)) {
    url.resize(url.size() - kApiSuffix.size());
    strip_trailing_slashes(url);
  }
  // The removals may have eaten into the scheme ("http://api"): nothing is left then.
  if (url.size() <= scheme_length) return false;
  if (url[scheme_length] == ':' || url[scheme_length] == '/') return false;
  if (result != nullptr) *result = std::move(url);
  return true;
}

bool parse_number(std::string_view text, double* value) {
  std::string number = trim(text);
  std::string_view rest = number;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  std::chars_format format = std::chars_format::general;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    format = std::chars_format::hex;
    rest.remove_prefix(2);
  }
  double parsed = 0;
  if (!read_unsigned_number(rest, format, parsed) || std::isnan(parsed)) return false;
  if (value != nullptr) *value = negative ? -parsed : parsed;
  return true;
}

bool is_control_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

bool has_control_byte(std::string_view text) {
  for (char c : text) {
    if (is_control_byte(c)) return true;
  }
  return false;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

namespace {

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Moves a cut position back so that text[cut] does not continue a character.
size_t utf8_boundary_at_or_before(std::string_view text, size_t cut) {
  while (cut > 0 && cut < text.size() && is_utf8_continuation(text[cut])) --cut;
  return cut;
}

}  // namespace

size_t cut_utf8_length(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  return utf8_boundary_at_or_before(text, max_bytes);
}

std::string cut_utf8(std::string_view text, size_t max_bytes) {
  return std::string(text.substr(0, cut_utf8_length(text, max_bytes)));
}

std::string truncate_utf8(std::string_view text, size_t max_bytes) {
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  if (text.size() <= max_bytes) return std::string(text);
  if (max_bytes < kEllipsis.size() + 1) return std::string(kEllipsis);
  std::string_view kept = text.substr(0, utf8_boundary_at_or_before(text, max_bytes - kEllipsis.size()));
  while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
  std::string result(kept);
  result += kEllipsis;
  return result;
}

uint32_t retry_delay_ms(uint8_t failures) {
  constexpr size_t kLast = std::size(kRetryStepsS) - 1;
  size_t index = failures < kLast ? failures : kLast;
  return static_cast<uint32_t>(kRetryStepsS[index]) * kMsPerSecond;
}

}  // namespace vormelind
