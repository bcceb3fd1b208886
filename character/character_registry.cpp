/*
 * Finds built-in characters by scanning one constant table, so a null or unknown id gives null
 * from find_character and kGhostCharacter from character_or_default.
 */
#include "character/character_registry.h"

#include <cstring>

#include "character/ghost/ghost_character.h"

namespace vormelind {
namespace {

const CharacterDef* const kEntries[] = {&kGhostCharacter};
// The count is written by hand and must match kEntries, because find_character uses it as its loop
// bound.
const CharacterRegistry kRegistry{kEntries, 1};

}  // namespace

const CharacterRegistry& character_registry() { return kRegistry; }

const CharacterDef* find_character(const char* id) {
  if (id == nullptr) return nullptr;
  for (uint8_t i = 0; i < kRegistry.count; ++i) {
    const CharacterDef* def = kRegistry.entries[i];
    if (def->id != nullptr && std::strcmp(def->id, id) == 0) return def;
  }
  return nullptr;
}

const CharacterDef& default_character() { return kGhostCharacter; }

const CharacterDef& character_or_default(const char* id) {
  const CharacterDef* def = find_character(id);
  return def != nullptr ? *def : default_character();
}

}  // namespace vormelind
