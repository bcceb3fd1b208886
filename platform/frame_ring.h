#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace sim {

inline constexpr uint32_t kMicFrameSamples = 256;  // 16 ms at 16 kHz

struct MicFrame {
  int16_t samples[kMicFrameSamples] = {};
  bool speaker_active = false;  // the character's own sound played as it completed
};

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
