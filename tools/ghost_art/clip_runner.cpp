#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "character/ghost/ghost_clip_table.h"
#include "scripts.h"

namespace ghost_art {

using vormelind::ghost::cue_sound;
using vormelind::ghost::kClipShapes;
using vormelind::ghost::kCues;

namespace {

bool open_eyes(const Pose& p) {
  return p.eye_l.kind == Eye::Open && p.eye_r.kind == Eye::Open && p.eye_l.lid < 5 && !p.back;
}

// Longer clips blink every few seconds, never on a sound key.
void add_blinks(int clip, ClipOut& out) {
  const auto& shape = kClipShapes[size_t(clip)];
  int fps = shape.fps, n = int(out.slots.size());
  if (n * 1000 / fps <= 3000) return;
  int every = fps * 3, next = fps * 2;
  for (int f = 1; f + 1 < n; ++f) {
    if (f < next) continue;
    Pose& p = out.slots[size_t(f)].pose;
    if (!open_eyes(p) || cue_sound(clip, f) || cue_sound(clip, f + 1)) continue;
    p.eyes(Eye::Closed);
    if (fps >= 10 && open_eyes(out.slots[size_t(f + 1)].pose)) out.slots[size_t(f + 1)].pose.eye_l.lid =
        out.slots[size_t(f + 1)].pose.eye_r.lid = 4;
    next = f + every;
  }
}

// The renderer dithers away the outer six columns: hands reach no further
// than columns 6 and 57 where the ghost is shown (a pointing finger and a
// squash's wider columns count). A ghost flying off leaves on purpose.
void keep_hands_inside(Slot& s, int mood_dx) {
  const int shift = s.pose.bx + s.cue.dx + mood_dx;
  if (std::abs(s.cue.dx) > 8) return;
  const double margin = (s.cue.squash > 0 ? 1 : 0) + 0.5;
  // A lean moves each row by its height over the feet (row 80).
  auto lean_at = [&](double y) { return s.pose.lean * (80 - y) / 50; };
  for (Arm* a : {&s.pose.arm_l, &s.pose.arm_r}) {
    const double reach = (a->hand == Hand::Point ? 5.2 : 3.2) + margin, at = shift + lean_at(a->y);
    a->x = std::clamp(a->x, 6 + reach - at, 57 - reach - at);
    if (a->ex < 0) continue;
    const double elbow_at = shift + lean_at(a->ey);
    a->ex = std::clamp(a->ex, 6 + 2.7 + margin - elbow_at, 57 - 2.7 - margin - elbow_at);
  }
}


}  // namespace

void run_clip(int clip, ClipOut& out) {
  if (clip <= 8 || (clip >= 63 && clip <= 67)) base_clips(clip, out);
  else if (clip <= 26) idle_clips(clip, out);
  else if (clip <= 40 || (clip >= 68 && clip <= 71)) transition_clips(clip, out);
  else if (clip <= 47 || clip == 72) touch_clips(clip, out);
  else if (clip <= 62) situation_clips(clip, out);
  else if (clip <= 84) adult_clips(clip, out);
  else dance_clips(clip, out);

  const auto& shape = kClipShapes[size_t(clip)];
  bool base_loop = clip <= 8 || (clip >= 63 && clip <= 67);
  if (!base_loop) add_blinks(clip, out);
  if (out.slots.size() != shape.count) {
    std::fprintf(stderr, "ghost_art: clip %d has %zu frames, wants %u\n", clip, out.slots.size(),
                 unsigned(shape.count));
    Pose last = out.slots.empty() ? awake_pose() : out.slots.back().pose;
    while (out.slots.size() < shape.count) out.add(last);
    out.slots.resize(shape.count);
  }
  for (size_t f = 0; f < out.slots.size(); ++f) {
    Cue& c = out.slots[f].cue;
    if (!(shape.flags & kCues)) c = Cue{};
    c.sound = cue_sound(clip, int(f));
    c.squash = s8(std::clamp<int>(c.squash, -2, 2));
    keep_hands_inside(out.slots[f], sulky_only_clip(clip) ? -4 : 0);
  }
}

}  // namespace ghost_art
