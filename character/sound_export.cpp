/*
 * Renders a sound to a WAV file without the shared engine. render_sound_file builds a clip from a
 * sound name or from spoken text, render_clip plays it on a private engine into memory, and the
 * result is written and summarised on standard output. The clip builders log their own reason for
 * failing, so the caller only has to turn false into a return code.
 */
#include "character/sound_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "character/babble_notes.h"
#include "character/character_registry.h"
#include "character/sound_engine.h"
#include "character/sound_recipe.h"
#include "core/enums.h"
#include "core/platform_services.h"
#include "platform/wav_writer.h"

namespace vormelind {
namespace {

constexpr uint32_t kFrameSamples = 256;
constexpr double kSilenceDbfs = -120.0;

const CharacterDef& speaking_character(const char* id) {
  const CharacterDef* found = find_character(id);
  return found != nullptr ? *found : *character_registry().entries[0];
}

bool sound_clip_for(const char* sound, SoundClip& clip) {
  SoundId id;
  if (parse_sound(sound, &id) && sound_recipe(id, clip)) return true;
  sim::log_printf(
      "unknown sound '%s' (chirp, happy, alert, timer_done, yawn, huff, giggle, startle, saved)\n",
      sound);
  return false;
}

// An unknown mood name is an error, while a null one means Awake. The speaker is handled
// differently: an unknown id falls back to the first registered character.
bool spoken_clip_for(const char* text, const char* character, const char* mood_name,
                     SoundClip& clip) {
  const CharacterDef& speaker = speaking_character(character);
  Mood mood = Mood::Awake;
  if (mood_name != nullptr && !parse_mood(mood_name, &mood)) {
    sim::log_printf("unknown mood '%s'\n", mood_name);
    return false;
  }
  // Seeded from the text and the id of the speaker actually used, so a fallback speaker counts
  // under its own id. The mood does not enter the seed.
  const uint32_t seed = variation_seed(text, speaker.id);
  if (babble_notes(text, speaker.babble_voice.packed(), mood, seed, clip) > 0) return true;
  sim::log_printf("nothing to say in '%s'\n", text != nullptr ? text : "");
  return false;
}

}  // namespace

RenderedSound render_clip(const SoundClip& clip, uint8_t volume) {
  SoundEngine engine;
  engine.configure({true, volume, true, true, true});
  engine.play_clip_at(clip, volume);

  RenderedSound out;
  int16_t frame[kFrameSamples];
  // A frame is rendered only if it fits whole. 160000 is exactly 625 frames of 256, so the limit
  // can be reached but not passed.
  while (engine.busy() && out.samples.size() + kFrameSamples <= kMaxRenderedSamples) {
    engine.render(frame, kFrameSamples);
    out.samples.insert(out.samples.end(), frame, frame + kFrameSamples);
  }
  while (!out.samples.empty() && out.samples.back() == 0) out.samples.pop_back();
  out.clipped = engine.clipped();
  return out;
}

double peak_dbfs(const std::vector<int16_t>& samples) {
  int peak = 0;
  // Widened to int before abs because -32768 has no positive 16-bit counterpart. It counts as
  // 32768, which gives 0 dBFS, and a peak of 16384 gives about -6.0.
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  // Returns early because the logarithm of zero is minus infinity. An empty vector ends here too.
  if (peak == 0) return kSilenceDbfs;
  return 20.0 * std::log10(peak / 32768.0);
}

int render_sound_file(const char* sound, const char* text, const char* character,
                      const char* mood, uint8_t volume, const char* path) {
  SoundClip clip;
  // A sound name takes precedence, and text, character and mood are then ignored.
  const bool built = sound != nullptr ? sound_clip_for(sound, clip)
                                      : spoken_clip_for(text, character, mood, clip);
  if (!built) return 2;
  const RenderedSound rendered = render_clip(clip, volume);
  if (!sim::write_wav_file(path, rendered.samples, sim::kWavSampleRate)) {
    sim::log_printf("could not write %s\n", path);
    return 1;
  }
  std::printf("wrote %s: %.3f s, %u notes, peak %.1f dBFS, clipped %u\n", path,
              static_cast<double>(rendered.samples.size()) / sim::kWavSampleRate,
              static_cast<unsigned>(clip.count), peak_dbfs(rendered.samples), rendered.clipped);
  return 0;
}

}  // namespace vormelind
