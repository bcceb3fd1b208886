#pragma once

#include "character/sound/sound_clip.h"
#include "core/sound_words.h"

namespace vormelind {

// Fills clip with the fixed notes of a sound; false with an empty clip for
// ids outside 1..34.
bool sound_recipe(SoundId id, SoundClip& clip);

}  // namespace vormelind
