#pragma once

#include <span>

#include "character/sound/sound_clip.h"
#include "core/sound_words.h"

namespace vormelind {

// The notes of one sound in playing order; empty for ids outside 1..34.
std::span<const Note> recipe_notes(SoundId id);

}  // namespace vormelind
