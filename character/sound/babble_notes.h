#pragma once

#include <cstdint>

#include "character/sound/sound_clip.h"
#include "core/mood_words.h"

namespace vormelind {

enum class CharKind : uint8_t { Other, Vowel, Consonant, Digit };

struct CharInfo {
  uint8_t length = 1;  // bytes of the UTF-8 character
  CharKind kind = CharKind::Other;
  char key = 0;        // lower-cased ASCII letter, digit, punctuation, or 0
};

// One UTF-8 character of a NUL-terminated text; a broken sequence counts
// as one byte of kind Other.
CharInfo classify_char(const char* bytes);

// Seed that makes a line sound the same each time it is said by the same
// character (salt: the character's id). Null texts count as empty.
uint32_t variation_seed(const char* text, const char* salt);

// Turns a line into beep syllables in the packed voice (BabbleVoice::packed)
// and mood; fills clip and returns the number of syllables that became notes.
int babble_notes(const char* text, uint64_t voice, Mood mood, uint32_t seed, SoundClip& clip);

}  // namespace vormelind
