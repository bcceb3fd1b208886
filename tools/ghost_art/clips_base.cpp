// Mood bases, blinks and the sleep loop: clips without cues, animated inside
// the frame, the face within a pixel of its rest place.
#include "scripts.h"

namespace ghost_art {
namespace {

// One frame per entry, each from a fresh copy of the pose. A value of 8 or more shuts the eyes,
// anything lower is a lid position, so {4, 8, 8, 4} closes, holds for two frames and opens.
void blink(ClipOut& out, Pose p, std::initializer_list<int> lids) {
  for (int lid : lids) {
    Pose q = p;
    if (lid >= 8) q.eyes(Eye::Closed);
    else q.eye_l.lid = q.eye_r.lid = lid;
    out.add(q);
  }
}

void asleep_loop(ClipOut& out) {
  for (int f = 0; f < 24; ++f) out.add(asleep_loop_pose(f));
}

}  // namespace

// Breathing over six seconds: the bubble swells with the breath, a z rises.
Pose asleep_loop_pose(int f) {
  // One entry per frame of the loop, so f must be 0 to 23.
  static const int kBubble[24] = {2, 2, 3, 3, 4, 4, 5, 5, 5, 4, 4, 3, 3, 2, 2, 2, 3, 3, 4, 4, 4, 3, 3, 2};
  Pose p = asleep_pose(f / 6);
  p.head_dy = (f >= 6 && f < 18) ? 1 : 0;
  // The column moves right by the same amount as the bubble's value, from a fixed base of 36.
  p.prop(PropKind::SnoreBubble, 36 + kBubble[f], 59, kBubble[f]);
  // The z restarts every 12 frames, so it rises twice per breath, from row 30 to row 19, and
  // changes form halfway up.
  int z = f % 12;
  p.prop(PropKind::Zed, 47 + z / 2, 30 - z, z >= 6 ? 1 : 0);
  return p;
}

// Covers clips 0 to 8 and 63 to 67, the same set run_clip exempts from add_blinks; where a mood
// blinks here, it does so in a clip of its own. Any other number adds no frames.
void base_clips(int clip, ClipOut& out) {
  switch (clip) {
    case 0:
      for (int f = 0; f < 4; ++f) out.add(awake_pose(f));
      return;
    case 1:
      blink(out, awake_pose(0), {4, 8, 8, 4});
      return;
    case 2:
      for (int f = 0; f < 4; ++f) out.add(happy_pose(f));
      return;
    case 3: {
      // The lids sink from 3 to 6 and recover, ending where they began so the clip can loop. The
      // face drops a pixel on frames 5 to 8, around the lowest point.
      static const int kLid[12] = {3, 3, 4, 4, 5, 5, 6, 6, 5, 4, 4, 3};
      for (int f = 0; f < 12; ++f) {
        Pose p = tired_pose(f / 3);
        p.eye_l.lid = p.eye_r.lid = kLid[f];
        if (f >= 5 && f <= 8) p.face_y = 1;
        out.add(p);
      }
      return;
    }
    case 4:
      blink(out, tired_pose(0), {5, 7, 8, 8, 6, 4});
      return;
    case 5:
      for (int f = 0; f < 8; ++f) {
        Pose p = sulky_pose(0);
        // Two frames pouting, two puffed: true on frames 2, 3, 6 and 7.
        bool puff = (f / 2) % 2 == 1;
        p.mouth = puff ? Mouth::Puffed : Mouth::Pout;
        p.blush = puff ? 1 : 0;
        p.half_width = puff && f % 2 ? 18 : 18;
        p.hem_lean = puff ? -1 : 0;
        out.add(p);
      }
      return;
    case 6: {
      Pose p = sulky_pose(0);
      p.eye_l.lid = p.eye_r.lid = 3;
      // Replaces the pose's sideways look of -2: the eyes drift to the centre and back towards the
      // side.
      static const int kLook[4] = {-1, 0, 0, -1};
      for (int f = 0; f < 4; ++f) {
        Pose q = p;
        q.look(kLook[f], 0);
        out.add(q);
      }
      return;
    }
    case 7:
      for (int f = 0; f < 4; ++f) {
        Pose p = waiting_pose(f);
        // Both hands move a pixel outwards on odd frames.
        int w = (f % 2) ? 1 : 0;
        p.arm_l.x -= w;
        p.arm_r.x += w;
        out.add(p);
      }
      return;
    case 8:
      blink(out, waiting_pose(0), {4, 8, 4});
      return;
    case 63:
      asleep_loop(out);
      return;
    case 64:  // turns over: tilts onto one side, hem curls, settles back
      for (int f = 0; f < 20; ++f) {
        Pose p = asleep_pose(0);
        // Rises 0 to 5, holds 6 through frame 14, then falls to 1 at frame 19, one step short of
        // rest. Lean, shift and hem all derive from it, so they move together: the lean peaks at
        // 4.2, and the hem is tucked on frames 4 to 16.
        int t = f < 6 ? f : f < 14 ? 6 : 20 - f;
        p.lean = t * 0.7;
        p.bx = t / 2;
        p.hem = t > 3 ? Hem::Tucked : Hem::Flat;
        p.hem_lean = t > 3 ? 1 : 0;
        p.mouth = f > 5 && f < 14 ? Mouth::Flat : Mouth::SmallSmile;
        p.prop(PropKind::SnoreBubble, 38 + t, 59 + t / 3, f < 6 || f > 14 ? 2 : 1);
        out.add(p);
      }
      return;
    case 65: {
      static const int kR[10] = {2, 3, 5, 6, 7, 7, 6, 5, 3, 2};
      for (int f = 0; f < 10; ++f) {
        Pose p = asleep_pose(0);
        // Frames 4 and 5 share the value 7; the extra column on frame 5 keeps the bubble moving at
        // its largest.
        p.prop(PropKind::SnoreBubble, 36 + kR[f] + (f == 5 ? 1 : 0), 59, kR[f]);
        p.head_dy = kR[f] >= 5 ? 1 : 0;
        out.add(p);
      }
      return;
    }
    case 66: {
      static const Mouth kM[6] = {Mouth::SmallSmile, Mouth::Smile, Mouth::Grin, Mouth::Grin, Mouth::Grin, Mouth::Smile};
      for (int f = 0; f < 6; ++f) {
        Pose p = asleep_pose(0);
        p.mouth = kM[f];
        // Gives 0, 1, 2, 2, 2, 1, so the blush grows and fades with the smile.
        p.blush = f >= 2 && f <= 4 ? 2 : (f >= 1 ? 1 : 0);
        out.add(p);
      }
      return;
    }
    case 67: {
      static const Mouth kM[6] = {Mouth::SmallO, Mouth::Flat, Mouth::Whistle, Mouth::SmallSmile, Mouth::O, Mouth::Flat};
      for (int f = 0; f < 6; ++f) {
        Pose p = asleep_pose(0);
        p.mouth = kM[f];
        // The brows alternate every frame while the mouth runs through its six shapes.
        p.brow = f % 2 ? Brow::Raised : Brow::Worried;
        out.add(p);
      }
      return;
    }
  }
}

}  // namespace ghost_art
