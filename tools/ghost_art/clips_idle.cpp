// Idle clips of the awake, happy, tired, sulky and waiting moods.
#include <cmath>

#include "scripts.h"

namespace ghost_art {
namespace {

// Takes plain ints so that table values and ternaries can be passed straight in, and narrows each
// one to s8 here. The anchor ax, ay is left as Cue sets it; dot fills that in separately.
Cue cue(int dx = 0, int dy = 0, int sq = 0, int gx = 0, int gy = 0) {
  Cue c;
  c.dx = s8(dx); c.dy = s8(dy); c.squash = s8(sq); c.gx = s8(gx); c.gy = s8(gy);
  return c;
}

// Sets the cue's anchor point, but only for x from 0 to 62 and y from 0 to 94. A point outside is
// dropped without any signal, so the cue keeps the anchor it had before the call.
void dot(Cue& c, int x, int y) {
  if (x < 0 || y < 0 || x > 62 || y > 94) return;
  c.ax = s8(x); c.ay = s8(y);
}

// The hands mirror each other about the picture's middle, since 9 and 54 add up to 63. Rows count
// downward, so a smaller h lifts the hands higher.
void arms_up(Pose& p, double h = 42) { p.hands(9, h, 54, h); }

void lookout(ClipOut& out) {
  for (int f = 0; f < 33; ++f) {
    Pose p = awake_pose(f % 4);
    // k ramps the whole gesture in and out: 0 to 4 over the first frames, 4 held through frame 28,
    // then 3, 2, 1, 0 on frames 29 to 32. Arm, mouth, lid and lean all derive from it, so they
    // rise and fall together and the clip closes as it opened.
    int k = f < 4 ? f : f > 28 ? 32 - f : 4;
    p.lean = k * 0.5;
    // The hand shades the brow above the right eye, the elbow out at the side.
    p.arm_r.x = easef(k, 0, 4, 51, 40);
    p.arm_r.y = easef(k, 0, 4, 60, 39);
    // The elbow is placed only once the hand is halfway up, and front switches on the same step,
    // so the arm passes in front of the body just as it bends.
    if (k >= 2) {
      p.arm_r.ex = easef(k, 2, 4, 50, 52);
      p.arm_r.ey = easef(k, 2, 4, 55, 49);
    }
    p.arm_r.front = k >= 2;
    p.mouth = k >= 3 ? Mouth::SmallO : Mouth::Smile;
    if (k >= 3) p.eye_r.lid = 1;
    // Drifts 3 to the side over frames 4 to 12 and back over 20 to 28. Frames before 4 and after
    // 28 count on ease holding its end values. The gaze below runs on its own timing: one side,
    // easing off, the other side, then up.
    Cue c = cue(f < 20 ? ease(f, 4, 12, 0, 3) : ease(f, 20, 28, 3, 0));
    if (f >= 5 && f <= 10) c.gx = 2;
    else if (f >= 11 && f <= 13) c.gx = 1;
    else if (f >= 14 && f <= 19) c.gx = -2;
    else if (f >= 20 && f <= 24) c.gy = -1;
    out.add(p, c);
  }
}

// Both tables are indexed by the frame, so their length has to match the loop's 14. Frames 1 and 2
// press down, 3 to 8 are airborne, 9 and 10 take the landing, and the zeros after that let it
// settle. Negative dy is up; negative squash stretches.
void bounce(ClipOut& out) {
  static const int kDy[14] = {0, 0, 0, -2, -4, -5, -5, -4, -2, 0, 0, 0, 0, 0};
  static const int kSq[14] = {0, 1, 2, -2, -1, 0, 0, 0, -1, 1, 1, 0, 0, 0};
  for (int f = 0; f < 14; ++f) {
    Pose p = awake_pose(f < 11 ? f % 4 : 0);
    bool air = kDy[f] < 0;
    if (kSq[f] > 0) { p.eyes(Eye::Happy); p.hem = Hem::Flare; }
    if (air) {
      // The hem trails only in the high part of the hop, frames 4 to 7. Takeoff and touchdown, at
      // -2 on frames 3 and 8, keep the idle hem.
      p.hem = kDy[f] <= -4 ? Hem::Trail : Hem::Idle;
      p.mouth = Mouth::Open;
      p.hands(11, 54, 52, 54);
    }
    if (f >= 11) p = awake_pose(0);
    out.add(p, cue(0, kDy[f], kSq[f]));
  }
}

// Four stages: the eyes follow the circling light, the ghost crouches as it hovers, lunges from
// frame 35, and comes back with empty hands from 42. The firefly's place lives in the cue's
// anchor, and the prop is drawn from that at the end of the loop.
void firefly(ClipOut& out) {
  for (int f = 0; f < 48; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    if (f < 24) {
      // Twelve frames make one circle, so 24 frames give two. The ellipse is 22 wide and 9 high
      // around (31, 36), which keeps the point within dot's limits. On frame 3 the angle is a
      // quarter turn: the light is at (31, 45), below the centre, and gx, gy is (0, 1), so the
      // pupils follow it.
      double a = f * 2 * M_PI / 12;
      int x = 31 + int(std::lround(22 * std::cos(a))), y = 36 + int(std::lround(9 * std::sin(a)));
      dot(c, x, y);
      c.gx = s8(std::lround(2 * std::cos(a)));
      c.gy = s8(std::lround(std::sin(a)));
      p.mouth = Mouth::SmallO;
      p.lean = std::lround(std::cos(a));
    } else if (f < 35) {
      dot(c, 51 + tri(f, 4, 1), 40 + tri(f + 1, 6, 2));
      c.gx = 2;
      c.gy = -1;
      // The crouch deepens just before the jump: 0 up to frame 30, 1 on 31 and 32, 2 on 33 and 34.
      c.squash = s8(f >= 31 ? (f >= 33 ? 2 : 1) : 0);
      p.eye_l.lid = p.eye_r.lid = 2;
      p.mouth = Mouth::Flat;
      p.hem = Hem::Tucked;
      p.hands(16, 56, 50, 54);
    } else if (f < 42) {
      // Springs up from the crouch, in between on 35, and lunges on the whoosh.
      const bool rising = f == 35;
      c.dx = s8(rising ? 2 : f == 36 ? 4 : 6);
      c.squash = s8(rising ? 0 : f == 36 ? -2 : f == 37 ? -1 : 0);
      p.lean = rising ? 1 : 2;
      p.hem = rising ? Hem::Idle : Hem::Trail;
      p.hem_lean = -1;
      p.mouth = Mouth::O;
      p.eyes(Eye::Wide);
      if (rising) p.hands(30, 58, 53, 53);
      else if (f < 39) { p.hands(44, 62, 57, 52); p.arm_l.front = true; }
      else { p.hands(45, 60, 52, 57); p.arm_l.front = p.arm_r.front = true; p.arm_l.hand = p.arm_r.hand = Hand::Fist; }
      // The light escapes up and away, at (50, 36) on frame 35 and (52, 31) on 36. From 37 no
      // anchor is set, so it is gone before the fists close on 38 and later.
      if (f <= 36) dot(c, 50 + (f - 35) * 2, 36 - (f - 35) * 5);
    } else {
      c.dx = s8(ease(f, 42, 47, 6, 0));
      c.gy = 1;
      p.hands(27, 60, 36, 60);
      p.arm_l.front = p.arm_r.front = true;
      p.mouth = f < 45 ? Mouth::Flat : Mouth::Pout;
      p.eye_l.lid = p.eye_r.lid = 1;
    }
    // Drawing from the anchor keeps the painted firefly and the cue's dot on the same pixel.
    // Frames that set no dot still hold kNone and get no firefly.
    if (c.ax != kNone) p.prop(PropKind::Firefly, c.ax, c.ay);
    out.add(p, c);
  }
}

// Arms go up from frame 1, with the full height and the strongest stretch following a little
// later, so the movement builds. Frame 15 closes the mouth halfway, 16 and 17 sink into a
// contented squash, and 18 to 20 blink through lids 4, closed, 4. The last three frames are the
// plain awake cycle.
void stretch_yawn(ClipOut& out) {
  for (int f = 0; f < 24; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    if (f >= 1 && f <= 14) {
      arms_up(p, f == 1 ? 50 : f <= 12 ? 38 : 46);
      p.hem = Hem::Trail;
      // Gives 0 on frame 1, -1 on 2, -2 on 3 to 5, and -1 for the rest of the stretch through 14.
      c.squash = s8(f == 1 ? 0 : f <= 5 && f >= 3 ? -2 : -1);
      if (f >= 3) { p.eyes(Eye::Squeeze); p.mouth = Mouth::YawnBig; }
      else p.mouth = Mouth::O;
    } else if (f == 15) {
      p.mouth = Mouth::Yawn;
      p.eyes(Eye::Closed);
    } else if (f <= 17 && f >= 16) {
      c.squash = 1;
      p.eyes(Eye::Happy);
      p.hem = Hem::Flare;
    } else if (f >= 18 && f <= 20) {
      p.eye_l.lid = p.eye_r.lid = f == 19 ? 7 : 4;
      if (f == 19) p.eyes(Eye::Closed);
    }
    out.add(p, c);
  }
}

// Climb, one loop, descent and landing share the height -21 at their joints: the climb ends there
// on frame 5, the loop starts there on 6, and the descent eases from there on 46. Changing one of
// these heights means changing the others, or the ghost jumps between stages.
void loop_flight(ClipOut& out) {
  for (int f = 0; f < 63; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    p.mouth = Mouth::Open;
    p.eye_l.big_glint = p.eye_r.big_glint = true;
    if (f < 6) {
      static const int kUp[6] = {-3, -7, -12, -16, -19, -21};
      c.dy = s8(kUp[f]);
      // No stretch at the top: it would lift the head into the top rows.
      c.squash = s8(f == 0 ? -2 : f < 5 ? -1 : 0);
      p.hem = Hem::Trail;
      p.hands(12, 64, 51, 64);
    } else if (f < 46) {
      // A loop small enough to stay inside the picture, so it reads as one.
      double a = (f - 6) * 2 * M_PI / 40;
      // A circle of radius 8 around dy -13, so the height stays between -21 and -5. Frame 16 is a
      // quarter of the way, at dx 8 and dy -13; frame 26 is the bottom, at dx 0 and dy -5.
      c.dx = s8(std::lround(8 * std::sin(a)));
      c.dy = s8(std::lround(-13 - 8 * std::cos(a)));
      // The cosine is also the sideways direction of travel, so the body leans into the flight
      // while the hem, with the sign turned round, lags behind. At the top on frame 6 that is a
      // lean of 2 against a hem of -2.
      p.lean = 2 * std::cos(a);
      p.hem = Hem::Trail;
      p.hem_lean = int(std::lround(-2 * std::cos(a)));
      p.hands(10, 52, 53, 52);
      if (f % 10 == 0) c.squash = -1;
    } else if (f < 56) {
      c.dy = s8(ease(f, 46, 55, -21, 0));
      c.squash = s8(f >= 52 ? -1 : 0);
      p.hem = Hem::Trail;
      p.hands(12, 52, 51, 52);
    } else if (f < 58) {
      c.squash = s8(f == 56 ? 2 : 1);
      p.hem = Hem::Flare;
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::Grin;
    } else {
      p.mouth = f < 60 ? Mouth::Grin : Mouth::Smile;
    }
    out.add(p, c);
  }
}

// A single sway value drives the lean, the sideways step and, reversed, the hem, so the three stay
// in time with one another.
void hum(ClipOut& out) {
  for (int f = 0; f < 34; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    if (f >= 2 && f <= 30) {
      p.eyes(Eye::Sleep);
      p.mouth = f <= 16 ? Mouth::Whistle : Mouth::SmallSmile;
      int sway = tri(f - 2, 8, 1);
      p.lean = sway;
      p.hem_lean = -sway;
      c.dx = s8(sway);
      p.blush = 1;
      for (int k = 0; k < 3; ++k) {
        // Notes start on frames 3, 9 and 15 and live 14 frames each, so the last is drawn on frame
        // 28, before the humming ends on 30. The integer divisions give the climb its wobble: at
        // age 7 a note stands at 42 + 3 + 0 = 45 across and 48 - 14 = 34 down.
        int age = f - (3 + 6 * k);
        if (age >= 0 && age < 14) p.prop(PropKind::Note, 42 + age / 2 + (age / 3) % 2, 48 - age * 2);
      }
    }
    out.add(p, c);
  }
}

// Three orbs are kept going until frame 38, one drops on the head by 42, the ghost wobbles dazed
// through 46, then shows off the orb it still holds. Orb 0 is carried as the cue's anchor while
// the other two are drawn as props.
void juggle(ClipOut& out) {
  for (int f = 0; f < 55; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    p.mouth = Mouth::Smile;
    if (f < 38) {
      // The orbs arc high over the head from hand to hand, the throwing hand up.
      bool left_up = (f / 3) % 2 == 0;
      p.hands(9, left_up ? 44 : 50, 54, left_up ? 50 : 44);
      for (int k = 0; k < 3; ++k) {
        // The orbs share an 18-frame arc and sit 6 frames, a third of it, apart. At t = 0.5 the
        // sine peaks and the orb is at its highest, row 43 - 29 = 14; at either end it is back at
        // hand height, row 43.
        double t = std::fmod((f + k * 6) / 18.0, 1.0);
        int x = 11 + int(std::lround(41 * t));
        int y = 43 - int(std::lround(29 * std::sin(t * M_PI)));
        // The gaze follows orb 0 with a dead zone from 28 to 36, which keeps the pupils centred as
        // it passes overhead. The other orbs swap sides by mirroring x around 63 on odd passes of
        // 18 frames.
        if (k == 0) { dot(c, x, y); c.gx = s8(x < 28 ? -1 : x > 36 ? 1 : 0); c.gy = -1; }
        else p.prop(PropKind::Orb, (f / 18) % 2 ? 63 - x : x, y);
      }
      if (f >= 30) { p.mouth = Mouth::O; }
    } else if (f < 42) {
      // The stray orb falls from row 10 to row 26 above the head. On frame 42 the anchor is gone
      // and the squash of 2 stands for the hit.
      int y = ease(f, 38, 41, 10, 26);
      dot(c, 31, y);
      c.gy = -1;
      p.mouth = Mouth::O;
      p.eyes(Eye::Wide);
      p.hands(12, 56, 51, 56);
    } else if (f < 47) {
      c.squash = s8(f == 42 ? 2 : f == 43 ? 1 : 0);
      p.eyes(f < 45 ? Eye::Squeeze : Eye::Open);
      p.mouth = Mouth::Wavy;
      p.prop(PropKind::Sparkle, 24 + f % 2 * 14, 27);
      // The orb tumbles aside from (33, 28) on frame 42 to (45, 48) on 46, close to the hand that
      // holds it at (51, 46) from 47 on.
      p.prop(PropKind::Orb, 33 + (f - 42) * 3, 28 + (f - 42) * 5);
      c.dx = s8(f >= 44 ? tri(f, 2, 1) : 0);
    } else {
      p.hands(12, 60, 51, 50);
      p.arm_r.front = false;
      p.prop(PropKind::Orb, 51, 46);
      p.mouth = Mouth::Grin;
      p.blush = 1;
      // Replacing the pose also discards the orb, the blush and the grin set just above, so the
      // last three frames are the plain rest pose.
      if (f >= 52) p = awake_pose(0);
    }
    out.add(p, c);
  }
}

void peekaboo(ClipOut& out) {
  // Cue dx: wholly out, peeking in. Whatever passes shown column 52 dissolves,
  // so the ghost goes through the side as through mist, never cut by the edge.
  constexpr int kGone = 64, kPeek = 12, kMist = 52;
  for (int f = 0; f < 61; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    if (f < 4) {
      c.squash = s8(f >= 2 ? (f == 3 ? 2 : 1) : 0);
      p.mouth = Mouth::Smirk;
    } else if (f < 9) {
      // The steps widen and then shorten again as the ghost slides out; the jump from 50 to kGone
      // happens on frame 9, when little is left to see.
      static const int kDx[5] = {6, 16, 30, 44, 50};
      c.dx = s8(kDx[f - 4]);
      c.squash = s8(f == 4 ? -2 : -1);
      p.lean = 3;
      p.hem = Hem::Trail;
      p.hem_lean = -2;
      p.mouth = Mouth::Grin;
    } else if (f < 25 || (f >= 35 && f < 41)) {
      c.dx = kGone;
      p = awake_pose(0);
    } else if (f < 46) {
      // The face turned in, both eyes clear of the mist; the pupils are
      // drawn, the code does not glance.
      c.dx = kPeek;
      p.lean = -2;
      p.turn = -1;
      p.face_x = -2;
      p.look(-2, 0);
      p.arm_l = {10, 52, -1, -1, false};
      p.mouth = Mouth::SmallO;
      // Blinks on frames 25, 30 and 45; frame 40 would match too but belongs to the time away.
      if (f % 5 == 0) p.eyes(Eye::Closed);
    } else {
      c.dx = s8(ease(f, 46, 56, kPeek, 0));
      p.hem = f < 56 ? Hem::Trail : Hem::Idle;
      p.hem_lean = f < 56 ? 1 : 0;
      p.mouth = Mouth::Grin;
    }
    // The mist is fixed on screen while the pose is drawn before dx moves it, so the shift is
    // subtracted. Peeking at dx 12 dissolves from the pose's own column 40, which then shows at
    // 52. At dx 0 nothing dissolves, and at kGone the anchors are hidden instead.
    if (c.dx > 0 && c.dx < kGone) p.dissolve_from_x = kMist - c.dx;
    if (c.dx >= kGone) p.hide_anchors = true;
    out.add(p, c);
  }
}

// k is how far the ghost has melted: it reaches 1 on frame 9, holds through 24 and is back to 0 on
// 32. Scale, offset, hands, lids, mouth and the hiding of the anchors follow from it.
void melt(ClipOut& out) {
  for (int f = 0; f < 37; ++f) {
    Pose p = awake_pose(f % 4);
    double k;
    if (f < 10) k = f / 9.0;
    else if (f < 24) k = 1;
    else k = 1 - (f - 24) / 8.0;
    // From frame 33 the ramp runs below zero, down to -0.5 on 36. Unclamped, that would stretch
    // the ghost to 1.3 times its height instead of leaving it upright.
    if (k < 0) k = 0;
    // Once upright it jiggles like jelly. The wobble is added to the height and taken from the
    // width, so it grows narrower as it grows taller.
    double wobble = f >= 32 ? (f % 2 ? 0.06 : -0.05) : 0;
    // The puddle stays tall enough to hold the eyes and clear of the edge band.
    p.sy = 1 - 0.6 * k + wobble;
    p.sx = 1 + 0.3 * k - wobble;
    p.bx = int(std::lround(3 * k));
    p.hands(12 + 8 * k, 60 + 6 * k, 51 - 8 * k, 60 + 6 * k);
    if (k > 0.5) p.eye_l.lid = p.eye_r.lid = 2;
    p.mouth = k > 0.5 ? Mouth::Wavy : Mouth::SmallO;
    if (f == 15 || f == 16 || f == 21) p.eyes(Eye::Closed);
    p.hem = Hem::Flat;
    // Covers frames 3 to 29, where the body is too far from its usual shape for anchors meant for
    // the upright pose.
    p.hide_anchors = k > 0.3;
    out.add(p);
  }
}

// r doubles as the switch for the bubble: it stays 0 before frame 3 and after 22, and then neither
// the prop nor its anchor is set.
void bubble(ClipOut& out) {
  for (int f = 0; f < 32; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    int bx = 0, by = 0, r = 0;
    if (f >= 3 && f <= 14) {
      p.mouth = Mouth::Whistle;
      r = f < 5 ? 1 : ease(f, 5, 14, 2, 7);
      // Moving the centre by r keeps the left edge at column 35 while the bubble grows, so it
      // stays attached at the mouth. At r = 7 the centre is (42, 54).
      bx = 35 + r;
      by = 57 - r / 2;
    } else if (f >= 15 && f <= 22) {
      r = 8;
      // Takes over where the blowing stopped, at (43, 52) with r = 8, and drifts up to (48, 38).
      // The sparkles of the burst on 23 and 24 are placed around that last point, so they need to
      // move with it.
      bx = ease(f, 15, 22, 43, 48);
      by = ease(f, 15, 22, 52, 38);
      p.mouth = Mouth::Smile;
      p.hands(12, 60, 51, 54);
      c.gx = 2;
      c.gy = -1;
    }
    if (r) {
      p.prop(PropKind::Bubble, bx, by, r);
      // The anchor sits up and to the left of the centre, inside the bubble: at (43, 52) with r =
      // 8 it is (39, 48). Below r = 3 the bubble is too small to carry it.
      if (r >= 3) dot(c, bx - r / 2, by - r / 2);
    }
    if (f == 23 || f == 24) {
      p.prop(PropKind::Sparkle, 44, 34);
      p.prop(PropKind::Sparkle, 53, 40);
      p.prop(PropKind::Sparkle, 47, 44);
      p.eyes(Eye::Wide);
      p.mouth = Mouth::O;
      c.squash = s8(f == 23 ? -1 : 0);
      c.gx = 2; c.gy = -1;
    } else if (f == 25 || f == 26) {
      p.eyes(f == 25 ? Eye::Closed : Eye::Open);
      p.mouth = Mouth::O;
    } else if (f >= 27) {
      p.mouth = Mouth::Grin;
      p.blush = 1;
    }
    out.add(p, c);
  }
}

// The height comes from kDy, with the top at -16 on frames 7 to 9, while the branches choose the
// pose for each part of the turn. Frames 13 to 15 match no branch and come down in the plain awake
// pose.
void backflip(ClipOut& out) {
  static const int kDy[27] = {0, 0, 0, -4, -9, -13, -15, -16, -16, -16, -14, -10, -6, -2, -1, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static const int kSq[27] = {0, 1, 2, -2, -1, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int f = 0; f < 27; ++f) {
    Pose p = awake_pose(f % 4);
    if (f >= 5 && f <= 11) {
      // Tucked into a ball, hugging itself, eyes squeezed shut.
      p.rot = -45.0 * (f - 4);
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::O;
      p.hands(16, 62, 47, 62);
    } else if (f == 4 || f == 12) {
      // In between: curling up leaning back into the turn, and uncurling out of it.
      p.sy = 0.86;
      p.sx = 1.06;
      p.lean = f == 4 ? -4 : 3;
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::O;
      p.hem = Hem::Flare;
      p.hands(20, 60, 43, 60);
      p.arm_l.front = p.arm_r.front = true;
    } else if (f >= 1 && f <= 4) {
      if (kSq[f] > 0) { p.eyes(Eye::Squeeze); p.hem = Hem::Flare; }
      else { p.hem = Hem::Trail; arms_up(p, 44); }
    } else if (f >= 16 && f <= 23) {
      arms_up(p, f == 16 ? 50 : 40);
      p.eyes(Eye::Happy);
      p.mouth = Mouth::Open;
      p.blush = 2;
      p.hem = f == 16 ? Hem::Flare : Hem::Lively;
    }
    out.add(p, cue(0, kDy[f], kSq[f]));
  }
}

// The eyelids sink by 2 a frame and count as closed from 8, so the eyes shut on frame 4. The head
// sinks with them, dy running 1, 2, 2, 3, 3, 3. On frame 7 the fresh cue puts it straight back up,
// which makes the start abrupt; a shake and three quick glances follow.
void lunch_dip(ClipOut& out) {
  for (int f = 0; f < 19; ++f) {
    Pose p = awake_pose(f % 4);
    Cue c;
    p.hem = Hem::Limp;
    if (f >= 1 && f <= 6) {
      int lid = f * 2;
      if (lid >= 8) p.eyes(Eye::Closed);
      else p.eye_l.lid = p.eye_r.lid = lid;
      c.dy = s8(std::min(3, f / 2 + 1));
      p.mouth = f >= 4 ? Mouth::Slack : Mouth::Smile;
      p.hands(12, 62, 51, 62);
      if (f >= 5) p.face_y = 1;
    } else if (f == 7 || f == 8) {
      p.eyes(Eye::Wide);
      p.brow = Brow::Raised;
      p.mouth = Mouth::O;
      c.squash = s8(f == 7 ? -2 : -1);
      p.hem = Hem::Flare;
      p.hands(10, 52, 53, 52);
    } else if (f >= 9 && f <= 12) {
      c.dx = s8(f % 2 ? 1 : -1);
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::Wavy;
      p.lean = f % 2 ? 1 : -1;
    } else if (f >= 13 && f <= 15) {
      c.gx = s8(f == 14 ? 2 : -2);
      p.mouth = Mouth::Flat;
    }
    out.add(p, c);
  }
}

void cheer(ClipOut& out) {
  static const int kDy[23] = {0, 0, 0, -3, -5, -5, -4, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static const int kSq[23] = {0, 1, 2, -2, -1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int f = 0; f < 23; ++f) {
    Pose p = happy_pose(f % 4);
    if (f >= 2 && f <= 18) {
      p.eyes(Eye::Happy);
      p.blush = 2;
      arms_up(p, f >= 3 && f <= 7 ? 40 : 46);
      if (f >= 9) {
        // Swaps every two frames, so the lean, the opposing hem and the raised hand change
        // together. These hands replace the ones arms_up has just set.
        bool a = (f / 2) % 2;
        p.lean = a ? 1 : -1;
        p.hem_lean = -p.lean;
        p.hands(9, a ? 42 : 48, 54, a ? 48 : 42);
      }
      p.hem = kDy[f] < 0 ? Hem::Trail : Hem::Lively;
    }
    if (f == 22) p = happy_pose(0);
    out.add(p, cue(0, kDy[f], kSq[f]));
  }
}

// Wind-up, spin, settle and a bow with one hand in front. The spin's 12 frames run through the
// four views of kTurn three times and end on the front view, so frame 15 can go on facing forward.
void pirouette(ClipOut& out) {
  static const int kTurn[4] = {1, 2, -1, 0};  // 2 = back view
  for (int f = 0; f < 28; ++f) {
    Pose p = happy_pose(f % 4);
    Cue c;
    if (f >= 1 && f <= 2) c.squash = 1;
    if (f >= 3 && f <= 14) {
      int t = kTurn[(f - 3) % 4];
      p.back = t == 2;
      // The back view has its own flag, so the 2 from the table must not reach turn. The body
      // narrows from 18 to 16 in the views that do not face front.
      p.turn = t == 2 ? 0 : t;
      p.half_width = t == 0 ? 18 : 16;
      p.hem = Hem::Flare;
      p.hem_phase = f;
      c.dy = s8(f <= 4 ? -1 : f >= 13 ? -1 : -2);
      c.squash = s8(f == 3 ? -1 : 0);
      p.hands(t == 1 ? 16 : 12, 56, t == -1 ? 47 : 51, 56);
    } else if (f >= 15 && f <= 17) {
      c.squash = s8(f == 15 ? 1 : 0);
    } else if (f >= 18 && f <= 22) {
      p.face_y = 2;
      p.head_dy = 1;
      p.eyes(Eye::Happy);
      p.mouth = Mouth::Smile;
      p.hands(20, 62, 51, 50);
      p.arm_l.front = true;
      c.squash = s8(f <= 19 ? 1 : 0);
    }
    out.add(p, c);
  }
}

void big_yawn(ClipOut& out) {
  for (int f = 0; f < 19; ++f) {
    Pose p = tired_pose(f % 4);
    Cue c;
    if (f >= 1 && f <= 2) { p.face_y = -1; p.eye_l.lid = p.eye_r.lid = 2; }
    if (f >= 3 && f <= 13) {
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::YawnBig;
      p.arm_r = {38, 57, -1, -1, true};
      c.squash = s8(f <= 5 ? -1 : 0);
      c.dy = s8(f <= 6 ? -1 : 0);
      // The tear appears late in the yawn at row 50 and slips to 52 on frames 14 to 16, after the
      // mouth has closed.
      if (f >= 9) p.prop(PropKind::Tear, 20, 50);
    }
    if (f >= 14) {
      p.eye_l.lid = p.eye_r.lid = 4;
      if (f <= 16) p.prop(PropKind::Tear, 20, 52);
      c.squash = s8(f == 15 ? 1 : 0);
    }
    out.add(p, c);
  }
}

void huff(ClipOut& out) {
  for (int f = 0; f < 12; ++f) {
    Pose p = sulky_pose(0);
    Cue c;
    if (f >= 1 && f <= 3) {
      p.mouth = Mouth::Puffed;
      p.blush = f >= 2 ? 2 : 1;
      p.half_width = 18 + (f >= 2 ? 1 : 0);
      c.squash = s8(f == 3 ? 1 : 0);
    } else if (f >= 4 && f <= 7) {
      p.mouth = Mouth::SmallO;
      p.prop(PropKind::Puff, 22 - (f - 4) * 2, 57 - (f - 4), f == 4 ? 1 : 2);
      c.squash = s8(f == 4 ? -1 : 0);
    }
    // Deliberately overlaps the branch above on frames 6 and 7: the head turns away while the puff
    // of air is still drifting off.
    if (f >= 6) {
      p.face_x = -3;
      p.look(-2, 0);
      p.eye_l.lid = p.eye_r.lid = 3;
      p.hem_lean = 1;
      c.dx = s8(f <= 9 ? -1 : 0);
    }
    out.add(p, c);
  }
}

void invisible(ClipOut& out) {
  // The body's alpha fades in steps, the rim and the eyes last, and comes back.
  static const int kSee[24] = {0, 0, 2, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 2, 0, 0};
  for (int f = 0; f < 24; ++f) {
    Pose p = sulky_pose(0);
    if (f >= 1 && f <= 22) {
      p.see_through = kSee[f];
      // kSee is still 0 on frames 1 and 22, so the fainter tone gives a step between solid and the
      // first see-through level.
      if (f == 1 || f == 22) p.tone = Tone::HalfFaint;
      p.hide_anchors = true;
      // While faded, the eyes wander twice, 7 to 10 and 13 to 15, with a blink on 11 and 16 after
      // each look.
      if (f >= 7 && f <= 10) { p.look(1, 0); p.eye_l.lid = p.eye_r.lid = 1; }
      if (f >= 13 && f <= 15) { p.look(2, 0); p.eye_l.lid = p.eye_r.lid = 4; }
      if (f == 11 || f == 16) p.eyes(Eye::Closed);
    }
    out.add(p);
  }
}

void wave_call(ClipOut& out) {
  static const int kDy[26] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -3, -4, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static const int kSq[26] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int f = 0; f < 26; ++f) {
    Pose p = waiting_pose(f % 4);
    if (f >= 1 && f <= 21) {
      bool a = (f / 2) % 2;
      // Both hands swing the same way, so one is high while the other is low. The pairs 8 and 55,
      // 13 and 50 add up to 63, which makes the two positions mirror images. The swing changes
      // every two frames and the mouth every four.
      p.hands(a ? 8 : 13, a ? 38 : 43, a ? 50 : 55, a ? 43 : 38);
      p.mouth = (f / 4) % 2 ? Mouth::Open : Mouth::O;
      p.eye_l.big_glint = p.eye_r.big_glint = true;
      p.hem = kDy[f] < 0 ? Hem::Trail : Hem::Lively;
    }
    out.add(p, cue(0, kDy[f], kSq[f]));
  }
}

}  // namespace

// Clip numbers 9 to 26 map to one function each. Any other number adds no frames to out.
void idle_clips(int clip, ClipOut& out) {
  switch (clip) {
    case 9: lookout(out); return;
    case 10: bounce(out); return;
    case 11: firefly(out); return;
    case 12: stretch_yawn(out); return;
    case 13: loop_flight(out); return;
    case 14: hum(out); return;
    case 15: juggle(out); return;
    case 16: peekaboo(out); return;
    case 17: melt(out); return;
    case 18: bubble(out); return;
    case 19: backflip(out); return;
    case 20: lunch_dip(out); return;
    case 21: cheer(out); return;
    case 22: pirouette(out); return;
    case 23: big_yawn(out); return;
    case 24: huff(out); return;
    case 25: invisible(out); return;
    case 26: wave_call(out); return;
  }
}

}  // namespace ghost_art
