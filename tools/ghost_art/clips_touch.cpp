// Reactions to a touch on each body zone, pestering, perk-up and the ears.
#include "scripts.h"

namespace ghost_art {
namespace {

// Leans to one side for the whole pat, gently at first and last and by 1.5 in between. The small
// sideways nudges on 5 and 7 suggest the stroking hand.
void head_pat(ClipOut& out) {
  for (int f = 0; f < 12; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    if (f >= 1 && f <= 10) {
      p.eyes(Eye::Happy);
      p.blush = f >= 3 ? 2 : 1;
      p.mouth = f >= 3 && f <= 8 ? Mouth::Grin : Mouth::Smile;
      p.lean = f >= 2 && f <= 9 ? -1.5 : -0.5;
      p.hem = Hem::Still;
      c.squash = s8(f >= 2 && f <= 4 ? 1 : 0);
      if (f >= 4 && f <= 8) c.dx = s8(f % 2 ? -1 : 0);
    }
    out.add(p, c);
  }
}

void tickle(ClipOut& out) {
  for (int f = 0; f < 16; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    if (f >= 1 && f <= 13) {
      p.arm_l = {25, 63, -1, -1, true};
      p.arm_r = {38, 63, -1, -1, true};
      p.eyes(Eye::Squeeze);
      p.mouth = f % 3 == 0 ? Mouth::Grin : Mouth::Open;
      p.blush = 2;
      p.hem = Hem::Tucked;
      // Flips every two frames and steers the lean, the opposing hem and the step, so the wriggle
      // moves as one.
      int w = (f / 2) % 2 ? 1 : -1;
      p.lean = w;
      p.hem_lean = -w;
      c.dx = s8(f >= 3 ? w : 0);
      // Uses the frame number for the first two frames, giving 1 and 2, then stays at 1 and lets
      // go on 12.
      c.squash = s8(f <= 2 ? f : f >= 12 ? 0 : 1);
      // Sparkles jump from side to side, odd frames at column 12 and even ones at 52, and change
      // height in threes: frame 5 puts one at (12, 42).
      if (f >= 5 && f <= 10) p.prop(PropKind::Sparkle, f % 2 ? 12 : 52, 46 - f % 3 * 2);
    }
    out.add(p, c);
  }
}

// A startled leap, then bashful hands holding the hem down. The pose changes on frame 5, while kDy
// is still at -1, so the hands are already in place at the landing on 6.
void hem_touch(ClipOut& out) {
  static const int kDy[14] = {0, -2, -4, -4, -3, -1, 0, 0, 0, 0, 0, 0, 0, 0};
  static const int kSq[14] = {0, -2, -1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  for (int f = 0; f < 14; ++f) {
    Pose p = awake_pose(f % 4);
    if (f >= 1 && f <= 4) {
      p.eyes(Eye::Wide);
      p.mouth = Mouth::O;
      p.hem = Hem::Flare;
      p.hands(9, 50, 54, 50);
      p.brow = Brow::Raised;
    } else if (f >= 5 && f <= 11) {
      p.arm_l = {18, 70, 13, 62, true};
      p.arm_r = {45, 70, 50, 62, true};
      p.hem = Hem::Tucked;
      p.blush = 2;
      p.eyes(Eye::Open, 2);
      p.look(0, 1);
      p.mouth = Mouth::Wavy;
    }
    out.add(p, make_cue(0, kDy[f], kSq[f]));
  }
}

void wave_back(ClipOut& out) {
  for (int f = 0; f < 14; ++f) {
    Pose p = awake_pose(f % 4);
    if (f >= 1 && f <= 12) {
      bool a = f % 2;
      // Works as a two-position wave that swaps on each frame, with both hands swinging the same
      // way: 8 and 55, 11 and 52 mirror each other around 63.
      p.hands(a ? 8 : 11, a ? 40 : 44, a ? 52 : 55, a ? 44 : 40);
      p.mouth = Mouth::Open;
      p.eye_l.big_glint = p.eye_r.big_glint = true;
      p.blush = 1;
      p.hem = Hem::Lively;
      if (f >= 5 && f <= 8) p.eyes(Eye::Happy);
    }
    out.add(p);
  }
}

// A short flinch, then a scolding stance with the elbows out. From frame 5 to 13 the ghost grows
// by 4 percent and drops a row, and the blush of 3 joins on 6, so the anger builds up.
void pestered(ClipOut& out) {
  for (int f = 0; f < 17; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    if (f >= 1 && f <= 2) {
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::Wavy;
      c.squash = s8(f == 1 ? -1 : 0);
      c.dx = s8(f == 1 ? -1 : 0);
    } else if (f >= 3 && f <= 15) {
      p.arm_l = {17, 64, 9, 59, false};
      p.arm_r = {46, 64, 54, 59, false};
      p.brow = Brow::Angry;
      p.eyes(Eye::Open, 2);
      p.mouth = (f / 2) % 2 ? Mouth::Open : Mouth::Pout;
      p.blush = f >= 6 ? 3 : 0;
      c.dy = s8(f >= 5 && f <= 13 ? 1 : 0);
      p.sx = p.sy = f >= 5 && f <= 13 ? 1.04 : 1.0;
      p.hem = Hem::Still;
    }
    out.add(p, c);
  }
}

void fed_up(ClipOut& out) {
  for (int f = 0; f < 16; ++f) {
    Pose p = sulky_pose(0);
    Cue c;
    // The first frame starts from the awake body, so the sulk has something to come out of. The
    // cheeks, lids and gaze below are applied to it as well.
    if (f == 0) p = awake_pose(0);
    p.turn = f >= 2 ? -1 : 0;
    p.half_width = f >= 2 ? 17 : 18;
    p.mouth = Mouth::Puffed;
    p.blush = 1;
    p.eyes(Eye::Open, 3);
    p.look(-2, 0);
    // Gives a stamp on frames 4, 7, 10 and 13.
    if (f >= 4 && f <= 13 && f % 3 == 1) { c.squash = 1; p.hem = Hem::Flare; }
    out.add(p, c);
  }
}

void perk_up(ClipOut& out) {
  for (int f = 0; f < 15; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    if (f >= 1) {
      p.eyes(Eye::Wide);
      p.mouth = f <= 10 ? Mouth::SmallO : Mouth::Smile;
      p.brow = f <= 10 ? Brow::Raised : Brow::None;
      p.hands(12, 57, 51, 57);
      c.squash = s8(f >= 1 && f <= 3 ? -1 : 0);
      c.dy = s8(f >= 1 && f <= 11 ? -1 : 0);
      p.hem = Hem::Still;
    }
    // By now squash and dy have returned to 0, the last lift being on frame 11, so going back to
    // the rest pose causes no jump in position.
    if (f >= 13) p = awake_pose(0);
    out.add(p, c);
  }
}

// Gathers on frame 3, starts on 4 and 5, then holds a hand up by the head and listens: to one side
// until 9, to the other until 13, upward until 16, and straight ahead until 19.
void ears(ClipOut& out) {
  for (int f = 0; f < 24; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    if (f == 4 || f == 5) {
      p.eyes(Eye::Wide);
      p.mouth = Mouth::O;
      p.hem = Hem::Flare;
      p.hands(8, 48, 55, 48);
      c.dy = s8(f == 4 ? -3 : -1);
      c.squash = s8(f == 4 ? -2 : 0);
      p.prop(PropKind::Exclaim, 50, 24);
    } else if (f >= 6 && f <= 19) {
      p.arm_r = {51, 44, -1, -1, false};
      p.eyes(Eye::Open);
      p.mouth = Mouth::SmallO;
      p.brow = Brow::Raised;
      c.gx = s8(f <= 9 ? 2 : f <= 13 ? -2 : 0);
      c.gy = s8(f >= 14 && f <= 16 ? -1 : 0);
      p.lean = f <= 9 ? 1 : f <= 13 ? -1 : 0;
    } else if (f >= 1 && f <= 3) {
      c.squash = s8(f == 3 ? 1 : 0);
    }
    out.add(p, c);
  }
}

}  // namespace

// Clips 41 to 47 are the reactions to touch, and 72 stands apart from that run. An unlisted number
// adds no frames.
void touch_clips(int clip, ClipOut& out) {
  switch (clip) {
    case 41: head_pat(out); return;
    case 42: tickle(out); return;
    case 43: hem_touch(out); return;
    case 44: wave_back(out); return;
    case 45: pestered(out); return;
    case 46: fed_up(out); return;
    case 47: perk_up(out); return;
    case 72: ears(out); return;
  }
}

}  // namespace ghost_art
