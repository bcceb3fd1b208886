// Adult scenes: dry, deadpan moments (coffee, smoke, eye rolls, poke steps,
// red tests, a thrown tomato, a song on repeat, the night shift).
#include <algorithm>
#include <cmath>

#include "scripts.h"

namespace ghost_art {
namespace {

// Shared starting pose of these scenes; the sulky eye roll is the exception. Each scene rebuilds
// it every frame, so a change made in one frame never carries into the next and must be repeated
// for as long as it should last.
Pose deadpan(int f) {
  Pose p = awake_pose(f % 4);
  p.eyes(Eye::Open, 3);
  p.mouth = Mouth::Flat;
  p.hem = Hem::Still;
  return p;
}

// The number of frames must match the clip's entry in kClipShapes. run_clip reports a mismatch,
// then cuts the surplus or repeats the last pose without its cue.
void morning(ClipOut& out) {
  for (int f = 0; f < 67; ++f) {
    Pose p = deadpan(f);
    Cue c;
    p.bags = true;
    p.eye_l.lid = p.eye_r.lid = 4;
    // The big mug rises in steps to the sip and sinks back; during the stare
    // it rests low and the lids droop and catch themselves.
    int mug_y = 64;
    // Two rows a frame: 64, 62, 60, 58 over frames 10 to 13, held to 26, then back down through
    // 60, 62 and 64 to 66 at frame 30.
    if (f >= 10 && f <= 30) mug_y = f < 14 ? 64 - (f - 10) * 2 : f <= 26 ? 58 : 58 + (f - 26) * 2;
    // The second sip reaches row 58 at frame 59, and max() holds it there to the end.
    if (f >= 56) mug_y = std::max(58, 64 - (f - 56) * 2);
    if (f > 30 && f < 56) mug_y = 64 + (f / 6) % 2;
    // Derived from the mug's height instead of frame numbers, so face and mug stay in step: true
    // on frames 13 to 26 and from 59 on.
    const bool sip = mug_y <= 58;
    p.arm_l = {22, mug_y + 1.0, -1, -1, true};
    p.arm_r = {41, mug_y + 1.0, -1, -1, true};
    p.prop(PropKind::BigMug, 31, mug_y, sip ? 0 : (f / 3) % 2 + 1);
    if (sip) { p.eyes(Eye::Sleep); p.mouth = Mouth::None; p.lean = -1; }
    // The lids swap between 4 and 6 every eight frames. At 6 they are too low for add_blinks,
    // which wants a lid under 5.
    if (f > 30 && f < 56) p.eye_l.lid = p.eye_r.lid = 4 + (f / 8) % 2 * 2;
    // The multiples of 13 in this range are 39 and 52, so the eyes shut for two single frames.
    if (f >= 30 && f <= 55 && f % 13 == 0) p.eyes(Eye::Closed);
    out.add(p, c);
  }
}

void smoke(ClipOut& out) {
  for (int f = 0; f < 94; ++f) {
    Pose p = deadpan(f);
    Cue c;
    p.eye_l.lid = p.eye_r.lid = 3;
    // Unlit until the lighter comes on at frame 6, an in-between state for three frames, then lit.
    int cig_state = f < 6 ? 0 : f < 9 ? 1 : 2;
    p.arm_r = {40, 57, -1, -1, true};  // cigarette hand near the mouth
    bool drag = (f >= 14 && f <= 28) || (f >= 55 && f <= 62);
    if (f < 10) {  // the lighter under the cigarette's tip, below the right eye
      p.arm_l = {42, 61, -1, -1, true};
      p.prop(PropKind::Lighter, 41, 57, f >= 6 ? 1 : 0);
      if (f >= 6) set_dot(c, 42, 54);
    }
    if (drag) { p.mouth = Mouth::SmallO; p.eyes(Eye::Open, 5); p.arm_r = {36, 57, -1, -1, true}; }
    // Moves four columns left during a drag, the same distance as the hand (40 to 36), so the
    // cigarette stays in its grip.
    int cig_x = drag ? 32 : 36;
    p.prop(PropKind::Cigarette, cig_x, 56, cig_state);
    if (cig_state && !drag) set_dot(c, cig_x + 7, 55);
    if (f >= 33 && f <= 46) {
      int age = f - 33;
      p.mouth = Mouth::SmallO;
      p.lean = -1.5;
      // The smoke drifts up and away to the right, off the head.
      p.prop(PropKind::Smoke, 40 + age, 52 - age * 2, std::min(3, age / 3 + 1));
      // The ring follows five frames behind the smoke and climbs at the same two rows a frame,
      // from row 38 to row 22 at frame 46.
      if (age >= 5) p.prop(PropKind::SmokeRing, 42 + (age - 5), 38 - (age - 5) * 2, 1 + (age - 5) / 4);
    }
    if (f >= 66 && f <= 74) {  // taps the ash
      p.arm_r = {44, 60.0 + f % 2, -1, -1, true};
      // Shown on odd frames only, one row lower per frame, so the ash flickers as it falls from
      // row 67 to row 73.
      if (f % 2) p.prop(PropKind::Sparkle, 50, 66 + (f - 66));
    }
    if (f >= 79 && f <= 88) {  // waves the smoke away
      p.arm_l = {f % 2 ? 10.0 : 16.0, 46, -1, -1, false};
      p.prop(PropKind::Smoke, 20 - (f - 79) / 2, 40, 2);
      c.squash = s8(f == 81 ? -1 : 0);
    }
    // Has to come after the prop() calls above, because it empties what this frame has already
    // collected. The last five frames show neither cigarette nor smoke.
    if (f >= 89) p.props.clear(), p.arm_r = {51, 60};
    out.add(p, c);
  }
}

void eye_roll(ClipOut& out, bool sulky) {
  // Pupil offsets for the first eight frames: from the left, up over the top, down on the right
  // and back to the centre. Negative y is up. The f < 8 test below keeps the index inside both
  // tables.
  static const int kLx[8] = {-2, -2, -1, 0, 1, 2, 2, 0};
  static const int kLy[8] = {0, -1, -2, -2, -2, -1, 0, 0};
  for (int f = 0; f < 32; ++f) {
    Pose p = sulky ? sulky_pose(0) : deadpan(f);
    Cue c;
    if (f < 8) {
      p.eyes(Eye::Open, 1);
      p.look(kLx[f], kLy[f]);
    } else {
      p.eyes(Eye::Open, 4);
      p.look(0, 0);
      if (sulky) p.look(-1, 0);
    }
    // The sigh overlaps the end of the roll: the squash covers frames 4 to 6, the one-pixel sink
    // frames 5 to 8, and the puff frames 4 to 7.
    if (f >= 4 && f <= 10) {
      p.mouth = Mouth::Wavy;
      c.squash = s8(f >= 4 && f <= 6 ? 1 : 0);
      c.dy = s8(f >= 5 && f <= 8 ? 1 : 0);
      if (f <= 7) p.prop(PropKind::Puff, sulky ? 20 : 40, 58, 1);
    }
    out.add(p, c);
  }
}

// step is the clip number less 76 and must be 0 to 3, as it indexes kLen directly. Higher steps
// run longer and get angrier.
void poke(ClipOut& out, int step) {
  static const int kLen[4] = {16, 18, 24, 36};
  for (int f = 0; f < kLen[step]; ++f) {
    Pose p = deadpan(f);
    Cue c;
    // The jolt of the poke itself, one frame long and common to all four steps.
    if (f <= 1) { c.squash = s8(f == 0 ? -1 : 0); c.dx = s8(f == 0 ? -1 : 0); }
    p.brow = Brow::Angry;
    p.eyes(Eye::Open, 2 + step / 2);
    switch (step) {
      case 0:
        p.mouth = f < 8 ? Mouth::Wavy : Mouth::Pout;
        if (f < 2) p.eyes(Eye::Squeeze);
        break;
      case 1:
        if (f >= 3) { p.arm_l = {42, 63, 12, 59, true}; p.arm_r = {47, 60, 52, 58, true}; }
        p.mouth = f < 6 ? Mouth::Puffed : Mouth::Pout;
        if (f < 6) p.prop(PropKind::Puff, 40 + f, 57, 1 + f / 3);
        break;
      case 2:
        p.blush = 3;
        p.half_width = 19;
        p.mouth = Mouth::Teeth;
        p.prop(PropKind::Anger, 45, 34);
        // The fist shakes by two rows: two frames at 46, two at 48.
        p.arm_r = {48, 48.0 - (f % 4 < 2 ? 2 : 0), -1, -1, false, false, Hand::Fist};
        c.squash = s8(f >= 1 && f <= 2 ? 1 : 0);
        break;
      case 3:
        // The rant. Mouth, hands and censor bar change with every frame, and the body jerks a
        // pixel sideways on every fourth.
        if (f >= 2 && f <= 20) {
          p.mouth = f % 2 ? Mouth::Open : Mouth::Teeth;
          p.prop(PropKind::Censor, 31, 57, f);
          p.blush = 3;
          p.hands(f % 2 ? 9 : 12, 48, f % 2 ? 54 : 51, 50);
          c.dx = s8(f % 4 == 0 ? 1 : 0);
        } else if (f > 20 && f <= 27) {
          p.mouth = Mouth::Pout;
          p.blush = 3;
        } else if (f > 27) {
          // Turns away with the arms folded as in sulky_pose, and holds this for the last eight
          // frames.
          p.turn = -1;
          p.half_width = 17;
          p.look(-2, 0);
          p.mouth = Mouth::Pout;
          p.arm_l = {42, 63, 12, 59, true};
          p.arm_r = {47, 60, 52, 58, true};
        }
        break;
    }
    out.add(p, c);
  }
}

void tests_red(ClipOut& out) {
  for (int f = 0; f < 55; ++f) {
    Pose p = deadpan(f);
    Cue c;
    if (f < 10) { c.gx = 2; c.gy = 1; p.eyes(Eye::Open, 1); }
    if (f >= 10 && f <= 16) { p.mouth = Mouth::Wavy; p.brow = Brow::Angry; c.gx = 2; c.gy = 1; }
    if (f >= 18 && f <= 40) {  // facepalm, then drags the hand down
      // The hand rests at row 47 until frame 28 and then slides to row 60 by frame 40.
      int y = f < 28 ? 47 : ease(f, 28, 40, 47, 60);
      p.arm_r = {33, double(y), -1, -1, true};
      p.eyes(Eye::Closed);
      // Overrides the closed eyes set just above, so the order matters: from frame 34 the eyes
      // show again under heavy lids.
      if (f >= 34) p.eyes(Eye::Open, 6);
      p.mouth = Mouth::Flat;
      if (f >= 30) p.brow = Brow::Worried;
    }
    if (f >= 42 && f <= 50) {
      c.dx = s8(f % 2 ? 1 : -1);
      p.eyes(Eye::Closed);
      p.lean = f % 2 ? 1 : -1;
    }
    out.add(p, c);
  }
}

void tomato(ClipOut& out) {
  // Off the head, down beside the hem and splat on the ground, where it
  // stays through the stare and the clap until the flick.
  constexpr int kSplatX = 52, kSplatY = 84;
  for (int f = 0; f < 53; ++f) {
    Pose p = deadpan(f);
    Cue c;
    // A negative tx means no tomato is in the air this frame; the prop call at the end tests for
    // it.
    int tx = -1, ty = -1;
    // Three joined stretches: the fall onto the head (row 27 at frame 3), a low bounce to the
    // right (rows 25, 26, 29, 34, 41) and the drop beside the hem (rows 52, 66). The splat takes
    // over at frame 11.
    if (f <= 3) { tx = 38 - f; ty = 9 + f * 6; }
    else if (f <= 8) { tx = 35 + (f - 3) * 3; ty = 26 - (f - 3) * 2 + (f - 3) * (f - 3); }
    else if (f <= 10) { tx = 51 + (f - 9); ty = 52 + (f - 9) * 14; }
    if (f == 3) { c.squash = 2; p.eyes(Eye::Squeeze); p.prop(PropKind::Sparkle, 30, 27); }
    if (f == 4) c.squash = 1;
    const bool splat = f >= 11 && f < 51;
    if (splat) p.prop(PropKind::Splat, kSplatX, kSplatY);
    if (f >= 12 && f < 24) { c.gx = 2; c.gy = 1; }  // stares down at it
    if (f >= 26 && f < 46) {  // slow clap
      // Changes every five frames: hands together on 26 to 29, apart on 30 to 34, together again
      // on 35 to 39.
      bool clap = (f / 5) % 2;
      p.arm_l = {clap ? 29.0 : 22.0, 60, -1, -1, true};
      p.arm_r = {clap ? 34.0 : 41.0, 60, -1, -1, true};
    }
    if (f >= 50) {  // flicks it away on the whoosh
      p.arm_r = {f == 50 ? 50.0 : 54.0, f == 50 ? 66.0 : 58.0, -1, -1, false};
      c.squash = s8(f == 50 ? -1 : 0);
      if (f == 50) p.prop(PropKind::Splat, kSplatX, kSplatY);
      else { tx = 52 + (f - 50) * 6; ty = 76 - (f - 50) * 6; }
    }
    if (tx >= 0) p.prop(PropKind::Tomato, tx, ty);
    out.add(p, c);
  }
}

void record_scratch(ClipOut& out) {
  for (int f = 0; f < 52; ++f) {
    Pose p = deadpan(f);
    Cue c;
    if (f >= 6 && f <= 16) {
      p.arm_l = {24, 64, -1, -1, true};
      // The hand jerks six columns inwards for frame 12 alone; that is the scratch, and the bared
      // teeth and sparkle start with it.
      p.arm_r = {f == 12 ? 34.0 : 40.0, 62, -1, -1, true};
      p.mouth = f >= 12 && f <= 14 ? Mouth::Teeth : Mouth::Flat;
      if (f >= 12 && f <= 14) p.prop(PropKind::Sparkle, 37, 58);
    } else if (f >= 18 && f <= 38) {
      p.hands(12, 46, 51, 46);
      p.arm_l.front = p.arm_r.front = true;
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::Wavy;
      c.dx = s8(f % 2 ? 1 : -1);
    } else if (f >= 40 && f <= 47) {
      static const int kLx[8] = {-2, -1, 0, 1, 2, 2, 0, 0};
      // The branch spans exactly the table's eight entries. The pupils stay up for six frames and
      // come level for the last two.
      p.look(kLx[f - 40], f - 40 < 6 ? -2 : 0);
      p.eyes(Eye::Open, 1);
    }
    out.add(p, c);
  }
}

void night_shift(ClipOut& out) {
  for (int f = 0; f < 76; ++f) {
    Pose p = deadpan(f);
    Cue c;
    p.bags = true;
    p.eye_l.lid = p.eye_r.lid = 5;
    p.arm_r = {37, 60, 50, 64, true};  // chin on the hand
    p.lean = 1;
    if (f >= 12 && f <= 24) {
      // Only decides when the eyes shut. Rounding brings it to 8 at frame 17 already, as 2.5 of
      // the 3 steps rounds up.
      int lid = ease(f, 12, 18, 5, 8);
      if (lid >= 8) p.eyes(Eye::Closed);
      c.dy = s8(ease(f, 12, 20, 0, 2));
      p.face_y = f >= 18 ? 1 : 0;
    }
    // Waking needs no reset of the sunken body: the cue is new each frame, so dy is 0 again here.
    if (f == 25 || f == 26) { p.eyes(Eye::Wide); c.squash = -1; }
    if (f >= 34 && f <= 40) { p.mouth = Mouth::Pout; c.squash = s8(f <= 36 ? 1 : 0); c.dy = 1; }
    // Breathes out what frames 34 to 40 drew in. The puff drifts left one column every two frames.
    if (f >= 42 && f <= 54) { p.mouth = Mouth::SmallO; p.prop(PropKind::Puff, 24 - (f - 42) / 2, 57, std::min(3, (f - 42) / 3 + 1)); }
    if (f >= 60) {
      // A weary thumbs-up out at the side.
      p.arm_r = {52, 48, -1, -1, false, false, Hand::Thumb};
      p.arm_l = {12, 60};
      p.lean = 0;
      p.mouth = Mouth::Smirk;
    }
    out.add(p, c);
  }
}

}  // namespace

// Most cases return at once. Only 74 and 80 break, to reach the loop below that makes arms in
// front of the body bold; a new scene has to choose between the two.
void adult_clips(int clip, ClipOut& out) {
  switch (clip) {
    case 73: morning(out); return;
    case 74: smoke(out); break;
    case 75: eye_roll(out, false); return;
    case 76: case 77: case 78: case 79: poke(out, clip - 76); return;
    case 80: tests_red(out); break;
    case 81: tomato(out); return;
    case 82: record_scratch(out); return;
    case 83: night_shift(out); return;
    case 84: eye_roll(out, true); return;
  }
  // The smoke break's and the facepalm's arms cross the body: drawn bold.
  for (Slot& s : out.slots)
    for (Arm* a : {&s.pose.arm_l, &s.pose.arm_r}) a->bold = a->front;
}

}  // namespace ghost_art
