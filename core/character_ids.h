#pragma once

#include <string_view>

namespace vormelind {

inline constexpr size_t kMaxCharacterIdLength = 24;

// A character id: 1..24 bytes of a-z, 0-9 and '-', not starting or ending with '-'.
bool is_valid_character_id(std::string_view id);

}  // namespace vormelind
