// picture_export: writes frames of a built-in character as PNG pictures.
//
//   picture_export [--character ID] [--frame N] OUT.png
//   picture_export [--character ID] --all OUT_DIR    (frame_000.png, ...)

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "character/character_registry.h"
#include "core/text_helpers.h"
#include "tools/picture_export/frame_png.h"

namespace {

using vormelind::CharacterDef;

struct Args {
  const char* character = nullptr;
  // parse_args keeps this within 0..65535, so the cast to uint16_t in main loses nothing.
  long frame = 0;
  bool all = false;
  const char* out = nullptr;
};

int usage() {
  std::fprintf(stderr,
               "usage: picture_export [--character ID] [--frame N] OUT.png\n"
               "       picture_export [--character ID] --all OUT_DIR\n");
  return 2;
}

// A repeated option overwrites the earlier value, but a second output path is refused. An option
// that lacks its value matches no earlier branch and ends in the last one, which fails.
bool parse_args(int argc, char** argv, Args& args) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool has_value = i + 1 < argc;
    if (std::strcmp(a, "--character") == 0 && has_value) {
      args.character = argv[++i];
    } else if (std::strcmp(a, "--frame") == 0 && has_value) {
      double frame = 0;
      // The number arrives as a double, so the trunc test turns away 2.5 and the range test turns
      // away -1 and 65536.
      if (!vormelind::parse_number(argv[++i], &frame) || frame != std::trunc(frame) ||
          frame < 0 || frame > 65535) {
        return false;
      }
      args.frame = static_cast<long>(frame);
    } else if (std::strcmp(a, "--all") == 0) {
      args.all = true;
    } else if (a[0] != '-' && args.out == nullptr) {
      args.out = a;
    } else {
      return false;
    }
  }
  return args.out != nullptr;
}

bool write_one(const CharacterDef& def, uint16_t frame, const std::string& path) {
  if (vormelind::write_frame_png(def, frame, path)) return true;
  std::fprintf(stderr, "could not write frame %u to %s\n", static_cast<unsigned>(frame),
               path.c_str());
  return false;
}

}  // namespace

// Exits with 2 for bad arguments, 1 for a frame that could not be written and 0 otherwise.
int main(int argc, char** argv) {
  Args args;
  if (!parse_args(argc, argv, args)) return usage();
  const CharacterDef& def = vormelind::character_or_default(args.character);
  // With --all the frame number is ignored and out names a directory instead of a file.
  if (!args.all) {
    if (!write_one(def, static_cast<uint16_t>(args.frame), args.out)) return 1;
    std::printf("wrote %s: frame %ld of %s, %u x %u\n", args.out, args.frame, def.id,
                static_cast<unsigned>(def.width), static_cast<unsigned>(def.height));
    return 0;
  }
  for (uint16_t frame = 0; frame < def.frames.size(); ++frame) {
    char name[32];
    // Frame 7 becomes /frame_007.png, so the names sort in frame order up to 999.
    std::snprintf(name, sizeof name, "/frame_%03u.png", static_cast<unsigned>(frame));
    // The first failure ends the export; pictures written before it stay on disk.
    if (!write_one(def, frame, std::string(args.out) + name)) return 1;
  }
  std::printf("wrote %u frames of %s to %s\n", static_cast<unsigned>(def.frames.size()), def.id,
              args.out);
  return 0;
}
