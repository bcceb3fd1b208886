#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavik {

// The window's pixels and its in-shape bytes, zeroed, in one mapping the
// kernel may back with huge pages. Every pixel is touched by the first
// picture, and faulting in a few hundred small pages one by one costs far
// more than the zeroing itself; where huge pages are off it is plain
// memory.
class FrameMemory {
 public:
  FrameMemory() = default;
  ~FrameMemory();
  FrameMemory(const FrameMemory&) = delete;
  FrameMemory& operator=(const FrameMemory&) = delete;

  // Room for count pixels, all zero; what was held before is let go.
  void allocate(size_t count);

  std::span<uint32_t> pixels() const { return {pixels_, count_}; }
  uint8_t* inside() const { return inside_; }  // count bytes

 private:
  void release();

  void* mapping_ = nullptr;
  size_t mapped_ = 0;
  uint32_t* pixels_ = nullptr;
  uint8_t* inside_ = nullptr;
  size_t count_ = 0;
};

}  // namespace tavik
