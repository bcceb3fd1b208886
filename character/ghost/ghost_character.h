#pragma once

#include "character/character_def.h"

namespace vormelind {

// The built-in character, "tavik".
extern const CharacterDef kGhostCharacter;

}  // namespace vormelind
