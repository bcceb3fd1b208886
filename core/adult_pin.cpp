/*
 * Checks a PIN's form, hashes it with a salt and compares the outcome with a stored hash;
 * verify_pin chains the other two.
 */
#include "core/adult_pin.h"

#include "core/sha256.h"
#include "core/text_helpers.h"

namespace vormelind {

bool is_valid_pin(std::string_view pin) {
  if (pin.size() < kMinPinLength || pin.size() > kMaxPinLength) return false;
  for (char c : pin) {
    // A plain range test, independent of the locale, that also refuses negative char values.
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string adult_pin_hash(std::string_view salt, std::string_view pin) {
  std::string text = "adult:";
  text.append(salt);
  text.push_back(':');
  text.append(pin);
  return sha256_hex(text);
}

bool verify_pin(std::string_view pin_hash, std::string_view pin_salt, std::string_view pin) {
  if (pin_hash.empty()) return false;
  if (!is_valid_pin(pin)) return false;
  return equal_constant_time(adult_pin_hash(pin_salt, pin), pin_hash);
}

}  // namespace vormelind
