/*
 * Packs bytes into runs and literal packets of at most 128 bytes, and unpacks them again up to a
 * given count. The encoder gathers unrepeated bytes in a buffer and flushes it before a run, when
 * it is full and at the end, so the output keeps the input's order.
 */
#include "rle.h"

#include <algorithm>

namespace ghost_art {

std::vector<uint8_t> rle_encode(const std::vector<uint8_t>& px) {
  constexpr size_t kMaxPacket = 128;
  std::vector<uint8_t> out;
  size_t i = 0, n = px.size();
  std::vector<uint8_t> literal;
  auto flush = [&] {
    // An empty buffer would give header 0x7F, which marks a run.
    if (literal.empty()) return;
    out.push_back(uint8_t(0x80 + literal.size() - 1));
    out.insert(out.end(), literal.begin(), literal.end());
    literal.clear();
  };
  while (i < n) {
    size_t run = 1;
    while (i + run < n && px[i + run] == px[i] && run < kMaxPacket) ++run;
    if (run >= 2) {
      flush();
      out.push_back(uint8_t(run - 1));
      out.push_back(px[i]);
      i += run;
      continue;
    }
    literal.push_back(px[i++]);
    if (literal.size() == kMaxPacket) flush();
  }
  flush();
  return out;
}

std::vector<uint8_t> rle_decode(const std::vector<uint8_t>& s, size_t count) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (out.size() < count && i < s.size()) {
    uint8_t c = s[i++];
    if (c < 0x80) {
      if (i >= s.size()) break;
      uint8_t v = s[i++];
      for (int k = 0; k <= c && out.size() < count; ++k) out.push_back(v);
    } else {
      // Header 0x82 copies 130 - 127 = 3 bytes, or fewer when the input ends early.
      for (int k = 0; k < c - 127 && i < s.size() && out.size() < count; ++k) out.push_back(s[i++]);
    }
  }
  return out;
}

}  // namespace ghost_art
