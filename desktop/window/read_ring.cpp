/*
 * Works out room in the ring from byte positions that only grow, the place in memory being the
 * position modulo the capacity; must_read_for and offset_for have to be asked before take, which
 * moves the position they start from.
 */
#include "desktop/window/read_ring.h"

#include <algorithm>

namespace tavik {

size_t ReadRing::offset_for(size_t n) const {
  const size_t offset = static_cast<size_t>(handed_out_ % capacity_);
  return offset + n > capacity_ ? 0 : offset;
}

uint64_t ReadRing::must_read_for(size_t n) const {
  const size_t offset = static_cast<size_t>(handed_out_ % capacity_);
  const uint64_t start = handed_out_ + (offset_for(n) == offset ? 0 : capacity_ - offset);
  // Skipped bytes were never handed out, so nobody reads them.
  const uint64_t end = start + n;
  // With capacity 100 and 50 handed out, 60 bytes skip to position 100 and end at 160; 160 - 100 =
  // 60 is cut to 50.
  return end > capacity_ ? std::min(end - capacity_, handed_out_) : 0;
}

void ReadRing::take(size_t n) {
  const size_t offset = static_cast<size_t>(handed_out_ % capacity_);
  if (offset_for(n) != offset) handed_out_ += capacity_ - offset;
  handed_out_ += n;
}

bool ReadRing::wants_mark() const {
  const uint64_t last = marks_.empty() ? read_ : marks_.back().position;
  return handed_out_ - last >= capacity_ / 4;
}

void ReadRing::mark(uint32_t id) { marks_.push_back({id, handed_out_}); }

bool ReadRing::mark_covers(uint64_t position) const {
  return !marks_.empty() && marks_.back().position >= position;
}

void ReadRing::answered() {
  read_ = std::max(read_, marks_.front().position);
  marks_.pop_front();
}

}  // namespace tavik
