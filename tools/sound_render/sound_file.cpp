/*
 * Builds a SoundClip from either a named sound or a spoken line, renders it at the given volume
 * and writes the samples as a WAV file. Both builders log their own reason for failing, so the
 * entry function only turns their false into a status.
 */
#include "tools/sound_render/sound_file.h"

#include <cstdio>

#include "character/character_registry.h"
#include "character/sound/babble_notes.h"
#include "character/sound/sound_export.h"
#include "character/sound/sound_recipe.h"
#include "core/mood_words.h"
#include "core/platform_services.h"
#include "core/sound_words.h"
#include "platform/wav_writer.h"

namespace vormelind {
namespace {

// The registry needs at least one entry, since its first one is used when the lookup finds
// nothing.
const CharacterDef& speaking_character(const char* id) {
  const CharacterDef* found = find_character(id);
  return found != nullptr ? *found : *character_registry().entries[0];
}

bool sound_clip_for(const char* sound, SoundClip& clip) {
  SoundId id;
  // parse_sound has to succeed first, because it fills id, which has no initial value.
  if (parse_sound(sound, &id) && sound_recipe(id, clip)) return true;
  sim::log_printf("sound: unknown sound '%s' (chirp, happy, alert, timer_done, yawn, huff, "
                  "giggle, startle, saved)\n",
                  sound);
  return false;
}

bool spoken_clip_for(const char* text, const char* character, const char* mood_name,
                     SoundClip& clip) {
  const CharacterDef& speaker = speaking_character(character);
  Mood mood = Mood::Awake;
  if (mood_name != nullptr && !parse_mood(mood_name, &mood)) {
    sim::log_printf("sound: unknown mood '%s'\n", mood_name);
    return false;
  }
  // The seed is computed from the text and the speaker's id; the mood goes to babble_notes
  // separately.
  const uint32_t seed = variation_seed(text, speaker.id);
  if (babble_notes(text, speaker.babble_voice.packed(), mood, seed, clip) > 0) return true;
  sim::log_printf("sound: nothing to say in '%s'\n", text != nullptr ? text : "");
  return false;
}

}  // namespace

int render_sound_file(const char* sound, const char* text, const char* character,
                      const char* mood, uint8_t volume, const char* path) {
  SoundClip clip;
  // A sound wins over a text, and the character and mood are then unused.
  const bool built = sound != nullptr ? sound_clip_for(sound, clip)
                                      : spoken_clip_for(text, character, mood, clip);
  if (!built) return 2;
  const RenderedSound rendered = render_clip(clip, volume);
  if (!sim::write_wav_file(path, rendered.samples, sim::kWavSampleRate)) {
    sim::log_printf("sound: could not write %s\n", path);
    return 1;
  }
  // The length is samples divided by rate: 8000 samples at 16 kHz print as 0.500 s.
  std::printf("wrote %s: %.3f s, %u notes, peak %.1f dBFS, clipped %u\n", path,
              static_cast<double>(rendered.samples.size()) / sim::kWavSampleRate,
              static_cast<unsigned>(clip.count), peak_dbfs(rendered.samples), rendered.clipped);
  return 0;
}

}  // namespace vormelind
