/*
 * Appends notes to a clip's fixed array of 56.
 */
#include "character/sound/sound_clip.h"

namespace vormelind {

bool SoundClip::push(const Note& note) {
  if (count >= kClipMaxNotes) return false;
  notes[count++] = note;
  return true;
}

}  // namespace vormelind
