/*
 * Holds the entries in one vector whose order is the order of use: a hit moves its entry to the
 * back, so the front is what a full cache drops first. Expiry is checked only on a get, so size()
 * may count entries that are already dead.
 */
#include "music/genre_cache.h"

#include <algorithm>

namespace vormelind {

std::vector<GenreCacheEntry>::iterator GenreCache::find(std::string_view key) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const GenreCacheEntry& e) { return e.key == key; });
}

bool GenreCache::get(std::string_view key, uint32_t now_ms, std::string* value_out) {
  const auto it = find(key);
  if (it == entries_.end()) return false;
  // Unsigned difference: lifetimes survive the clock wrapping around.
  if (now_ms - it->stored_at_ms >= it->ttl_ms) {
    entries_.erase(it);
    return false;
  }
  GenreCacheEntry entry = std::move(*it);
  entries_.erase(it);
  if (value_out != nullptr) *value_out = entry.value;
  entries_.push_back(std::move(entry));
  return true;
}

void GenreCache::put(std::string_view key, std::string_view value, uint32_t ttl_ms,
                     uint32_t now_ms) {
  const auto it = find(key);
  // Removing the old entry first keeps keys unique and lets a refresh in a full cache evict
  // nothing else.
  if (it != entries_.end()) entries_.erase(it);
  // With no capacity the loop below would erase from an empty vector.
  if (capacity_ == 0) return;
  while (entries_.size() >= capacity_) entries_.erase(entries_.begin());
  entries_.push_back({std::string(key), std::string(value), now_ms, ttl_ms});
}

}  // namespace vormelind
