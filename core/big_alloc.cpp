/*
 * A counting front to the C heap: the allocator object and big_alloc both call malloc and raise
 * one shared counter, while a separate value holds the last reported free heap. Relaxed ordering
 * is enough because neither number guards other memory.
 */
#include "core/big_alloc.h"

#include <atomic>
#include <cstdlib>

namespace vormelind {

namespace {

// Transport worker threads build documents too, so the counter is atomic.
std::atomic<uint64_t> g_allocation_count{0};
std::atomic<size_t> g_free_heap{SIZE_MAX};

void count_allocation() { g_allocation_count.fetch_add(1, std::memory_order_relaxed); }

class BigJsonAllocator final : public DocumentAllocator {
 public:
  void* allocate(size_t size) override {
    // Counted before the call, so failed attempts are included.
    count_allocation();
    return std::malloc(size);
  }
  void deallocate(void* pointer) override { std::free(pointer); }
  void* reallocate(void* pointer, size_t new_size) override {
    count_allocation();
    // When realloc fails it returns null and the old block stays valid, still owned by the caller.
    return std::realloc(pointer, new_size);
  }
};

}  // namespace

DocumentAllocator& big_json_allocator() {
  static BigJsonAllocator instance;
  return instance;
}

void* big_alloc(size_t size) {
  count_allocation();
  void* pointer = std::malloc(size);
  // The retry is not counted again. A null for size 0 is passed on, as malloc may return it.
  if (pointer == nullptr) pointer = std::malloc(size);
  if (pointer == nullptr && size != 0) std::abort();
  return pointer;
}

uint64_t allocation_count() { return g_allocation_count.load(std::memory_order_relaxed); }

void set_free_heap(size_t bytes) { g_free_heap.store(bytes, std::memory_order_relaxed); }

size_t free_heap() { return g_free_heap.load(std::memory_order_relaxed); }

}  // namespace vormelind
