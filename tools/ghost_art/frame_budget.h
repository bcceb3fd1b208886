#pragma once

#include <cstdint>
#include <vector>

#include "ghost_painter.h"
#include "scripts.h"

namespace ghost_art {

struct ArtFrames {
  std::vector<Painted> frames;                 // by frame id
  std::vector<std::vector<uint16_t>> clip_ids;  // per clip, one id per slot
  std::vector<std::vector<Cue>> clip_cues;
};

// Paints every clip slot, shares identical pictures, then merges the most
// alike neighbouring frames (or varies held ones) until exactly `target`
// frames remain. Frames of the protected clips are never merged away.
ArtFrames build_frames(const std::vector<ClipOut>& clips, const std::vector<int>& protected_clips,
                       size_t target);

}  // namespace ghost_art
