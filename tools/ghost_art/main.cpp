// Draws the built-in ghost and writes its compiled-in art as C++ source.
//   ghost_art --out <file.cpp>      the art data
//   ghost_art --sheets <dir>        one contact sheet PNG per clip, parts, dreams
//             [--clip <n> --scale <s>]  only clip n, s times enlarged
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "art_set.h"
#include "character/ghost/ghost_clip_table.h"
#include "palettes.h"
#include "png_sheet.h"

namespace ghost_art {

using vormelind::ghost::kClipCount;
using vormelind::ghost::kFrameCount;

ArtSet build_art() {
  std::vector<ClipOut> clips(kClipCount);
  for (int c = 0; c < kClipCount; ++c) run_clip(c, clips[size_t(c)]);
  ArtSet art;
  // Mood bases: the most seen pictures keep every frame they draw.
  art.frames = build_frames(clips, {0, 2, 3, 5, 7, 63}, kFrameCount);
  art.parts = make_part_images();
  art.dreams = make_dream_pictures();
  return art;
}

namespace {

bool write_sheets(const ArtSet& art, const std::string& dir, int only = -1, int scale = 2) {
  bool ok = true;
  for (int c = 0; c < kClipCount; ++c) {
    if (only >= 0 && c != only) continue;
    std::vector<Canvas> pics;
    const auto& ids = art.frames.clip_ids[size_t(c)];
    for (size_t s = 0; s < ids.size(); ++s)
      pics.push_back(as_shown(art.frames.frames[ids[s]].frame, art.frames.clip_cues[size_t(c)][s], true));
    char name[64];
    std::snprintf(name, sizeof name, "/clip_%02d.png", c);
    ok = write_sheet(dir + name, pics, frame_palette(), 12, scale) && ok;
  }
  if (only >= 0) return ok;
  ok = write_sheet(dir + "/parts.png", art.parts, part_palette(), 9, 3) && ok;
  ok = write_sheet(dir + "/dreams.png", art.dreams, dream_palette(), 8, 3) && ok;
  return ok;
}

}  // namespace
}  // namespace ghost_art

int main(int argc, char** argv) {
  const char* out = nullptr;
  const char* sheets = nullptr;
  int only = -1, scale = 2;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--out")) out = argv[i + 1];
    else if (!std::strcmp(argv[i], "--sheets")) sheets = argv[i + 1];
    else if (!std::strcmp(argv[i], "--clip")) only = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--scale")) scale = std::atoi(argv[i + 1]);
  }
  if (!out && !sheets) {
    std::fprintf(stderr, "usage: ghost_art --out <file.cpp> | --sheets <dir>\n");
    return 2;
  }
  ghost_art::ArtSet art = ghost_art::build_art();
  bool sound = ghost_art::check_art(art);
  // Sheets are written even for faulty art: they show what is wrong.
  if (sheets && !ghost_art::write_sheets(art, sheets, only, scale)) {
    std::fprintf(stderr, "ghost_art: cannot write sheets to %s\n", sheets);
    return 1;
  }
  if (!sound) return 1;
  if (out && !ghost_art::emit_source(art, out)) {
    std::fprintf(stderr, "ghost_art: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
