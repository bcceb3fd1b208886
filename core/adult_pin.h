#pragma once

#include <string>
#include <string_view>

namespace vormelind {

inline constexpr size_t kMinPinLength = 4;
inline constexpr size_t kMaxPinLength = 8;

// 4 to 8 ASCII digits.
bool is_valid_pin(std::string_view pin);

// Lower-case hex SHA-256 of "adult:" + salt + ":" + pin.
std::string adult_pin_hash(std::string_view salt, std::string_view pin);

// True when a PIN hash is stored and the presented PIN hashes to it.
bool verify_pin(std::string_view pin_hash, std::string_view pin_salt, std::string_view pin);

// The same for any section record carrying `pin_hash` and `pin_salt`.
template <typename Section>
  requires requires(const Section& s) {
    s.pin_hash;
    s.pin_salt;
  }
bool verify_pin(const Section& adult, std::string_view pin) {
  return verify_pin(adult.pin_hash, adult.pin_salt, pin);
}

}  // namespace vormelind
