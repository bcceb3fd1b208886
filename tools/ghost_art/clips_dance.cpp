// Dances by genre class, each with a bundled-up cold twin. No cues: the
// rhythm lives in the frames; the face stays within a pixel of its place.
#include <cmath>

#include "scripts.h"

namespace ghost_art {
namespace {

// Arms closer, shoulders hunched, smaller moves, a breath puff now and then.
void bundle_up(Pose& p, int f) {
  p.blush = 4;
  p.half_width = 17;
  p.head_dy = std::max(p.head_dy, 1);
  p.arm_l.x += 2;
  p.arm_r.x -= 2;
  p.by = p.by / 2;
  p.bx = p.bx / 2;
  p.lean *= 0.5;
  if (f % 11 == 5) p.prop(PropKind::Breath, 22, 56, 1);
}

// The whole body sways a step to each side and dips on every beat; claps
// on every other step. Bundled up, it hugs itself between the claps, rubs
// its hands instead of clapping high, shivers and puffs its breath.
Pose sway_clap(int f, bool cold) {
  Pose p = awake_pose(f % 4);
  const int side = (f / 2) % 4;  // steps: left, centre, right, centre
  static const int kX[4] = {-2, 0, 2, 0};
  const bool down = f % 2 == 0;  // the beat
  p.bx = kX[side];
  p.by = down ? 2 : 0;
  if (down) { p.sy = 0.95; p.sx = 1.04; }
  p.lean = kX[side] * 0.75;
  p.hem = Hem::Lively;
  p.hem_lean = -kX[side] / 2;
  const bool clap = (f / 2) % 2 == 1;
  if (clap) { p.arm_l = {27, 60, -1, -1, true}; p.arm_r = {36, 60, -1, -1, true}; }
  else p.hands(9, down ? 50 : 46, 54, down ? 50 : 46);
  p.mouth = clap ? Mouth::Open : Mouth::Smile;
  p.eyes(clap ? Eye::Happy : Eye::Open);
  if (!cold) return p;
  p.head_dy = 2;
  p.eye_l.lid = p.eye_r.lid = clap ? 0 : 2;
  p.mouth = clap ? Mouth::Wavy : Mouth::Flat;
  if (clap) { p.arm_l = {28, 60.0 + f % 2, -1, -1, true}; p.arm_r = {35, 60.0 + f % 2, -1, -1, true}; }
  else { p.arm_l = {40, 62, 13, 59, true}; p.arm_r = {23, 62, 50, 59, true}; }
  if (!clap && !down) {
    p.prop(PropKind::Shiver, 9 + p.bx, 60);
    p.prop(PropKind::Shiver, 53 + p.bx, 60);
  }
  if (clap && down) p.prop(PropKind::Breath, 24 + p.bx, 52, 1);
  return p;
}

Pose bounce_twirl(int f) {
  Pose p = happy_pose(f % 4);
  p.by = (f % 2) ? -2 : 0;
  bool left = (f / 4) % 2 == 0;
  p.hands(left ? 9 : 12, left ? 42 : 58, left ? 51 : 54, left ? 58 : 42);
  if (f >= 16 && f < 24) {  // half turn wiggle
    // The body narrows and the hem swings; the face leans only a pixel.
    static const int kTurn[8] = {1, 1, 0, -1, -1, 0, 1, 0};
    p.face_x = kTurn[f - 16];
    p.hem_lean = -kTurn[f - 16];
    p.half_width = kTurn[f - 16] ? 16 : 18;
  }
  p.hem = Hem::Lively;
  p.blush = 1;
  return p;
}

Pose headbang(int f, bool gentle) {
  Pose p = awake_pose(f % 4);
  int beat = f % 7;                  // whips on 0 and 3/4
  bool down = beat == 0 || beat == 4;
  p.arm_l = {10, 44, -1, -1, false, false, Hand::Horns};
  p.arm_r = {53, 44, -1, -1, false, false, Hand::Horns};
  p.eyes(down ? Eye::Squeeze : Eye::Open, down ? 0 : 2);
  p.brow = Brow::Angry;
  p.mouth = down ? Mouth::Teeth : Mouth::Open;
  p.hem = Hem::Lively;
  if (down) {
    p.face_y = 1;
    p.head_dy = gentle ? 1 : 2;
    p.sy = gentle ? 0.97 : 0.94;
    p.lean = ((f / 7) % 2 ? 1 : -1) * (gentle ? 1.5 : 3.0);
    p.hem_lean = (f / 7) % 2 ? 2 : -2;
  } else {
    p.hem_lean = (f / 7) % 2 ? -1 : 1;
  }
  return p;
}

// Low and laid back: the whole body dips on the beat and rolls its
// shoulders side to side bar by bar, the head nods on the off-beat.
Pose groove(int f) {
  Pose p = awake_pose(f % 4);
  static const int kDip[4] = {2, 1, 0, 1};
  const int bar = (f / 4) % 2 ? 1 : -1;
  p.by = kDip[f % 4];
  if (f % 4 == 0) { p.sy = 0.95; p.sx = 1.04; }
  p.bx = bar * (f % 4 == 0 || f % 4 == 3 ? 1 : 2);
  p.face_y = (f % 4 == 2) ? 1 : 0;  // nod on the off-beat
  p.head_dy = (f % 4 == 2) ? 1 : 0;
  p.eyes(Eye::Open, 3);
  p.mouth = Mouth::Smirk;
  p.hem = Hem::Still;
  p.hem_lean = -bar;
  if (f < 24) {
    bool a = (f / 2) % 2;
    p.hands(a ? 9 : 15, a ? 54 : 64, a ? 48 : 54, a ? 64 : 54);
    p.lean = bar * 1.5;
  } else {
    p.arm_l = {42, 63, 12, 59, true};
    p.arm_r = {47, 60, 52, 58, true};
    p.lean = -2.5;
    p.bx = 0;
    p.eyes(Eye::Open, 4);
  }
  return p;
}

Pose dreamy(int f) {
  Pose p = awake_pose(f / 2);
  double a = f * 2 * M_PI / 8;
  p.eyes(Eye::Sleep);
  p.mouth = Mouth::SmallSmile;
  p.blush = 1;
  p.by = -2 - (f / 8) % 2;
  p.lean = std::round(std::sin(a));
  p.bx = int(std::lround(std::sin(a)));
  p.hands(11, 57 + 2 * std::sin(a + 1), 52, 57 - 2 * std::sin(a + 1));
  if (f % 10 == 3) p.prop(PropKind::Note, 46, 32 - f % 4);
  return p;
}

Pose air_guitar(int f, bool cold) {
  Pose p = awake_pose(f % 4);
  p.half_width = 18;
  p.hem = Hem::Flare;
  // The fretting hand holds the neck out to the left, below the headphone
  // cups; the strumming hand sweeps across the low tummy, below the scarf,
  // its elbow out at the side so the arm shows against the body.
  p.arm_l = {9, 58, 13, 61, false, false, Hand::Fist};
  static const double kStrumX[4] = {37, 40, 44, 41}, kStrumY[4] = {70, 66, 62, 65};
  const int beat = f % 4;
  // Bundled up, it strums lower and further in, clear of the scarf's end.
  const int low = cold ? 3 : 0;
  p.arm_r = {kStrumX[beat] - low, kStrumY[beat] + low, 51, 62.0 + low, true};
  const bool strum = beat == 0;
  p.eyes(strum ? Eye::Squeeze : Eye::Open);
  p.mouth = strum ? Mouth::Teeth : Mouth::Grin;
  p.hem_lean = strum ? 1 : 0;
  if (f >= 8 && f < 16) {  // leans back, face up
    p.lean = -4;
    p.look(0, -1);
    p.mouth = Mouth::Open;
  }
  if (f >= 16 && f < 28) {  // windmill: the arm circles high at the side
    double a = (f - 16) * 2 * M_PI / 6;
    p.arm_r = {47 + 7 * std::cos(a), 44 + 7 * std::sin(a), -1, -1, true};
    p.eyes(Eye::Squeeze);
    p.mouth = Mouth::Teeth;
  }
  if (f >= 30) {
    static const int kJump[4] = {0, -3, -4, -1};
    p.by = kJump[f - 30];
    p.hands(9, 42, 54, 42);
    p.eyes(Eye::Happy);
    p.mouth = Mouth::Open;
  }
  return p;
}

}  // namespace

void dance_clips(int clip, ClipOut& out) {
  bool cold = clip % 2 == 0;
  int base = cold ? clip - 1 : clip;
  static const int kLen[] = {22, 0, 32, 0, 28, 0, 32, 0, 40, 0, 34};
  int n = kLen[base - 85];
  for (int f = 0; f < n; ++f) {
    Pose p;
    switch (base) {
      case 85: p = sway_clap(f, cold); break;
      case 87: p = bounce_twirl(f); break;
      case 89: p = headbang(f, cold); break;
      case 91: p = groove(f); break;
      case 93: p = dreamy(f); break;
      default: p = air_guitar(f, cold); break;
    }
    if (cold) bundle_up(p, f);
    out.add(p);
  }
}

}  // namespace ghost_art
