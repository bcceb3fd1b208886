#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vormelind {

// SHA-256 (FIPS 180-4) over data fed in pieces.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  void update(std::string_view bytes);
  Digest finish();  // the object must not be used afterwards

 private:
  void compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t total_bytes_ = 0;
};

// The digest of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace vormelind
