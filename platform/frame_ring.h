#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/mic_frame.h"

namespace sim {

// Bounded ring from producer threads (which push under one mutex) to a
// single consumer (which pops without it). The counters run on and wrap;
// a frame that finds the ring full is dropped and counted.
class FrameRing {
 public:
  void init(uint64_t slots);
  bool push(const MicFrame& frame);
  bool pop(MicFrame& out);
  void reset();  // consumer only: discards the unread frames
  uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
  uint64_t capacity() const { return capacity_; }

 private:
  uint64_t capacity_ = 0;
  std::unique_ptr<MicFrame[]> frames_;
  std::atomic<uint32_t> write_count_{0};
  std::atomic<uint32_t> read_count_{0};
  std::atomic<uint32_t> dropped_{0};
};

}  // namespace sim
