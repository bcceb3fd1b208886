/*
 * Checks a calendar address in stages: trimmed length, scheme, first byte after the scheme, then
 * the remaining bytes. The result is written only after all of them pass, and only the scheme is
 * rewritten.
 */
#include "core/calendar_url.h"

#include <cctype>

#include "core/text_helpers.h"

namespace vormelind {
namespace {

struct SchemeRule {
  std::string_view prefix;
  std::string_view replacement;
};

// Tested in this order on the lower-cased start of the address.
constexpr SchemeRule kSchemes[] = {
    {"https://", "https://"},
    {"http://", "http://"},
    {"webcal://", "https://"},
    {"webcals://", "https://"},
};
constexpr size_t kSchemeProbeLength = 10;

bool is_fetchable_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  // Printable ASCII without the space, so the bytes of a UTF-8 umlaut are refused as well.
  return b >= 0x21 && b <= 0x7E && c != '"' && c != '\\';
}

}  // namespace

bool normalize_calendar_url(std::string_view text, std::string* result) {
  const std::string address = trim(text);
  if (address.empty() || address.size() > kMaxCalendarUrlLength) return false;

  std::string probe = address.substr(0, kSchemeProbeLength);
  for (char& c : probe) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const SchemeRule* scheme = nullptr;
  for (const SchemeRule& rule : kSchemes) {
    if (probe.starts_with(rule.prefix)) {
      scheme = &rule;
      break;
    }
  }
  if (scheme == nullptr) return false;

  const std::string_view rest = std::string_view(address).substr(scheme->prefix.size());
  if (rest.empty()) return false;
  const char first = rest.front();
  if (first == '/' || first == ':' || first == '?' || first == '@') return false;
  for (char c : rest) {
    if (!is_fetchable_byte(c)) return false;
  }
  if (result != nullptr) {
    result->assign(scheme->replacement);
    result->append(rest);
  }
  return true;
}

}  // namespace vormelind
