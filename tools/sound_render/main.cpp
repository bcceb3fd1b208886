// sound_render: writes one of the character's sounds, or a line it says, as
// a 16 kHz mono WAV file to listen to.
//
//   sound_render [--volume N] --sound NAME OUT.wav
//   sound_render [--volume N] [--character ID] [--mood NAME] --say TEXT OUT.wav

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/text_helpers.h"
#include "tools/sound_render/sound_file.h"

namespace {

constexpr int kDefaultVolume = 100;

// A null pointer means that the option was not given; it is passed on as null to
// render_sound_file.
struct Args {
  const char* sound = nullptr;
  const char* text = nullptr;
  const char* character = nullptr;
  const char* mood = nullptr;
  int volume = kDefaultVolume;
  const char* path = nullptr;
};

int usage() {
  std::fprintf(stderr,
               "usage: sound_render [--volume 1-100] --sound NAME OUT.wav\n"
               "       sound_render [--volume 1-100] [--character ID] [--mood NAME] --say TEXT "
               "OUT.wav\n");
  return 2;
}

// Needs a path and at least one of --sound and --say. Both may be given, and render_sound_file
// then takes the sound.
bool parse_args(int argc, char** argv, Args& args) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool has_value = i + 1 < argc;
    if (std::strcmp(a, "--sound") == 0 && has_value) {
      args.sound = argv[++i];
    } else if (std::strcmp(a, "--say") == 0 && has_value) {
      args.text = argv[++i];
    } else if (std::strcmp(a, "--character") == 0 && has_value) {
      args.character = argv[++i];
    } else if (std::strcmp(a, "--mood") == 0 && has_value) {
      args.mood = argv[++i];
    } else if (std::strcmp(a, "--volume") == 0 && has_value) {
      double volume = 0;
      // Only whole numbers from 1 to 100 pass: 2.5 fails the trunc test, 0 and 101 the range. That
      // also makes the cast to uint8_t in main lossless.
      if (!vormelind::parse_number(argv[++i], &volume) || volume != std::trunc(volume) ||
          volume < 1 || volume > 100) {
        return false;
      }
      args.volume = static_cast<int>(volume);
    } else if (a[0] != '-' && args.path == nullptr) {
      args.path = a;
    } else {
      return false;
    }
  }
  return args.path != nullptr && (args.sound != nullptr || args.text != nullptr);
}

}  // namespace

// The renderer's status becomes the exit code, so 2 stands for bad arguments as well as for
// nothing to render.
int main(int argc, char** argv) {
  Args args;
  if (!parse_args(argc, argv, args)) return usage();
  return vormelind::render_sound_file(args.sound, args.text, args.character, args.mood,
                                      static_cast<uint8_t>(args.volume), args.path);
}
