#include "character/ghost/ghost_art.h"
#include "character/ghost/ghost_tables.h"

namespace vormelind::ghost {

// Clip c plays kClipShapes[c].count frames from its place in the art's
// concatenated frame lists; no clip of the ghost has a starting sound.
const std::array<ClipDef, kClipCount> kClips = [] {
  std::array<ClipDef, kClipCount> clips{};
  for (int c = 0; c < kClipCount; ++c) {
    const ClipShape& shape = kClipShapes[c];
    const uint32_t offset = clip_offset(c);
    ClipDef& clip = clips[c];
    clip.frames = std::span(kClipFrames).subspan(offset, shape.count);
    clip.fps = shape.fps;
    clip.loop = (shape.flags & kLoop) ? 1 : 0;
    clip.cues = (shape.flags & kCues) ? kClipCues.data() + offset : nullptr;
    clip.sound = 0;
    clip.bare_only = (shape.flags & kBare) ? kBareOnly : 0;
  }
  return clips;
}();

}  // namespace vormelind::ghost
