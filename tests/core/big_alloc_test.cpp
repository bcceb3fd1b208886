/*
 * Exercises big_alloc, the JSON allocator and the container allocator, which share one allocation
 * counter, and the free-heap value. The counter runs for the whole process, so each test notes it
 * first and checks the difference.
 */
#include "core/big_alloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace vormelind {
namespace {

TEST(BigAlloc, AllocatorCountsAllocationsAndReallocations) {
  DocumentAllocator& allocator = big_json_allocator();
  EXPECT_EQ(&allocator, &big_json_allocator());
  uint64_t before = allocation_count();
  void* block = allocator.allocate(100);
  ASSERT_NE(block, nullptr);
  std::memset(block, 7, 100);
  block = allocator.reallocate(block, 5000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(block)[99], 7);
  allocator.deallocate(block);
  // One allocate and one reallocate; the deallocate adds nothing.
  EXPECT_EQ(allocation_count() - before, 2u);

  void* big = big_alloc(64);
  ASSERT_NE(big, nullptr);
  std::free(big);
  std::free(big_alloc(0));  // may be null, never aborts
  // The two from before plus two big_alloc calls: the zero-byte request counts as well.
  EXPECT_EQ(allocation_count() - before, 4u);
}

TEST(BigAlloc, CounterIsExactAcrossThreads) {
  uint64_t before = allocation_count();
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([] {
      for (int i = 0; i < 1000; ++i) big_json_allocator().deallocate(big_json_allocator().allocate(8));
    });
  }
  // The counter is read only after all 4 x 1000 allocations have finished.
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(allocation_count() - before, 4000u);
}

TEST(BigAlloc, StandardAllocatorFormGoesThroughTheCounter) {
  uint64_t before = allocation_count();
  {
    std::vector<int, BigAllocator<int>> numbers;
    numbers.reserve(1000);
    numbers.assign(1000, 3);
    EXPECT_EQ(numbers[999], 3);
  }
  EXPECT_GE(allocation_count() - before, 1u);
  BigAllocator<int> ints;
  // The byte count for that many ints overflows size_t, so the allocator must throw instead of
  // wrapping to a small block.
  EXPECT_THROW(static_cast<void>(ints.allocate(SIZE_MAX / 2)), std::bad_array_new_length);
}

TEST(BigAlloc, FreeHeapIsUnknownUntilSet) {
  EXPECT_EQ(free_heap(), SIZE_MAX);
  set_free_heap(20480);
  EXPECT_EQ(free_heap(), 20480u);
  // The value is global; putting SIZE_MAX back lets a repeated run in the same process start as
  // unknown.
  set_free_heap(SIZE_MAX);
}

}  // namespace
}  // namespace vormelind
