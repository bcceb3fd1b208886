#include "desktop/window/frame_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace tavik {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t round_up(size_t bytes, size_t step) { return (bytes + step - 1) / step * step; }

}  // namespace

FrameMemory::~FrameMemory() { release(); }

void FrameMemory::allocate(size_t count) {
  release();
  if (count == 0) return;
  const size_t size = round_up(count * (sizeof(uint32_t) + 1), kHugePage);
  // One huge page more than needed, so that an aligned stretch lies within;
  // the ends around it go back at once.
  const size_t asked = size + kHugePage;
  void* raw = ::mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = round_up(start, kHugePage);
  if (aligned > start) ::munmap(raw, aligned - start);
  const size_t tail = start + asked - (aligned + size);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  mapping_ = reinterpret_cast<void*>(aligned);
  mapped_ = size;
  // Only a wish: without huge pages the memory works the same.
  ::madvise(mapping_, mapped_, MADV_HUGEPAGE);
  pixels_ = static_cast<uint32_t*>(mapping_);
  inside_ = reinterpret_cast<uint8_t*>(pixels_ + count);
  count_ = count;
}

void FrameMemory::release() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapped_);
  mapping_ = nullptr;
  mapped_ = 0;
  pixels_ = nullptr;
  inside_ = nullptr;
  count_ = 0;
}

}  // namespace tavik
