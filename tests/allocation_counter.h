#pragma once

// Replaces the global operator new of the one program that includes this
// header (include it from exactly one file), so that a test or benchmark
// can count the allocations made while it asks for it.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace quillop_testing {

inline std::atomic<bool> g_counting{false};
inline std::atomic<uint64_t> g_allocations{0};

}  // namespace quillop_testing

// Every plain form is replaced, so that no allocation of another form is
// freed here (a sanitizer checks the pairs).
void* operator new(std::size_t size) {
  if (quillop_testing::g_counting) ++quillop_testing::g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (quillop_testing::g_counting) ++quillop_testing::g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
// The replacements above allocate with malloc, so free is their match;
// g++ cannot see that through the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
