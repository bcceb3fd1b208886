// Draws the built-in ghost and writes its compiled-in art as C++ source.
//   ghost_art --out <file.cpp>      the art data
//   ghost_art --sheets <dir>        contact sheet PNGs per clip, parts, dreams, each
//                                   on a dark and a light desktop
//             [--clip <n> --scale <s>]  only clip n, s times enlarged
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// Captions of the contact sheets, in clip order.
constexpr const char* kClipNames[] = {
    "calm float",
    "blink",
    "beaming",
    "drowsy",
    "heavy blink",
    "pout",
    "side-eye",
    "eager",
    "snappy blink",
    "lookout",
    "bounce",
    "firefly chase",
    "stretch and yawn",
    "loop flight",
    "hums",
    "juggles",
    "peekaboo",
    "melt",
    "bubble",
    "backflip",
    "after-lunch dip",
    "cheer",
    "pirouette",
    "big slow yawn",
    "huff",
    "invisible",
    "waves and calls",
    "to tired",
    "sulky to tired",
    "tired to awake",
    "tired to happy",
    "tired to waiting",
    "to sulky",
    "tired to sulky",
    "sulky to awake",
    "sulky to happy",
    "to happy",
    "happy to awake",
    "to waiting",
    "sulky to waiting",
    "waiting to awake",
    "head pat",
    "tickled",
    "hem touch",
    "waves back",
    "pestered",
    "fed up",
    "perk-up",
    "knocks on the screen",
    "stargazing",
    "shivers",
    "shivers, umbrella",
    "drowsy shiver",
    "drowsy shiver, umbrella",
    "snowflakes",
    "rubs its eyes",
    "nods off",
    "turns its back",
    "peeks over its shoulder",
    "points aside",
    "taps its hem",
    "cosy",
    "afternoon tea",
    "asleep",
    "turns over",
    "snore bubble",
    "smiles asleep",
    "sleep-talk",
    "to asleep",
    "tired to asleep",
    "asleep to awake",
    "asleep to tired",
    "ears",
    "morning coffee",
    "smoke break",
    "eye roll",
    "poke 1",
    "poke 2",
    "poke 3",
    "censored rant",
    "tests red",
    "tomato",
    "record scratch",
    "night shift",
    "sulky eye roll",
    "sway and clap",
    "sway and clap, cold",
    "bounce and twirl",
    "bounce and twirl, cold",
    "headbang",
    "headbang, cold",
    "groove",
    "groove, cold",
    "lost in the music",
    "lost in the music, cold",
    "air guitar",
    "air guitar, cold"};
static_assert(std::size(kClipNames) == size_t(kClipCount));

// Every sheet on a dark and on a light desktop: a look that vanishes on one
// of them shows up on the other.
bool write_both(const std::string& stem, const std::vector<Canvas>& pics, const std::vector<uint16_t>& palette,
                SheetStyle style) {
  bool ok = true;
  for (const Desktop& d : {kDarkDesktop, kLightDesktop}) {
    style.desktop = d;
    ok = write_sheet(stem + "_" + d.name + ".png", pics, palette, style) && ok;
  }
  return ok;
}

bool write_sheets(const ArtSet& art, const std::string& dir, int only = -1, int scale = 2) {
  bool ok = true;
  for (int c = 0; c < kClipCount; ++c) {
    if (only >= 0 && c != only) continue;
    std::vector<Canvas> pics;
    const auto& ids = art.frames.clip_ids[size_t(c)];
    for (size_t s = 0; s < ids.size(); ++s)
      pics.push_back(as_shown(art.frames.frames[ids[s]].frame, art.frames.clip_cues[size_t(c)][s], true));
    char stem[64];
    std::snprintf(stem, sizeof stem, "/clip_%02d", c);
    ok = write_both(dir + stem, pics, frame_palette(), {std::to_string(c) + " " + kClipNames[c], 12, scale, true}) && ok;
  }
  if (only >= 0) return ok;
  ok = write_both(dir + "/parts", art.parts, part_palette(), {"parts", 9, 3, true}) && ok;
  ok = write_both(dir + "/dreams", art.dreams, dream_palette(), {"dreams", 8, 3, false}) && ok;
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
