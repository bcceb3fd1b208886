/*
 * Packs bytes into base64url text, three bytes to four characters, with a shorter tail for one or
 * two leftover bytes.
 */
#include "core/base64url.h"

#include <cstdint>

namespace vormelind {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  // Rounded up to whole groups: 4 bytes reserve 8 characters, of which 6 are used.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Without the uint8_t casts a negative char would spread its sign bits over the group.
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16 |
                     static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    out.push_back(kAlphabet[group >> 18]);
    out.push_back(kAlphabet[(group >> 12) & 0x3F]);
    out.push_back(kAlphabet[(group >> 6) & 0x3F]);
    out.push_back(kAlphabet[group & 0x3F]);
  }
  size_t left = bytes.size() - i;
  if (left == 0) return out;
  // Missing low bits stay zero: a lone 0x4D gives indexes 19 and 16, "TQ".
  uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
  if (left == 2) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
  out.push_back(kAlphabet[group >> 18]);
  out.push_back(kAlphabet[(group >> 12) & 0x3F]);
  if (left == 2) out.push_back(kAlphabet[(group >> 6) & 0x3F]);
  return out;
}

}  // namespace vormelind
