// Mood transitions: each starts on the source mood's rest pose and ends
// exactly on the target base clip's first frame; cue offsets counter the new
// mood's offset and ease to 0.
#include "scripts.h"

namespace ghost_art {
namespace {

// Mood offsets: sulky (-4, 0), tired (0, 2).
struct Ease {
  // The starting offset is the source mood's offset minus the target's, so the picture doesn't
  // jump when the new mood takes over. Sulky to tired gives (-4, 0) - (0, 2) = (-4, -2), and tired
  // to sulky gives (4, 2).
  int dx0, dy0;
  int from, to;  // frames over which the offset reaches 0
  Cue at(int f) const { return make_cue(ease(f, from, to, dx0, 0), ease(f, from, to, dy0, 0)); }
};

// Blends into the tired pose over frames 0 to 2, yawns with squeezed eyes over 3 to 15, then shows
// the tired pose while its lids ease from 5 towards 3. The last frame gets the plain pose but
// keeps its cue, so e.to must not be later than n - 1.
void to_tired(ClipOut& out, Pose from, int n, Ease e) {
  Pose to = tired_pose(0);
  for (int f = 0; f < n; ++f) {
    Pose p = mix(from, to, easef(f, 0, 3, 0, 1));
    p.hem_phase = f;
    Cue c = e.at(f);
    if (f >= 3 && f <= 15) {
      p = mix(from, to, 1);
      p.hem_phase = f;
      p.eyes(Eye::Squeeze);
      p.mouth = f <= 12 ? Mouth::YawnBig : Mouth::Yawn;
      if (f <= 5) c.squash = -1;
    } else if (f > 15) {
      p = to;
      p.hem_phase = f;
      p.eye_l.lid = p.eye_r.lid = ease(f, 16, n - 1, 5, 3);
    }
    // hem_phase was set to f above, so even a finished blend can differ from tired_pose(0). This
    // assignment makes the join exact.
    if (f == n - 1) p = to;
    out.add(p, c);
  }
}

void wake_from_tired(ClipOut& out, int clip) {
  Pose from = tired_pose(0);
  int n = clip == 29 ? 18 : clip == 30 ? 12 : 8;
  Pose to = clip == 29 ? awake_pose(0) : clip == 30 ? happy_pose(0) : waiting_pose(0);
  for (int f = 0; f < n; ++f) {
    Pose p = from;
    p.hem_phase = f;
    // The tired offset of 2 is still to be undone, so dy starts there and eases out between n / 3
    // and n - 2: frames 6 to 16 for clip 29, 4 to 10 for clip 30, 2 to 6 for clip 31.
    Cue c = make_cue(0, ease(f, n / 3, n - 2, 2, 0));
    if (clip == 29) {
      if (f == 0) {  // the tired base itself
      } else if (f < 7) {  // rubs its eyes, the hands rising on the first frame
        p.arm_l = {f == 1 ? 20.0 : 25.0, f == 1 ? 56.0 : 50.0, -1, -1, true};
        p.arm_r = {f == 1 ? 43.0 : 38.0, f == 1 ? 56.0 : 50.0, -1, -1, true};
        p.arm_l.y += f % 2;
        p.arm_r.y += (f + 1) % 2;
        p.eyes(Eye::Squeeze);
        p.mouth = Mouth::Wavy;
      } else if (f < 11) {  // shakes its head
        c.dx = s8(f % 2 ? 1 : -1);
        p.eyes(Eye::Closed);
        p.lean = f % 2 ? 1 : -1;
        p.hands(12, 62, 51, 62);
      } else if (f < 14) {
        p = to;
        p.eyes(Eye::Wide);
        p.mouth = Mouth::O;
        c.squash = s8(f == 11 ? -1 : 0);
      } else {
        p = to;
      }
    } else if (clip == 30) {
      if (f < 2) p.eyes(f == 0 ? Eye::Closed : Eye::Wide);
      else if (f < 8) {
        static const int kDy[6] = {0, -3, -4, -3, -1, 0};
        static const int kSq[6] = {1, -1, 0, 0, 0, 1};
        p = happy_pose(f);
        p.eyes(Eye::Happy);
        // The hop is added to the eased offset rather than replacing it: on frame 4 that is 2 - 4
        // = -2. The tables cover just frames 2 to 7.
        c.dy = s8(c.dy + kDy[f - 2]);
        c.squash = s8(kSq[f - 2]);
        p.hands(10, 48, 53, 48);
      } else {
        p = mix(happy_pose(f), to, easef(f, 8, n - 1, 0, 1));
      }
    } else {
      if (f == 0) p.eyes(Eye::Wide);
      else {
        p = mix(from, to, easef(f, 0, 3, 0, 1));
        p.eyes(Eye::Wide);
        c.squash = s8(f == 1 ? -1 : 0);
      }
    }
    if (f == n - 1) p = to;
    out.add(p, c);
  }
}

// Anger builds while the pose blends in, the cheeks fill on frames 4 and 5, the air leaves on 6 to
// 8, and the plain sulky pose holds from 9. The callers' Ease runs from 6 to 11, so the slide
// sideways begins with the puff.
void to_sulky(ClipOut& out, Pose from, Ease e) {
  Pose to = sulky_pose(0);
  for (int f = 0; f < 12; ++f) {
    Pose p = mix(from, to, easef(f, 1, 5, 0, 1));
    p.hem_phase = f;
    Cue c = e.at(f);
    if (f < 6) {
      p.brow = Brow::Angry;
      p.mouth = f < 3 ? Mouth::Flat : Mouth::Pout;
      if (f >= 4) { p.mouth = Mouth::Puffed; p.blush = 1; c.squash = s8(f == 5 ? 1 : 0); }
    } else if (f < 9) {
      p = to;
      p.face_x = -3;
      p.look(-2, 0);
      p.mouth = Mouth::SmallO;
      p.prop(PropKind::Puff, 20 - (f - 6) * 2, 57, f == 6 ? 1 : 2);
      p.hem_lean = 1;
      c.squash = s8(f == 6 ? -1 : 0);
    } else {
      p = to;
    }
    if (f == 11) p = to;
    out.add(p, c);
  }
}

void from_sulky(ClipOut& out, int clip) {
  int n = clip == 34 ? 11 : clip == 35 ? 11 : 7;
  Pose to = clip == 34 ? awake_pose(0) : clip == 35 ? happy_pose(0) : waiting_pose(0);
  Pose from = sulky_pose(0);
  for (int f = 0; f < n; ++f) {
    // The blend ends at n - 3 and the slide at n - 2, so both are done before the last frame. For
    // n = 11 that is frames 8 and 9, for n = 7 frames 4 and 5.
    double t = easef(f, 1, n - 3, 0, 1);
    Pose p = mix(from, to, t);
    p.hem_phase = f;
    Cue c = make_cue(ease(f, 1, n - 2, -4, 0));
    if (clip == 34 && f >= 4 && f <= 7) {  // small shrug
      p.hands(11, 55, 52, 55);
      p.mouth = Mouth::Flat;
      p.brow = Brow::Raised;
      c.squash = s8(f == 5 ? 1 : 0);
    }
    if (clip == 35 && f >= 2 && f <= 8) {
      p.eyes(f < 4 ? Eye::Wide : Eye::Happy);
      p.mouth = Mouth::Open;
      p.blush = 2;
      p.hands(8, 46, 55, 46);
      static const int kDy[7] = {0, 0, -3, -4, -2, 0, 0};
      c.dy = s8(kDy[f - 2]);
      c.squash = s8(f == 3 ? -1 : f == 7 ? 1 : 0);
    }
    if (clip == 39 && f >= 1 && f < n - 1) {
      p.eyes(Eye::Wide);
      p.mouth = Mouth::O;
      c.squash = s8(f == 1 ? -1 : 0);
    }
    if (f == n - 1) p = to;
    out.add(p, c);
  }
}

void simple(ClipOut& out, int clip) {
  switch (clip) {
    case 36:  // joy burst
      for (int f = 0; f < 11; ++f) {
        // Both tables hold one entry per frame, so their length and the loop's 11 change together.
        // A negative entry also selects the trailing hem, on frames 2 to 6.
        static const int kDy[11] = {0, 0, -3, -5, -5, -3, -1, 0, 0, 0, 0};
        static const int kSq[11] = {0, 2, -2, -1, 0, 0, 0, 1, 0, 0, 0};
        Pose p = happy_pose(f);
        if (f == 0) p = awake_pose(0);
        else if (f < 8) { p.hands(9, 42, 54, 42); p.eyes(Eye::Happy); p.hem = kDy[f] < 0 ? Hem::Trail : Hem::Flare; }
        if (f == 10) p = happy_pose(0);
        out.add(p, make_cue(0, kDy[f], kSq[f]));
      }
      return;
    case 37:  // happy -> awake
      for (int f = 0; f < 7; ++f) {
        Pose p = mix(happy_pose(f), awake_pose(f), easef(f, 0, 5, 0, 1));
        p.mouth = f < 3 ? Mouth::Grin : Mouth::Smile;
        p.blush = f < 4 ? 1 : 0;
        if (f == 6) p = awake_pose(0);
        out.add(p);
      }
      return;
    case 38:  // any -> waiting
      for (int f = 0; f < 7; ++f) {
        Pose p = mix(awake_pose(f), waiting_pose(f), easef(f, 0, 3, 0, 1));
        p.eyes(Eye::Wide);
        if (f == 6) p = waiting_pose(0);
        out.add(p, make_cue(0, 0, f == 1 ? -1 : 0));
      }
      return;
    case 40:  // waiting -> awake
      for (int f = 0; f < 5; ++f) {
        Pose p = mix(waiting_pose(f), awake_pose(f), easef(f, 0, 4, 0, 1));
        p.mouth = f < 2 ? Mouth::SmallO : Mouth::Smile;
        if (f == 4) p = awake_pose(0);
        out.add(p);
      }
      return;
  }
}

void fall_asleep(ClipOut& out, bool from_tired) {
  // pop is the frame where the snore bubble first shows, and the rest is timed back from it: the
  // lids reach 8 at pop - 6 and the blend ends at pop - 4. From awake that is frames 14 and 16 for
  // a pop at 20.
  int n = from_tired ? 23 : 25, pop = from_tired ? 18 : 20;
  Pose from = from_tired ? tired_pose(0) : awake_pose(0), to = asleep_pose(0);
  for (int f = 0; f < n; ++f) {
    double t = easef(f, 0, pop - 4, 0, 1);
    Pose p = mix(from, to, t);
    p.hem = t > 0.6 ? Hem::Flat : from.hem;
    p.hem_phase = f / 2;
    p.by = int(t * 2 + 0.5);
    int lid = ease(f, 0, pop - 6, from_tired ? 3 : 0, 8);
    if (lid >= 8) p.eyes(Eye::Sleep);
    else { p.eyes(Eye::Open, lid); p.look(0, 1); }
    if (from_tired && f >= 8 && f <= 10) { p.face_y = 1; p.eyes(Eye::Closed); }  // last nod
    p.mouth = lid >= 8 ? Mouth::SmallSmile : Mouth::Slack;
    if (f >= pop) p.prop(PropKind::SnoreBubble, 38 + (f == pop ? 1 : 0), 59, f == pop ? 3 : 2);
    Cue c = make_cue(0, from_tired ? ease(f, 2, pop, 2, 0) : 0);
    // The sleep loop follows, so the clip ends on asleep_loop_pose(0) and not on the blend's own
    // target.
    if (f == n - 1) p = asleep_loop_pose(0);
    out.add(p, c);
  }
}

void wake_up(ClipOut& out, bool to_tired_mood) {
  // Here pop is the frame where the bubble bursts. It grows until then, sparkles show from pop to
  // pop + 2, and after that the two target moods take separate branches.
  int n = to_tired_mood ? 16 : 28, pop = to_tired_mood ? 10 : 14;
  Pose to = to_tired_mood ? tired_pose(0) : awake_pose(0);
  for (int f = 0; f < n; ++f) {
    Pose p = asleep_pose(f / 3);
    Cue c;
    if (f < pop) {
      int r = 1 + std::min(4, f / 2);
      p.prop(PropKind::SnoreBubble, 36 + r, 59, r);
      if (f > pop - 5) { p.mouth = Mouth::Wavy; p.hem_lean = f % 2; }
    } else if (f <= pop + 2) {
      p.prop(PropKind::Sparkle, 42, 56);
      p.prop(PropKind::Sparkle, 38, 60);
      if (to_tired_mood) { p.eye_l = EyeState{Eye::Open, 4}; }
      else { p.eyes(Eye::Wide); p.mouth = Mouth::O; c.squash = s8(f == pop ? -1 : 0); p.by = 1; }
    } else if (to_tired_mood) {
      p = to;
      p.eye_r.kind = f < n - 2 ? Eye::Closed : Eye::Open;
      p.eye_l.lid = 4;
      c.dy = s8(ease(f, pop + 2, n - 1, -2, 0));
    } else if (f < 20) {
      p = mix(asleep_pose(0), to, easef(f, pop + 2, 19, 0, 1));
      p.eyes(Eye::Open, 3);
    } else if (f <= 26) {
      p = to;
      p.hands(9, 40, 54, 40);
      p.eyes(Eye::Squeeze);
      p.mouth = Mouth::YawnBig;
      p.hem = Hem::Trail;
      c.squash = s8(f <= 22 ? -1 : 0);
    } else {
      p = to;
      p.eyes(Eye::Closed);
    }
    // Holds the counter offset over frames 0 to 12. The ease above runs from the same -2 at frame
    // 12 to 0 at frame 15, so there is no step between the two.
    if (to_tired_mood && f < pop + 3) c.dy = -2;
    if (f == n - 1) p = to;
    out.add(p, c);
  }
}

}  // namespace

// The braces give an Ease: starting dx and dy, then its first and last frame. That last frame is
// 19 for the 20-frame clips and 11 for the 12-frame ones, so the offset is gone when the clip
// ends. A number not listed adds nothing to out.
void transition_clips(int clip, ClipOut& out) {
  switch (clip) {
    case 27: to_tired(out, awake_pose(0), 20, {0, -2, 10, 19}); return;
    case 28: to_tired(out, sulky_pose(0), 20, {-4, -2, 4, 19}); return;
    case 29: case 30: case 31: wake_from_tired(out, clip); return;
    case 32: to_sulky(out, awake_pose(0), {4, 0, 6, 11}); return;
    case 33: to_sulky(out, tired_pose(0), {4, 2, 6, 11}); return;
    case 34: case 35: case 39: from_sulky(out, clip); return;
    case 36: case 37: case 38: case 40: simple(out, clip); return;
    case 68: fall_asleep(out, false); return;
    case 69: fall_asleep(out, true); return;
    case 70: wake_up(out, false); return;
    case 71: wake_up(out, true); return;
  }
}

}  // namespace ghost_art
