#pragma once

#include <vector>

#include "canvas.h"
#include "frame_budget.h"

namespace ghost_art {

// Everything the generator produces.
struct ArtSet {
  ArtFrames frames;
  std::vector<Canvas> parts;   // part images, raw
  std::vector<Canvas> dreams;  // dream pictures: cloud, three puffs, scenes
};

ArtSet build_art();
std::vector<Canvas> make_part_images();
std::vector<Canvas> make_dream_pictures();

// A frame as the renderer places it: the cue's squash and offset, and the
// cue's dot when asked for.
Canvas as_shown(const Canvas& frame, const Cue& cue, bool with_dot);

// Structural checks; prints every problem and returns false on any.
bool check_art(const ArtSet& art);

// Writes the C++ source that defines the compiled-in art.
bool emit_source(const ArtSet& art, const char* path);

}  // namespace ghost_art
