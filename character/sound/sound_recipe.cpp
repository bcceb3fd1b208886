/*
 * Copies a sound's constant notes into a clip that the caller owns.
 */
#include "character/sound/sound_recipe.h"

#include "character/sound/sound_recipe_table.h"

namespace vormelind {

bool sound_recipe(SoundId id, SoundClip& clip) {
  clip.count = 0;
  for (const Note& note : recipe_notes(id)) clip.push(note);
  return clip.count > 0;
}

}  // namespace vormelind
