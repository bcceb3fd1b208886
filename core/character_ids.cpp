/*
 * Checks a character id by length, edge characters and bytes; doubled hyphens inside it pass.
 */
#include "core/character_ids.h"

namespace vormelind {

bool is_valid_character_id(std::string_view id) {
  // Comes first because front() on an empty view is undefined.
  if (id.empty() || id.size() > kMaxCharacterIdLength) return false;
  if (id.front() == '-' || id.back() == '-') return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace vormelind
