// Situation clips: knocking, stargazing, shivers, snow, drowsy moments, sulky
// back turns, waiting nudges, cosy breath and the afternoon tea.
#include <cmath>

#include "scripts.h"

namespace ghost_art {
namespace {

// Leans in, knocks on 12 and 17, presses its face close from 23, then draws back and peers to both
// sides from 41. The last ten frames are the plain awake cycle.
void knock(ClipOut& out) {
  for (int f = 0; f < 58; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    // Leans toward the glass and back before it peers round (the code moves
    // the pupils only while the face is at rest).
    double lean_in = f < 6 ? f / 6.0 : f < 37 ? 1 : std::max(0.0, 1 - (f - 37) / 4.0);
    p.sx = p.sy = 1 + 0.05 * lean_in;
    if (f >= 6 && f < 23) {
      // The fist knocks beside the face, clear of the right eye.
      bool tap = f == 12 || f == 17;
      p.arm_r = {tap ? 50.0 : 52.0, tap ? 45.0 : 48.0, 48, 57, true, false, Hand::Fist};
      p.mouth = Mouth::SmallO;
      p.brow = Brow::Raised;
      // The spark, the short stretch and the fist's move from (52, 48) to (50, 45) fall on the
      // same frame, so the tap reads as contact.
      if (tap) { p.prop(PropKind::Sparkle, 53, 41); c.squash = -1; }
    } else if (f >= 23 && f < 37) {
      // Overrides the even scale set above: growing wider than taller, 1.14 against 1.03, makes
      // the face look flattened, with both hands beside it.
      p.sx = 1.14;
      p.sy = 1.03;
      p.eyes(f < 29 ? Eye::Squeeze : Eye::Open);
      p.blush = 2;
      p.mouth = Mouth::Flat;
      p.arm_l = {13, 46, -1, -1, true};
      p.arm_r = {50, 46, -1, -1, true};
      c.dy = -1;
    } else if (f >= 37 && f < 48) {
      if (f >= 41) c.gx = s8(f < 44 ? -2 : 2);
      p.mouth = Mouth::SmallO;
      p.hands(10, 50, 53, 50);
    }
    out.add(p, c);
  }
}

// Floats up 4 rows, points out stars one by one, yawns, and sinks back from frame 73 with heavy
// lids. The height in up covers the whole clip, while the branches decide the rest.
void stargaze(ClipOut& out) {
  for (int f = 0; f < 92; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    int up = f < 8 ? -f / 2 : f < 73 ? -4 : ease(f, 73, 91, -4, 0);
    c.dy = s8(up);
    if (f >= 8 && f < 61) {
      // k is the star and in the frame within its ten. Frame 30 gives k = 2 and in = 2, so the
      // star is at (46, 12). Stars step 5 columns to the right and alternate between rows 12 and
      // 17. The sixth, at (61, 17), gets just frames 58 to 60.
      int k = (f - 8) / 10, in = (f - 8) % 10;
      int sx = 36 + k * 5, sy = 12 + (k % 2) * 5;
      set_dot(c, sx, sy);
      // The pointing hand starts at row 42 for a new star and rises to 39 within three frames, so
      // there is a small jab per star.
      p.arm_r = {46, 42.0 - (in < 3 ? in : 3), -1, -1, true, false, Hand::Point};
      c.gx = s8(k < 2 ? 1 : 2);
      c.gy = -1;
      p.mouth = in < 5 ? Mouth::SmallO : Mouth::SmallSmile;
      if (f == 30 || f == 55) p.eyes(Eye::Closed);
    } else if (f >= 61 && f < 73) {
      p.eyes(Eye::Squeeze);
      p.mouth = f < 70 ? Mouth::YawnBig : Mouth::Yawn;
      p.arm_r = {38, 57, -1, -1, true};
    } else if (f >= 73) {
      p.eye_l.lid = p.eye_r.lid = 3;
      p.mouth = Mouth::SmallSmile;
      p.hem = Hem::Still;
    }
    out.add(p, c);
  }
}

// Serves four clips. drowsy swaps the base pose, lowers the lids and halves the pace of the
// rubbing from two frames to four; umbrella frees one arm to hold the handle. The length and the
// timing of the shudder and the breath are the same in all four.
void shiver(ClipOut& out, bool drowsy, bool umbrella) {
  for (int f = 0; f < 43; ++f) {
    Pose p = drowsy ? tired_pose(f % 4) : awake_pose(f % 4);
    Cue c;
    p.blush = 4;
    p.half_width = 17;
    p.head_dy = 1;
    p.hem = Hem::Tucked;
    if (drowsy) p.eye_l.lid = p.eye_r.lid = 4;
    int rub = drowsy ? (f / 4) % 2 : (f / 2) % 2;
    // The two hands move against each other: as rub goes from 0 to 1, one drops a row and the
    // other rises one, which looks like rubbing the arms for warmth.
    p.arm_l = {38, 59.0 + rub, 12, 58, true};
    p.arm_r = {25, 60.0 - rub, 51, 58, true};
    // Has to come after the hugging arms, because it replaces the right one whole.
    if (umbrella) p.arm_r = {51, drowsy ? 64.0 : 60.0, -1, -1, false, false, Hand::Fist};
    p.mouth = f % 2 ? Mouth::Teeth : Mouth::Flat;
    if (f % 2 && f < 24) c.dx = 1;
    // The big shudder doubles the sideways jolt to 2 each way and overrides the eyes, the mouth
    // and the dx chosen above.
    if (f >= 25 && f <= 31) {
      c.dx = s8(f % 2 ? 2 : -2);
      c.squash = s8(f == 25 ? -1 : 0);
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::Teeth;
      p.prop(PropKind::Shiver, 8, 48);
      p.prop(PropKind::Shiver, 54, 48);
    }
    if ((f >= 8 && f <= 12) || (f >= 34 && f <= 38)) {
      // Restarts at 0 for both breaths, so they share one path, from (23, 57) to (15, 53) over
      // five frames, small at first and then larger.
      int age = f >= 34 ? f - 34 : f - 8;
      p.prop(PropKind::Breath, 23 - age * 2, 57 - age, age < 2 ? 1 : 2);
    }
    out.add(p, c);
  }
}

// One flake is followed down to the face, lands on frame 26, and the delight after it lasts to the
// end. That flake is the cue's dot; the two props are background snow.
void snow(ClipOut& out) {
  for (int f = 0; f < 46; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    // The remainders wrap the flakes around in bands at the sides, columns 10 to 21 here and 43 to
    // 52 below, so they keep falling without covering the face.
    p.prop(PropKind::Flake, 10 + (f * 3) % 12, (f * 2) % 30 + 7);
    p.prop(PropKind::Flake, 52 - (f * 2) % 10, (f * 3 + 14) % 32 + 7);
    if (f < 26) {
      int fx = 31 + tri(f, 12, 5), fy = 8 + f;
      // For the last stretch the flake slows from one row a frame to one every two and stops
      // swaying. It gets to (34, 28) on frame 25, next to the resting point (33, 29) that the
      // later branches use.
      if (f >= 16) { fx = 31 + (f - 16) / 3; fy = 24 + (f - 16) / 2; }
      set_dot(c, fx, fy);
      c.gx = s8(fx < 29 ? -1 : fx > 34 ? 1 : 0);
      c.gy = -1;
      p.mouth = f >= 16 ? Mouth::Tongue : Mouth::SmallO;
      p.face_y = f >= 16 ? -1 : 0;
      if (f >= 16) p.eyes(Eye::Open, 1);
    } else if (f < 31) {
      set_dot(c, 33, 29);
      c.gy = -1;
      p.eyes(Eye::Wide);
      p.mouth = Mouth::O;
    } else {
      set_dot(c, 33, 29);
      p.eyes(Eye::Happy);
      p.mouth = f % 3 ? Mouth::Open : Mouth::Grin;
      p.blush = 2;
      if (f < 41) c.dx = s8(f % 2);
      p.hands(18, 62, 45, 62);
      p.arm_l.front = p.arm_r.front = true;
    }
    out.add(p, c);
  }
}

// Both hands rub until frame 13, one up as the other goes down. Two blinks on 15 and 17 follow,
// with the eyes a little wider open between them, and then the ghost sags with lids at 5.
void rub_eyes(ClipOut& out) {
  for (int f = 0; f < 24; ++f) {
    Pose p = tired_pose(f % 4);
    Cue c;
    if (f >= 2 && f <= 13) {
      p.arm_l = {25, 49.0 + f % 2, -1, -1, true};
      p.arm_r = {38, 50.0 - f % 2, -1, -1, true};
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::Wavy;
    } else if (f >= 14 && f <= 18) {
      p.eyes(f == 15 || f == 17 ? Eye::Closed : Eye::Open, f == 16 ? 1 : 2);
    } else if (f >= 19) {
      p.eye_l.lid = p.eye_r.lid = 5;
      c.squash = s8(f <= 21 ? 1 : 0);
      c.dy = s8(f <= 21 ? 1 : 0);
    }
    out.add(p, c);
  }
}

// The lids close by frame 10, while the sinking and the lean go on to 16, so the body follows the
// eyes into sleep. Frame 17 starts from a fresh cue, which drops the whole sag at once and gives
// the jolt.
void nod_off(ClipOut& out) {
  for (int f = 0; f < 27; ++f) {
    Pose p = tired_pose(f % 4);
    Cue c;
    if (f < 17) {
      int lid = ease(f, 0, 10, 3, 8);
      if (lid >= 8) p.eyes(Eye::Closed);
      else p.eye_l.lid = p.eye_r.lid = lid;
      c.dy = s8(ease(f, 4, 16, 0, 3));
      p.lean = easef(f, 8, 16, 0, 2.5);
      p.face_y = f > 10 ? 1 : 0;
    } else if (f <= 19) {
      p.eyes(Eye::Wide);
      p.brow = Brow::Raised;
      p.mouth = Mouth::O;
      c.squash = s8(f == 17 ? -2 : -1);
      p.hands(10, 54, 53, 54);
      p.hem = Hem::Flare;
    } else {
      p.blush = 2;
      p.eyes(Eye::Open, 2);
      // An embarrassed look to one side, then to the other from 23, before the final frames return
      // to the first tired pose.
      p.look(f < 23 ? -2 : 2, 0);
      p.mouth = Mouth::Wavy;
      if (f >= 25) p = tired_pose(0);
    }
    out.add(p, c);
  }
}

// Sulks, dips on 11, passes through a narrow side view on 12, shows its back until 21 and ends
// looking back over the shoulder. It goes in by turn 1 and comes out by -1, so it keeps rotating
// in one direction.
void back_turn(ClipOut& out) {
  for (int f = 0; f < 25; ++f) {
    Pose p = sulky_pose(0);
    Cue c;
    if (f == 11) c.squash = 1;
    if (f == 12) { p.turn = 1; p.half_width = 16; c.squash = -1; p.hem = Hem::Flare; }
    if (f >= 13 && f <= 21) {
      p.back = true;
      p.arm_l.hidden = p.arm_r.hidden = false;
      p.arm_l = {12, 60, 11, 58, false};
      p.arm_r = {51, 60, 52, 58, false};
      // The sigh starts with the dip of frame 16 and drifts one column a frame, from 17 to 14.
      if (f >= 16 && f <= 19) p.prop(PropKind::Puff, 17 - (f - 16), 52, f == 16 ? 1 : 2);
      c.squash = s8(f == 16 ? 1 : 0);
    }
    if (f >= 22) { p.turn = -1; p.half_width = 17; p.look(2, 0); p.eye_l.lid = p.eye_r.lid = 3; }
    out.add(p, c);
  }
}

// The glance goes outward first and swings across on frame 6, and the lids lift on 8. On 12 it is
// caught looking, eyes wide, and from 15 it huffs and looks away again as if nothing had happened.
void peek_shoulder(ClipOut& out) {
  for (int f = 0; f < 26; ++f) {
    Pose p = sulky_pose(0);
    Cue c;
    if (f >= 2 && f <= 11) {
      p.turn = -1;
      p.half_width = 17;
      p.look(f < 6 ? -2 : 2, 0);
      p.eye_l.lid = p.eye_r.lid = f < 8 ? 3 : 2;
    } else if (f >= 12 && f <= 14) {
      p.turn = -1;
      p.half_width = 17;
      p.eyes(Eye::Wide);
      p.mouth = Mouth::SmallO;
      p.brow = Brow::Raised;
    } else if (f >= 15 && f <= 18) {
      p.mouth = Mouth::SmallO;
      p.prop(PropKind::Puff, 19 - (f - 15), 56, f == 15 ? 1 : 2);
      p.face_x = -3;
      p.look(-2, 0);
      c.squash = s8(f == 15 ? -1 : 0);
    } else if (f >= 19) {
      p.face_x = -3;
      p.look(-2, 0);
      if (f >= 24) p = sulky_pose(0);
    }
    out.add(p, c);
  }
}

void point_aside(ClipOut& out) {
  for (int f = 0; f < 26; ++f) {
    Pose p = waiting_pose(f % 4);
    Cue c;
    // Points twice, with a pause on 11 to 14. The second time begins with a hop on 15 to 19, which
    // adds urgency.
    bool pointing = (f >= 2 && f <= 10) || (f >= 15 && f <= 23);
    if (pointing) {
      p.arm_r = {56, 52, -1, -1, false, false, Hand::Point};
      p.lean = 1;
      c.gx = s8(f >= 6 && f <= 9 ? 0 : 2);
      p.mouth = (f / 2) % 2 ? Mouth::Open : Mouth::O;
    }
    // Within the first pointing the ghost straightens and turns its eyes back from the thing it
    // points at. This must follow the block above, which has already set the lean to 1.
    if (f >= 6 && f <= 9) { p.lean = 0; p.eye_l.big_glint = p.eye_r.big_glint = true; }
    static const int kHopDy[5] = {0, -3, -4, -2, 0};
    if (f >= 15 && f <= 19) { c.dy = s8(kHopDy[f - 15]); c.squash = s8(f == 15 ? 1 : f == 16 ? -1 : 0); }
    out.add(p, c);
  }
}

// Taps, checks the watch from 10, sighs from 22 and starts up on 30. The still hem is the default
// for the clip; the tapping and the sigh each replace it with their own.
void foot_tap(ClipOut& out) {
  for (int f = 0; f < 36; ++f) {
    Pose p = waiting_pose(f % 4);
    Cue c;
    p.hem = Hem::Still;
    if (f < 10) {
      // The hem's tilt and phase flip on alternate frames, and that flicker is the tapping.
      p.hem_lean = f % 2;
      p.hem_phase = f % 2 ? 1 : 0;
      p.hem = Hem::Idle;
      p.mouth = Mouth::Flat;
      p.hands(12, 60, 51, 60);
    } else if (f < 22) {
      p.arm_l = {24, 53, 14, 60, true};
      p.prop(PropKind::Watch, 24, 55);
      c.gx = -1;
      c.gy = 1;
      p.mouth = Mouth::Flat;
      p.brow = Brow::Worried;
    } else if (f < 30) {
      p.eyes(f < 25 ? Eye::Closed : Eye::Open, 4);
      p.mouth = Mouth::Pout;
      p.hands(12, 64, 51, 64);
      c.squash = s8(f <= 24 ? 1 : 0);
      c.dy = 1;
      p.hem = Hem::Limp;
      if (f <= 25) p.prop(PropKind::Puff, 36, 59, 1);
    } else {
      p.eyes(Eye::Wide);
      c.squash = s8(f == 30 ? -1 : 0);
      if (f >= 33) p = waiting_pose(0);
    }
    out.add(p, c);
  }
}

// The stages overlap on purpose, and later blocks win: the arms already fold on 14 while the
// breath runs to 16, and the closing pose from 56 wipes out everything before it except the happy
// eyes set after it.
void cosy(ClipOut& out) {
  for (int f = 0; f < 60; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    p.hem = Hem::Still;
    if (f >= 6 && f <= 16) {
      p.mouth = Mouth::Whistle;
      // The cloud moves away from the mouth and grows with age: size 1 on frames 8 and 9, 2 on 10
      // and 11, and 3 from 12, where the min caps it.
      if (f >= 8) p.prop(PropKind::Breath, 24 - (f - 8), 56 - (f - 8) / 2, std::min(3, (f - 8) / 2 + 1));
      p.eye_l.lid = p.eye_r.lid = 3;
    }
    if (f >= 14) {
      p.arm_l = {38, 60, 12, 58, true};
      p.arm_r = {25, 61, 51, 58, true};
      p.blush = 1;
    }
    if (f >= 20) {
      p.face_y = 1;
      p.head_dy = 1;
      p.eyes(f >= 26 ? Eye::Sleep : Eye::Open, f >= 22 ? 4 : 2);
      p.mouth = Mouth::SmallSmile;
    }
    if (f >= 33 && f <= 45) {
      c.dx = s8(f % 2 ? 1 : 0);
      p.lean = f % 2 ? 0.5 : -0.5;
      p.blush = 2;
      p.mouth = Mouth::Smile;
    }
    if (f >= 56) { p = awake_pose(0); p.eyes(Eye::Happy); }
    out.add(p, c);
  }
}

// The mug's position is worked out first, and the hands, sparkles, puff and mug are placed
// relative to it. Moving the mug therefore moves the whole group.
void tea(ClipOut& out) {
  for (int f = 0; f < 100; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    // The mug appears in the right hand with a whoosh, both hands bring it
    // in, and the right hand lifts it away into a puff: never apart from a hand.
    bool holding = f >= 7 && f < 72;
    int mug_x = 31, mug_y = 62;
    // The mug comes in through (46, 58), (41, 60) and (36, 62), one step short of the resting
    // place (31, 62) it takes on frame 7. On 72 it leaves again from (36, 60).
    if (f >= 4 && f < 7) { mug_x = 46 - (f - 4) * 5; mug_y = 58 + (f - 4) * 2; }
    if (f >= 72 && f < 76) { mug_x = 36 + (f - 72) * 3; mug_y = 60 - (f - 72) * 2; }
    if (f >= 44 && f <= 50) mug_y = 58;
    // Ends two frames before the lifting motion does. On 74 and 75 the hand still moves and the
    // sparkles mark where the mug would be; on 74 the puff at (42, 55) covers its disappearance.
    bool mug = f >= 4 && f < 74;
    if (holding) {
      p.arm_l = {double(mug_x - 6), double(mug_y + 1), -1, -1, true};
      p.arm_r = {double(mug_x + 7), double(mug_y + 1), -1, -1, true};
    }
    // In these frames the right hand alone has the mug; the left joins for as long as holding is
    // true.
    if ((f >= 4 && f < 7) || (f >= 72 && f < 76)) p.arm_r = {double(mug_x + 7), double(mug_y + 1), -1, -1, true};
    if (f == 4 || f == 5) p.prop(PropKind::Sparkle, mug_x + 5, mug_y - 7 + (f - 4) * 2);
    if (f == 74) p.prop(PropKind::Puff, mug_x, mug_y - 1, 2);
    if (f == 74 || f == 75) {
      p.prop(PropKind::Sparkle, mug_x - 4, mug_y - 6 - (f - 74) * 2);
      p.prop(PropKind::Sparkle, mug_x + 4, mug_y - 3 - (f - 74) * 3);
    }
    if (f == 4 || f == 72) c.squash = -1;
    if (f >= 7 && f < 38) { c.gy = 1; p.mouth = Mouth::SmallO; }
    if (f >= 38 && f < 44) { p.mouth = Mouth::Whistle; p.prop(PropKind::Steam, 36 + (f - 38), 44 - (f - 38)); }
    if (f >= 44 && f <= 50) { p.eyes(Eye::Sleep); p.mouth = Mouth::None; }
    if (f >= 52 && f < 64) {
      p.eyes(Eye::Happy);
      p.blush = 2;
      p.mouth = Mouth::Smile;
      c.dx = s8(f % 2);
    }
    // The last value alternates between 1 and 2 every two frames until the first sip on 44, and is
    // 0 from then on and while the mug arrives.
    if (mug) p.prop(PropKind::Mug, mug_x, mug_y, holding && f < 44 ? (f / 2) % 2 + 1 : 0);
    if (f >= 78 && f < 92) {
      p.arm_l = {25, 64.0 + (f / 2) % 2, -1, -1, true};
      p.arm_r = {38, 65.0 - (f / 2) % 2, -1, -1, true};
      p.eyes(Eye::Happy);
      p.mouth = Mouth::Grin;
    }
    out.add(p, c);
  }
}

}  // namespace

// Four of the numbers, 50 to 53, share shiver and cover its four combinations of drowsy and
// umbrella. A number outside 48 to 62 leaves out untouched.
void situation_clips(int clip, ClipOut& out) {
  switch (clip) {
    case 48: knock(out); return;
    case 49: stargaze(out); return;
    case 50: shiver(out, false, false); return;
    case 51: shiver(out, false, true); return;
    case 52: shiver(out, true, false); return;
    case 53: shiver(out, true, true); return;
    case 54: snow(out); return;
    case 55: rub_eyes(out); return;
    case 56: nod_off(out); return;
    case 57: back_turn(out); return;
    case 58: peek_shoulder(out); return;
    case 59: point_aside(out); return;
    case 60: foot_tap(out); return;
    case 61: cosy(out); return;
    case 62: tea(out); return;
  }
}

}  // namespace ghost_art
