#pragma once

#include <cstdint>

#include "character/character_def.h"

namespace vormelind {

// The built-in characters, in a fixed order.
struct CharacterRegistry {
  const CharacterDef* const* entries;
  uint8_t count;
};

const CharacterRegistry& character_registry();

// The character whose id equals `id` byte for byte, or none.
const CharacterDef* find_character(const char* id);

// The built-in fallback character ("tavik").
const CharacterDef& default_character();

// find_character, falling back to the built-in character for an unknown id;
// the caller stores the returned character's id back.
const CharacterDef& character_or_default(const char* id);

}  // namespace vormelind
