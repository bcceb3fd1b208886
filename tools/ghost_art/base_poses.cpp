// The mood rest poses every clip starts from and returns to.
#include <algorithm>
#include <cmath>

#include "scripts.h"

namespace ghost_art {

// Rest pose of mood_pose's default case, and the frame run_clip repeats when a clip produced no
// frames at all.
Pose awake_pose(int phase) {
  Pose p;
  p.hem_phase = phase;
  p.mouth = Mouth::Smile;
  return p;
}

Pose happy_pose(int phase) {
  Pose p;
  p.hem = Hem::Lively;
  p.hem_phase = phase;
  p.mouth = Mouth::Open;
  p.blush = 2;
  p.eye_l.big_glint = p.eye_r.big_glint = true;
  p.hands(12, 55, 51, 55);
  return p;
}

Pose tired_pose(int phase) {
  Pose p;
  p.hem = Hem::Limp;
  p.hem_phase = phase;
  p.eyes(Eye::Open, 3);
  p.look(0, 1);
  p.mouth = Mouth::Slack;
  p.hands(12, 64, 51, 64);
  p.arm_l.ex = 11; p.arm_l.ey = 59;
  p.arm_r.ex = 52; p.arm_r.ey = 59;
  return p;
}

Pose sulky_pose(int phase) {
  Pose p;
  p.hem = Hem::Tucked;
  p.hem_phase = phase;
  p.face_x = -2;
  p.eyes(Eye::Open, 2);
  p.look(-2, 0);
  p.brow = Brow::Angry;
  p.mouth = Mouth::Pout;
  // The left arm crosses the body, from an elbow at column 12 to a hand at column 42; the same
  // coordinates recur wherever a clip folds the arms.
  p.arm_l = {42, 63, 12, 59, true};
  p.arm_r = {47, 60, 52, 58, true};
  return p;
}

Pose waiting_pose(int phase) {
  Pose p;
  p.hem = Hem::Lively;
  p.hem_phase = phase;
  p.face_x = -1;
  p.face_y = -1;
  p.eyes(Eye::Wide);
  p.mouth = Mouth::O;
  p.hands(12, 55, 51, 55);
  return p;
}

Pose asleep_pose(int phase) {
  Pose p;
  p.hem = Hem::Flat;
  p.hem_phase = phase;
  p.by = 2;
  p.eyes(Eye::Sleep);
  p.mouth = Mouth::SmallSmile;
  p.hands(13, 58, 50, 58);
  return p;
}

// Moods 1 to 5 have their own pose; 0 and any other number fall back to awake.
Pose mood_pose(int mood, int phase) {
  switch (mood) {
    case 1: return happy_pose(phase);
    case 2: return tired_pose(phase);
    case 3: return sulky_pose(phase);
    case 4: return waiting_pose(phase);
    case 5: return asleep_pose(phase);
    default: return awake_pose(phase);
  }
}

// Linear step from a to b, held at both ends and rounded to whole pixels. The two guards also keep
// the division from zero, since f0 < f < f1 is only possible when f1 > f0. ease(34, 28, 40, 47,
// 60) adds 6.5, rounded to 7, and gives 54.
int ease(int f, int f0, int f1, int a, int b) {
  if (f <= f0) return a;
  if (f >= f1) return b;
  return a + int(std::lround(double(b - a) * (f - f0) / (f1 - f0)));
}

double easef(int f, int f0, int f1, double a, double b) {
  if (f <= f0) return a;
  if (f >= f1) return b;
  return a + (b - a) * (f - f0) / (f1 - f0);
}

// Triangle wave: 0 at the start of the period, +amp at a quarter, 0 at half, -amp at three
// quarters. The double modulo keeps negative frames in range: with period 8 and amp 4, f = -2
// becomes phase 6 and gives -4.
int tri(int f, int period, int amp) {
  if (period <= 0) return 0;
  int ph = ((f % period) + period) % period;
  double t = double(ph) / period;  // 0..1
  double v = t < 0.25 ? t * 4 : t < 0.75 ? 2 - t * 4 : t * 4 - 4;
  return int(std::lround(v * amp));
}

int8_t s8(int v) { return int8_t(std::clamp(v, -127, 127)); }

}  // namespace ghost_art

namespace ghost_art {

// Only the fields listed below blend. Everything else, such as mouth, hem, props and elbows,
// switches from a to b as a whole once t reaches 0.5. t is not clamped, so callers keep it within
// 0 to 1.
Pose mix(const Pose& a, const Pose& b, double t) {
  Pose p = t < 0.5 ? a : b;
  auto lerp = [t](double x, double y) { return x + (y - x) * t; };
  auto lerpi = [t](int x, int y) { return x + int(std::lround((y - x) * t)); };
  p.arm_l.x = lerp(a.arm_l.x, b.arm_l.x);
  p.arm_l.y = lerp(a.arm_l.y, b.arm_l.y);
  p.arm_r.x = lerp(a.arm_r.x, b.arm_r.x);
  p.arm_r.y = lerp(a.arm_r.y, b.arm_r.y);
  p.face_x = lerpi(a.face_x, b.face_x);
  p.face_y = lerpi(a.face_y, b.face_y);
  p.by = lerpi(a.by, b.by);
  p.bx = lerpi(a.bx, b.bx);
  p.lean = lerp(a.lean, b.lean);
  p.eye_l.look_x = lerpi(a.eye_l.look_x, b.eye_l.look_x);
  p.eye_r.look_x = lerpi(a.eye_r.look_x, b.eye_r.look_x);
  return p;
}

}  // namespace ghost_art
