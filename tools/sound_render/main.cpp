// sound_render: renders one of the character's sounds, or a line it says,
// to a 16 kHz mono WAV file.
//
//   sound_render [--volume N] --sound NAME OUT.wav
//   sound_render [--volume N] [--mood NAME] [--voice HZ,WAVE,TEMPO,VAR,VIB,TRILL]
//                [--salt ID] --say TEXT OUT.wav

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "character/babble_notes.h"
#include "character/babble_voice.h"
#include "character/sound_export.h"
#include "character/sound_recipe.h"
#include "core/enums.h"
#include "platform/wav_writer.h"

namespace {

using namespace vormelind;

struct Args {
  const char* sound = nullptr;
  const char* text = nullptr;
  const char* mood = nullptr;
  const char* salt = nullptr;
  BabbleVoice voice{};
  int volume = 100;
  const char* path = nullptr;
};

int usage() {
  std::fprintf(stderr,
               "usage: sound_render [--volume N] --sound NAME OUT.wav\n"
               "       sound_render [--volume N] [--mood NAME] [--voice HZ,WAVE,TEMPO,VAR,VIB,TRILL]\n"
               "                    [--salt ID] --say TEXT OUT.wav\n");
  return 2;
}

bool parse_voice(const char* text, BabbleVoice& voice) {
  unsigned v[6];
  if (std::sscanf(text, "%u,%u,%u,%u,%u,%u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) {
    return false;
  }
  if (v[0] > 65535 || v[1] > 255 || v[2] > 255 || v[3] > 255 || v[4] > 255 || v[5] > 255) {
    return false;
  }
  voice = {static_cast<uint16_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
           static_cast<uint8_t>(v[3]), static_cast<uint8_t>(v[4]), static_cast<uint8_t>(v[5])};
  return true;
}

bool parse_args(int argc, char** argv, Args& args) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool has_value = i + 1 < argc;
    if (std::strcmp(a, "--sound") == 0 && has_value) {
      args.sound = argv[++i];
    } else if (std::strcmp(a, "--say") == 0 && has_value) {
      args.text = argv[++i];
    } else if (std::strcmp(a, "--mood") == 0 && has_value) {
      args.mood = argv[++i];
    } else if (std::strcmp(a, "--salt") == 0 && has_value) {
      args.salt = argv[++i];
    } else if (std::strcmp(a, "--voice") == 0 && has_value) {
      if (!parse_voice(argv[++i], args.voice)) return false;
    } else if (std::strcmp(a, "--volume") == 0 && has_value) {
      args.volume = std::atoi(argv[++i]);
      if (args.volume < 1 || args.volume > 100) return false;
    } else if (a[0] != '-' && args.path == nullptr) {
      args.path = a;
    } else {
      return false;
    }
  }
  return args.path != nullptr && (args.sound != nullptr) != (args.text != nullptr);
}

bool build_clip(const Args& args, SoundClip& clip) {
  if (args.sound != nullptr) {
    SoundId id;
    if (parse_sound(args.sound, &id) && sound_recipe(id, clip)) return true;
    std::fprintf(stderr, "unknown sound '%s'\n", args.sound);
    return false;
  }
  Mood mood = Mood::Awake;
  if (args.mood != nullptr && !parse_mood(args.mood, &mood)) {
    std::fprintf(stderr, "unknown mood '%s'\n", args.mood);
    return false;
  }
  const uint32_t seed = variation_seed(args.text, args.salt);
  if (babble_notes(args.text, args.voice.packed(), mood, seed, clip) > 0) return true;
  std::fprintf(stderr, "nothing to say in '%s'\n", args.text);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse_args(argc, argv, args)) return usage();
  SoundClip clip;
  if (!build_clip(args, clip)) return 2;
  const RenderedSound sound = render_clip(clip, static_cast<uint8_t>(args.volume));
  if (!sim::write_wav_file(args.path, sound.samples)) {
    std::fprintf(stderr, "could not write %s\n", args.path);
    return 1;
  }
  std::printf("wrote %s: %.3f s, %u notes, peak %.1f dBFS, clipped %u\n", args.path,
              sound.samples.size() / 16000.0, static_cast<unsigned>(clip.count),
              peak_dbfs(sound.samples), sound.clipped);
  return 0;
}
