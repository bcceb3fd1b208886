#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vormelind {

// A packed table of (entity id, friendly name, unit) entries: one byte
// buffer of NUL-terminated strings and one 32-bit offset per entry, both
// from the large-block allocator. Moves hand the buffers over; no copies.
class StringPool {
 public:
  StringPool() = default;
  ~StringPool();
  StringPool(StringPool&& other) noexcept;
  StringPool& operator=(StringPool&& other) noexcept;
  StringPool(const StringPool&) = delete;
  StringPool& operator=(const StringPool&) = delete;

  // Texts end at their first NUL.
  void append(const char* id, const char* name, const char* unit);
  // Ascending by id as unsigned bytes; a prefix comes first.
  void sort_by_id();
  // Empties the pool and gives its memory back.
  void clear();

  size_t size() const { return count_; }
  const char* id_at(size_t i) const { return chars_ + offsets_[i]; }
  const char* name_at(size_t i) const;
  const char* unit_at(size_t i) const;
  // The id's text before its first '.'; empty without one.
  std::string domain_at(size_t i) const;

  // Bytes of both buffers, reserved or used.
  size_t bytes_held() const;

 private:
  void reserve_chars(size_t needed);
  void reserve_offsets(size_t needed);

  char* chars_ = nullptr;
  size_t chars_used_ = 0;
  size_t chars_capacity_ = 0;
  uint32_t* offsets_ = nullptr;
  size_t count_ = 0;
  size_t offsets_capacity_ = 0;
};

}  // namespace vormelind
