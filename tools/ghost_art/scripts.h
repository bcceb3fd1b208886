#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "pose.h"

namespace ghost_art {

// Collects the slots of one clip.
struct ClipOut {
  std::vector<Slot> slots;
  Slot& add(const Pose& p, Cue c = {}) {
    slots.push_back({p, c});
    return slots.back();
  }
};

// Rest poses of the six moods; phase animates the hem and small loops.
Pose awake_pose(int phase = 0);
Pose happy_pose(int phase = 0);
Pose tired_pose(int phase = 0);
Pose sulky_pose(int phase = 0);
Pose waiting_pose(int phase = 0);
Pose asleep_pose(int phase = 0);
Pose mood_pose(int mood, int phase = 0);  // in Mood order
Pose asleep_loop_pose(int frame);         // the sleep loop, bubble and z included

// Linear step from a (at f0) to b (at f1), held outside.
int ease(int f, int f0, int f1, int a, int b);
double easef(int f, int f0, int f1, double a, double b);
// Triangle wave -amp..amp with the given period in frames.
int tri(int f, int period, int amp);
int8_t s8(int v);

// Clips that play only in the sulky mood, which stands 4 px further left.
inline bool sulky_only_clip(int clip) {
  for (int c : {5, 6, 24, 25, 32, 33, 57, 58, 84})
    if (c == clip) return true;
  return false;
}

// Every clip's script; fills out with exactly the clip's frame count.
void run_clip(int clip, ClipOut& out);

// Script groups.
void base_clips(int clip, ClipOut& out);
void idle_clips(int clip, ClipOut& out);
void transition_clips(int clip, ClipOut& out);
void touch_clips(int clip, ClipOut& out);
void situation_clips(int clip, ClipOut& out);
void adult_clips(int clip, ClipOut& out);
void dance_clips(int clip, ClipOut& out);

}  // namespace ghost_art

namespace ghost_art {

// Blends the continuous parts of two poses (hands, face place, lean, offset);
// the discrete ones (eyes, mouth, arms crossing) switch halfway.
Pose mix(const Pose& a, const Pose& b, double t);

inline Cue make_cue(int dx = 0, int dy = 0, int sq = 0, int gx = 0, int gy = 0) {
  Cue c;
  c.dx = s8(dx); c.dy = s8(dy); c.squash = s8(sq); c.gx = s8(gx); c.gy = s8(gy);
  return c;
}

inline void set_dot(Cue& c, int x, int y) {
  if (x < 0 || y < 0 || x > 62 || y > 94) return;
  c.ax = s8(x); c.ay = s8(y);
}

}  // namespace ghost_art
