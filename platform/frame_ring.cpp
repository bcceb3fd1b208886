/*
 * Passes microphone frames through a fixed array with running read and write counts. Each side
 * publishes its count with release after touching the slot, and the other reads it with acquire.
 */
#include "platform/frame_ring.h"

#include <algorithm>

namespace sim {

// Replaces the array without locking, so no thread may push or pop meanwhile.
void FrameRing::init(uint64_t slots) {
  capacity_ = std::max<uint64_t>(slots, 2);
  frames_ = std::make_unique<MicFrame[]>(capacity_);
  write_count_.store(0);
  read_count_.store(0);
  dropped_.store(0);
}

bool FrameRing::push(const MicFrame& frame) {
  const uint32_t written = write_count_.load(std::memory_order_relaxed);
  const uint32_t read = read_count_.load(std::memory_order_acquire);
  // Unsigned subtraction survives the wrap: written 2 and read 4294967295 make 3 unread frames.
  if (uint64_t{static_cast<uint32_t>(written - read)} >= capacity_) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  frames_[written % capacity_] = frame;
  write_count_.store(written + 1, std::memory_order_release);
  return true;
}

bool FrameRing::pop(MicFrame& out) {
  const uint32_t read = read_count_.load(std::memory_order_relaxed);
  if (read == write_count_.load(std::memory_order_acquire)) return false;
  out = frames_[read % capacity_];
  read_count_.store(read + 1, std::memory_order_release);
  return true;
}

void FrameRing::reset() {
  read_count_.store(write_count_.load(std::memory_order_acquire), std::memory_order_release);
}

}  // namespace sim
