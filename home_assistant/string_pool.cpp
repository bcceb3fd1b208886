/*
 * Packs each entry's id, name and unit one behind the other into a single character block and
 * keeps only the offset of the id. The accessors reach the name and the unit by stepping over the
 * NULs before them. Sorting rearranges the offsets and leaves the texts in place. Growth moves the
 * blocks, so a pointer from id_at, name_at or unit_at is good only until the next append or clear,
 * while the offsets stay right.
 */
#include "home_assistant/string_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/big_alloc.h"

namespace vormelind {
namespace {

constexpr size_t kFirstCharsBytes = 4096;
constexpr size_t kFirstOffsets = 64;

// Doubles until `needed` fits; the old contents move to the new block.
template <typename T>
void grow(T*& buffer, size_t used, size_t& capacity, size_t needed, size_t first) {
  if (needed <= capacity) return;
  // Starting from at least `first` matters: an empty buffer has capacity 0, and doubling that
  // would never end. A first need of 5000 characters goes from 4096 to 8192.
  size_t next = std::max(capacity, first);
  while (next < needed) next *= 2;
  T* bigger = static_cast<T*>(big_alloc(next * sizeof(T)));
  // Skipped for an empty buffer, whose pointer may be null; memcpy must not get a null pointer
  // even for zero bytes.
  if (used > 0) std::memcpy(bigger, buffer, used * sizeof(T));
  std::free(buffer);
  buffer = bigger;
  capacity = next;
}

}  // namespace

StringPool::~StringPool() { clear(); }

// The source is left empty with null pointers, so its destructor frees nothing that now belongs
// here.
StringPool::StringPool(StringPool&& other) noexcept
    : chars_(std::exchange(other.chars_, nullptr)),
      chars_used_(std::exchange(other.chars_used_, 0)),
      chars_capacity_(std::exchange(other.chars_capacity_, 0)),
      offsets_(std::exchange(other.offsets_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      offsets_capacity_(std::exchange(other.offsets_capacity_, 0)) {}

StringPool& StringPool::operator=(StringPool&& other) noexcept {
  // Without this check a self-move would free the very blocks it is about to take over.
  if (this != &other) {
    clear();
    chars_ = std::exchange(other.chars_, nullptr);
    chars_used_ = std::exchange(other.chars_used_, 0);
    chars_capacity_ = std::exchange(other.chars_capacity_, 0);
    offsets_ = std::exchange(other.offsets_, nullptr);
    count_ = std::exchange(other.count_, 0);
    offsets_capacity_ = std::exchange(other.offsets_capacity_, 0);
  }
  return *this;
}

void StringPool::reserve_chars(size_t needed) {
  grow(chars_, chars_used_, chars_capacity_, needed, kFirstCharsBytes);
}

void StringPool::reserve_offsets(size_t needed) {
  grow(offsets_, count_, offsets_capacity_, needed, kFirstOffsets);
}

// The texts must not point into this pool, since growing may free the block they lie in.
// "light.a", "Lamp" and an empty unit take 8 + 5 + 1 = 14 bytes, so in an empty pool the next
// entry starts at offset 14.
void StringPool::append(const char* id, const char* name, const char* unit) {
  const size_t id_bytes = std::strlen(id) + 1;
  const size_t name_bytes = std::strlen(name) + 1;
  const size_t unit_bytes = std::strlen(unit) + 1;
  reserve_offsets(count_ + 1);
  reserve_chars(chars_used_ + id_bytes + name_bytes + unit_bytes);
  // Taken before the texts are copied, while chars_used_ is still where the id will begin. The
  // offset has 32 bits, so the characters must stay below 4 GiB.
  offsets_[count_++] = static_cast<uint32_t>(chars_used_);
  const auto put = [this](const char* text, size_t bytes) {
    std::memcpy(chars_ + chars_used_, text, bytes);
    chars_used_ += bytes;
  };
  put(id, id_bytes);
  put(name, name_bytes);
  put(unit, unit_bytes);
}

// Entries with the same id are all kept, in no particular order among themselves.
void StringPool::sort_by_id() {
  // strcmp compares as unsigned bytes, and a NUL sorts a prefix first.
  std::sort(offsets_, offsets_ + count_,
            [this](uint32_t a, uint32_t b) { return std::strcmp(chars_ + a, chars_ + b) < 0; });
}

void StringPool::clear() {
  std::free(chars_);
  std::free(offsets_);
  // Nulled so that a second clear, such as the destructor's, frees nothing twice and a later
  // append starts afresh.
  chars_ = nullptr;
  offsets_ = nullptr;
  chars_used_ = chars_capacity_ = 0;
  count_ = offsets_capacity_ = 0;
}

const char* StringPool::name_at(size_t i) const {
  const char* id = id_at(i);
  return id + std::strlen(id) + 1;
}

const char* StringPool::unit_at(size_t i) const {
  const char* name = name_at(i);
  return name + std::strlen(name) + 1;
}

// "light.kitchen" gives "light".
std::string StringPool::domain_at(size_t i) const {
  const char* id = id_at(i);
  const char* dot = std::strchr(id, '.');
  return dot == nullptr ? std::string() : std::string(id, dot);
}

size_t StringPool::bytes_held() const {
  return chars_capacity_ + offsets_capacity_ * sizeof(uint32_t);
}

}  // namespace vormelind
