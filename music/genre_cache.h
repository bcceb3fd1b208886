#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vormelind {

struct GenreCacheEntry {
  std::string key;
  std::string value;  // may be empty: asked, nothing found
  uint32_t stored_at_ms;
  uint32_t ttl_ms;
};

// A few texts under text keys, each with its own lifetime, least recently
// used first and bounded in number. Main thread only.
class GenreCache {
 public:
  explicit GenreCache(size_t capacity) : capacity_(capacity) {}

  // True for a live entry, which becomes the most recently used (its life
  // is not lengthened); an expired one met here is removed.
  bool get(std::string_view key, uint32_t now_ms, std::string* value_out);
  void put(std::string_view key, std::string_view value, uint32_t ttl_ms, uint32_t now_ms);
  void clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<GenreCacheEntry>::iterator find(std::string_view key);

  size_t capacity_;
  std::vector<GenreCacheEntry> entries_;
};

}  // namespace vormelind
