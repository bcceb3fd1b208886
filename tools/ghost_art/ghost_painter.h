#pragma once

#include "canvas.h"
#include "pose.h"

namespace ghost_art {

struct Painted {
  Canvas frame{kW, kH};
  Anchors anchors;
  // Where the face sits against its rest place: the eye rectangles move with it.
  int face_dx = 0, face_dy = 0;
};

// Draws the ghost in one pose into a 64 x 96 frame of frame palette indices.
Painted paint_pose(const Pose& pose);

// Face and prop sprites (face_sprites.cpp, prop_sprites.cpp).
void draw_eye(Canvas& c, int x, int y, const EyeState& e, bool right);
void draw_brow(Canvas& c, int x, int y, Brow b, bool right);
void draw_mouth(Canvas& c, int cx, int y, Mouth m);
void draw_prop(Canvas& c, const Prop& p);

}  // namespace ghost_art
