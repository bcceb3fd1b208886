#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace vormelind {

// Memory interface for large JSON documents: allocate, free, reallocate.
// A null result is the document's out-of-memory case.
class DocumentAllocator {
 public:
  virtual void* allocate(size_t size) = 0;
  virtual void deallocate(void* pointer) = 0;
  virtual void* reallocate(void* pointer, size_t new_size) = 0;

 protected:
  ~DocumentAllocator() = default;
};

// The process-wide allocator for large documents, straight over the C heap;
// it counts every allocation and reallocation.
DocumentAllocator& big_json_allocator();

// Counts, then allocates; never null for a non-zero size (the process
// aborts after two failed attempts).
void* big_alloc(size_t size);

// Allocations and reallocations made through big_json_allocator() and big_alloc.
uint64_t allocation_count();

// Free heap in bytes as last reported; all ones (unknown) unless set.
void set_free_heap(size_t bytes);
size_t free_heap();

// Standard-library form of big_json_allocator(), for containers and JSON
// types that take an allocator type.
template <typename T>
struct BigAllocator {
  using value_type = T;

  BigAllocator() = default;
  template <typename U>
  BigAllocator(const BigAllocator<U>&) {}

  T* allocate(size_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "the C heap aligns to max_align_t");
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void* pointer = big_json_allocator().allocate(count * sizeof(T));
    if (pointer == nullptr) throw std::bad_alloc();
    return static_cast<T*>(pointer);
  }
  void deallocate(T* pointer, size_t) { big_json_allocator().deallocate(pointer); }

  template <typename U>
  bool operator==(const BigAllocator<U>&) const {
    return true;
  }
};

}  // namespace vormelind
