#include "ghost_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "frame_checks.h"
#include "palettes.h"

namespace ghost_art {
namespace {

constexpr double kCentreX = 31.5;
constexpr int kHeadTop = 30;
constexpr int kDomeEnd = 43;
constexpr int kHemStart = 68;
constexpr double kFeetY = 80;
constexpr double kPivotY = 56;
constexpr double kFaceY = 49;  // between the eyes

struct HemShape {
  std::array<double, 4> tip_x{17, 26, 37, 46};
  std::array<double, 4> tip_y{80, 80, 80, 80};
  double notch = 76;     // row the notches between the tips reach up to
  double taper = 0.08;   // half width lost per row below row 66
};

HemShape hem_shape(const Pose& p) {
  HemShape s;
  double amp = 1, lift = 1;
  auto tips = [&](double y) { for (auto& t : s.tip_y) t = y; };
  switch (p.hem) {
    case Hem::Idle: break;
    case Hem::Lively: amp = 2; break;
    case Hem::Limp: amp = 0; lift = 0; s.notch = 77; tips(79); break;
    case Hem::Tucked: amp = 0; lift = 0; s.notch = 76; s.taper = 0.15; tips(78); break;
    case Hem::Still: amp = 0; lift = 0; break;
    case Hem::Flat: amp = 0; lift = 0; s.notch = 78; s.taper = -0.1; tips(79); break;
    case Hem::Trail: amp = 1; s.notch = 77; s.taper = 0.3; tips(82); break;
    case Hem::Flare: amp = 0; lift = 0; s.notch = 76; s.taper = -0.25; tips(79); break;
  }
  double spread = p.hem == Hem::Flare ? 1.12 : p.hem == Hem::Trail ? 0.85 : 1.0;
  double width_scale = p.half_width / 18.0;
  for (int i = 0; i < 4; ++i) {
    int ph = ((p.hem_phase - i) % 4 + 4) % 4;
    static constexpr int kRippleX[4] = {0, 1, 0, -1};
    static constexpr int kRippleY[4] = {-1, 0, 0, 0};
    s.tip_x[i] = kCentreX + (s.tip_x[i] - kCentreX) * spread * width_scale + amp * kRippleX[ph] + p.hem_lean;
    s.tip_y[i] += lift * kRippleY[ph];
  }
  return s;
}

// Half width of the body at row y (body-local), 0 outside.
double half_width_at(const Pose& p, const HemShape& hem, int y) {
  int top = kHeadTop + p.head_dy;
  double w = p.half_width;
  if (y < top) return 0;
  if (y < kDomeEnd + 3) {
    double t = double(kDomeEnd + 3 - y) / (kDomeEnd + 3 - top + 0.5);
    return w * std::sqrt(std::max(0.0, 1 - t * t));
  }
  if (y > 56) w -= std::min(y - 56, 10) * 0.08;
  if (y > 66) w -= (y - 66) * hem.taper;
  return w;
}

// Rounded tips, pointed notches: each tip is a half ellipse reaching to the
// notches halfway to its neighbours.
bool hem_covers(const HemShape& hem, double x, int y) {
  int i = 0;
  for (int k = 1; k < 4; ++k)
    if (std::fabs(x - hem.tip_x[k]) < std::fabs(x - hem.tip_x[i])) i = k;
  double d = x - hem.tip_x[i];
  double h = 4.5;
  if (d > 0 && i < 3) h = (hem.tip_x[i + 1] - hem.tip_x[i]) / 2;
  if (d < 0 && i > 0) h = (hem.tip_x[i] - hem.tip_x[i - 1]) / 2;
  double t = std::min(1.0, std::fabs(d) / std::max(h, 1.0));
  double bottom = hem.notch + (hem.tip_y[i] - hem.notch) * std::sqrt(1 - t * t);
  return y <= bottom + 0.35;
}

Canvas body_mask(const Pose& p) {
  Canvas m(kW, kH);
  HemShape hem = hem_shape(p);
  for (int y = 0; y < kH; ++y) {
    double hw = half_width_at(p, hem, y);
    if (hw <= 0) continue;
    for (int x = 0; x < kW; ++x) {
      if (std::fabs(x - kCentreX) >= hw) continue;
      if (y >= kHemStart - 2 && !hem_covers(hem, x, y)) continue;
      m.set(x, y, 1);
    }
  }
  return m;
}

constexpr double kArmRadius = 2.7;
constexpr double kHandRadius = 3.2;

void arm_shape(Canvas& m, const Arm& a, bool right) {
  if (a.hidden) return;
  // Raised hands start lower on the side, so the arm clearly points up.
  double sx = right ? 45.5 : 17.5, sy = a.y < 57 && a.ex < 0 ? 59 : 57;
  if (a.ex >= 0) {
    m.thick_line(sx, sy, a.ex, a.ey, kArmRadius, 1);
    m.thick_line(a.ex, a.ey, a.x, a.y, kArmRadius, 1);
  } else {
    m.thick_line(sx, sy, a.x, a.y, kArmRadius, 1);
  }
  m.fill_ellipse(a.x, a.y, kHandRadius, kHandRadius, 1);
}

// Lit from the upper left: bright rim top-left, shade bands following the
// silhouette on the lower right.
void shade(Canvas& out, const Canvas& m, bool hem_tones) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (!m.at(x, y)) continue;
      int dr = 1;
      while (dr < 8 && m.at(x + dr, y)) ++dr;
      int dd = 1;
      while (dd < 4 && m.at(x, y + dd)) ++dd;
      bool lower = hem_tones && y >= 71;
      uint8_t c = lower ? fp::kHem : fp::kLight;
      if ((dr <= 5 || (hem_tones && y >= 69)) && !lower) c = fp::kMid;
      double hx = (x - 23.5) / 5.5, hy = (y - 37.0) / 3.0;
      if (hx * hx + hy * hy <= 1) c = fp::kHi;
      bool tl = !m.at(x - 1, y) || !m.at(x, y - 1);
      if (dr == 1 || dd == 1) {
        c = lower ? (y >= 76 && x > 31 ? fp::kDeep : fp::kHem2) : fp::kShade2;
      } else if (dr == 2 || dd == 2) {
        c = lower ? fp::kHem2 : fp::kShade;
      } else if (tl) {
        c = lower ? fp::kHem : fp::kHi;
      }
      out.set(x, y, c);
    }
  }
}

void draw_front_arm(Canvas& out, const Arm& a, bool right) {
  if (a.hidden || !a.front) return;
  Canvas m(kW, kH);
  arm_shape(m, a, right);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (!m.at(x, y)) continue;
      bool edge_rb = !m.at(x + 1, y) || !m.at(x, y + 1);
      bool edge_tl = !m.at(x - 1, y) || !m.at(x, y - 1);
      // Over the body a 1-px edge reads as a scratch: a bold arm shades 2 px.
      bool inner_rb = a.bold && (!m.at(x + 2, y) || !m.at(x, y + 2) || !m.at(x + 1, y + 1));
      uint8_t c = fp::kLight;
      if (edge_rb) c = out.at(x, y) ? fp::kDeep : fp::kShade;
      else if (inner_rb) c = out.at(x, y) ? fp::kShade2 : fp::kMid;
      else if (edge_tl) c = out.at(x, y) ? fp::kShade : fp::kHi;
      out.set(x, y, c);
    }
}

// Fist knuckles, a pointing finger, horns or a thumb up, on either kind of arm.
void draw_hand(Canvas& out, const Arm& a, bool right) {
  if (a.hidden) return;
  int hx = int(std::lround(a.x)), hy = int(std::lround(a.y));
  int dir = right ? 1 : -1;
  if (a.hand == Hand::Point) {
    for (int i = 2; i <= 5; ++i) out.set(hx + dir * i, hy - 1, i == 5 ? fp::kShade : fp::kLight);
    for (int i = 2; i <= 5; ++i) out.set(hx + dir * i, hy, fp::kShade2);
  } else if (a.hand == Hand::Horns) {
    for (int i = 2; i <= 5; ++i) {
      out.set(hx - 2, hy - i, i == 5 ? fp::kShade : fp::kLight);
      out.set(hx + 2, hy - i, i == 5 ? fp::kShade : fp::kLight);
    }
  } else if (a.hand == Hand::Fist) {
    out.set(hx - 1, hy, fp::kShade2);
    out.set(hx + 1, hy, fp::kShade2);
  } else if (a.hand == Hand::Thumb) {
    for (int i = 3; i <= 7; ++i) {
      out.set(hx, hy - i, i == 7 ? fp::kShade : fp::kLight);
      out.set(hx + 1, hy - i, fp::kShade2);
    }
    out.set(hx - 1, hy, fp::kShade2);
    out.set(hx + 1, hy + 1, fp::kShade2);
  }
}

void draw_face(Canvas& out, const Pose& p, int fx, int fy) {
  draw_eye(out, 21 + fx, 44 + fy, p.eye_l, false);
  draw_eye(out, 33 + fx, 44 + fy, p.eye_r, true);
  draw_brow(out, 21 + fx, 40 + fy, p.brow, false);
  draw_brow(out, 33 + fx, 40 + fy, p.brow, true);
  if (p.bags) {
    for (int i = 0; i < 5; ++i) {
      out.set(23 + fx + i, 54 + fy, fp::kBags);
      out.set(35 + fx + i, 54 + fy, fp::kBags);
    }
  }
  if (p.blush) {
    uint8_t light = p.blush == 3 ? fp::kBlush : p.blush == 4 ? fp::kColdCheek : fp::kBlushLight;
    uint8_t deep = p.blush == 3 ? fp::kFlush : p.blush == 4 ? fp::kColdCheek : fp::kBlush;
    for (int side = 0; side < 2; ++side) {
      int bx = (side ? 44 : 16) + fx, by = 53 + fy;
      for (int i = 0; i < 4; ++i) out.set_if(bx + i, by + 1, p.blush >= 2 ? deep : light);
      for (int i = 1; i < 3; ++i) {
        out.set_if(bx + i, by, light);
        out.set_if(bx + i, by + 2, light);
      }
      if (p.blush == 3) out.fill_rect(bx - 1, by - 1, 6, 1, fp::kBlushLight);
    }
  }
  draw_mouth(out, 31 + fx + p.mouth_x, 55 + fy + p.mouth_y, p.mouth);
}

void faint_tones(Canvas& c, const Canvas& mask, bool half) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t v = c.at(x, y);
      if (v < fp::kHi || v > fp::kHem2) continue;
      if (half && (x + y) % 2) continue;
      bool edge = !mask.at(x + 1, y) || !mask.at(x, y + 1) || !mask.at(x - 1, y) || !mask.at(x, y - 1);
      c.set(x, y, edge ? fp::kFaintEdge : (v >= fp::kShade ? fp::kFaint2 : fp::kFaint));
    }
}

// Pixels kept at a see-through step. Removed and kept pixels lie on
// diagonals, so what stays is 8-connected and never breaks into specks.
bool kept_at(int step, int x, int y) {
  switch (step) {
    case 0: return true;
    case 1: return (x + y) % 4 != 0;
    case 2: return (x + y) % 2 == 0;
    case 3: return (x + y) % 4 == 0;
    default: return false;
  }
}

bool body_colour(uint8_t v) { return v >= fp::kHi && v <= fp::kHem2; }

// Holes beside a bright pixel would get the renderer's outline, so the body
// that stays turns faint (no outline) and the desktop shows through.
void see_through(Canvas& c, int step) {
  const Canvas before = c;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t v = before.at(x, y);
      if (!body_colour(v)) continue;
      const bool edge = !before.at(x + 1, y) || !before.at(x, y + 1) || !before.at(x - 1, y) || !before.at(x, y - 1);
      if (edge) c.set(x, y, fp::kFaintEdge);
      else if (!kept_at(step, x, y)) c.set(x, y, 0);
      else c.set(x, y, v >= fp::kShade ? fp::kFaint2 : fp::kFaint);
    }
}

// Dissolves the picture toward the right from column `from`: body pixels in
// faint see-through steps, everything else at once.
void dissolve_right(Canvas& c, int from) {
  constexpr int kColumnsPerStep = 2;
  for (int y = 0; y < kH; ++y)
    for (int x = std::max(0, from); x < kW; ++x) {
      const uint8_t v = c.at(x, y);
      if (!v) continue;
      const int step = 1 + (x - from) / kColumnsPerStep;
      if (!body_colour(v) && v != fp::kFaintEdge) c.set(x, y, 0);
      else if (!kept_at(step, x, y)) c.set(x, y, 0);
      else c.set(x, y, v >= fp::kShade && v != fp::kFaintEdge ? fp::kFaint2 : fp::kFaint);
    }
  // Thin tips can break off the pattern: the mist takes them whole (a speck's
  // second pixel lies beside or below its first).
  constexpr int kNext[5][2] = {{0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (const Island& i : small_islands(c, 2)) {
    if (i.x < from) continue;
    for (const auto& d : kNext) c.set(i.x + d[0], i.y + d[1], 0);
  }
}

// The face's sideways shift: a turn moves it 4 px, but the eye rims keep 2 px
// of body beside them so they never become the silhouette's edge.
int face_shift(const Pose& p) {
  const int room = p.half_width - 13;
  return std::clamp(p.face_x + p.turn * 4, -room, room);
}

struct Xform {
  double lean, sx, sy, cs, sn;
  int bx, by;
  bool identity;
};

Xform make_xform(const Pose& p) {
  // Quantised so that the last bits of the maths library never change a pixel.
  double r = p.rot * M_PI / 180.0;
  double cs = std::round(std::cos(r) * 4096) / 4096, sn = std::round(std::sin(r) * 4096) / 4096;
  auto q = [](double v) { return std::round(v * 256) / 256; };
  bool id = p.lean == 0 && p.sx == 1 && p.sy == 1 && p.rot == 0;
  return {q(p.lean), q(p.sx), q(p.sy), cs, sn, p.bx, p.by, id};
}

// Body-local point -> frame point.
void forward(const Xform& t, double x, double y, double& ox, double& oy) {
  x += t.lean * (kFeetY - y) / 50.0;
  x = kCentreX + (x - kCentreX) * t.sx;
  y = kFeetY + (y - kFeetY) * t.sy;
  double dx = x - kCentreX, dy = y - kPivotY;
  ox = kCentreX + dx * t.cs - dy * t.sn + t.bx;
  oy = kPivotY + dx * t.sn + dy * t.cs + t.by;
}

Canvas transform(const Canvas& local, const Xform& t) {
  Canvas out(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (t.identity) {
        out.set(x, y, local.at(x - t.bx, y - t.by));
        continue;
      }
      double dx = x - t.bx - kCentreX, dy = y - t.by - kPivotY;
      double ux = kCentreX + dx * t.cs + dy * t.sn;
      double uy = kPivotY - dx * t.sn + dy * t.cs;
      ux = kCentreX + (ux - kCentreX) / t.sx;
      uy = kFeetY + (uy - kFeetY) / t.sy;
      ux -= t.lean * (kFeetY - uy) / 50.0;
      out.set(x, y, local.at(int(std::floor(ux + 0.5)), int(std::floor(uy + 0.5))));
    }
  return out;
}

Anchors compute_anchors(const Pose& p, const Xform& t) {
  Anchors a;
  if (p.hide_anchors || std::fabs(p.rot) > 60) {
    for (auto& v : a) v = {kHidden, kHidden};
    return a;
  }
  int fx = face_shift(p), fy = p.face_y;
  const double grip_l[2] = {p.arm_l.x + 2, p.arm_l.y};
  const double grip_r[2] = {p.arm_r.x - 1, p.arm_r.y};
  const double pts[kAnchors][2] = {
      {grip_r[0], grip_r[1]},
      {31, double(kHeadTop + p.head_dy + 4)},
      {31, 58},
      {24.0 + fx, 47.0 + fy},
      {grip_l[0], grip_l[1]},
      {31, 62},
      {(grip_l[0] + grip_r[0]) / 2, (grip_l[1] + grip_r[1]) / 2},
  };
  for (int i = 0; i < kAnchors; ++i) {
    double ox, oy;
    forward(t, pts[i][0], pts[i][1], ox, oy);
    int x = int(std::lround(ox)), y = int(std::lround(oy));
    bool gone = (i == 0 && p.arm_r.hidden) || (i == 4 && p.arm_l.hidden) ||
                (i == 6 && (p.arm_l.hidden || p.arm_r.hidden)) || (i == 3 && (p.back || p.eye_l.kind == Eye::None));
    if (gone || x < 0 || y < 0 || x >= kW || y >= kH) a[i] = {kHidden, kHidden};
    else a[i] = {int8_t(x), int8_t(y)};
  }
  return a;
}

// A small hand seen from the front, edged like a front arm.
void draw_nub(Canvas& out, double cx, double cy) {
  Canvas m(kW, kH);
  m.fill_ellipse(cx, cy, kHandRadius, kHandRadius, 1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (!m.at(x, y)) continue;
      bool edge_rb = !m.at(x + 1, y) || !m.at(x, y + 1);
      bool edge_tl = !m.at(x - 1, y) || !m.at(x, y - 1);
      out.set(x, y, edge_rb ? fp::kDeep : edge_tl ? fp::kShade : fp::kLight);
    }
}

// A turning ghost: the silhouette turns smoothly and is lit afterwards, so it
// keeps a clean edge; face and hands are drawn on top.
// Only a ghost curled into a ball turns: a round body with the hem tips tucked under.
Canvas ball_mask() {
  Canvas m(kW, kH);
  m.fill_ellipse(kCentreX, kPivotY, 16.5, 17.5, 1);
  for (double tip : {23.5, 31.5, 39.5}) m.fill_ellipse(tip, kPivotY + 16.5, 3.2, 3.2, 1);
  return m;
}

// The face of a tumbling ball: two shut eyes and a round mouth as small
// blobs, each put where the turn takes it, so the face reads at any angle.
void draw_ball_face(Canvas& c, const Xform& t, int fx, int fy) {
  struct Blob {
    double x, y;
    uint8_t colour;
  };
  const Blob blobs[] = {{-5.5, -1, fp::kInk}, {5.5, -1, fp::kInk}, {0, 5, fp::kMouth}};
  for (const Blob& b : blobs) {
    double x, y;
    forward(t, kCentreX + fx + b.x, kFaceY + fy + b.y, x, y);
    c.fill_rect(int(std::floor(x)), int(std::floor(y)), 2, 2, b.colour);
  }
}

void paint_turned(Painted& out, const Pose& p, const Xform& t, int fx, int fy) {
  shade(out.frame, transform(ball_mask(), t), false);
  if (!p.back) draw_ball_face(out.frame, t, fx, fy);
  for (const Arm* a : {&p.arm_l, &p.arm_r}) {
    if (a->hidden) continue;
    double hx, hy;
    forward(t, a->x, a->y, hx, hy);
    draw_nub(out.frame, hx, hy);
  }
}

}  // namespace

Painted paint_pose(const Pose& p) {
  Canvas mask = body_mask(p);
  if (p.rot != 0) {
    Xform t = make_xform(p);
    Painted out;
    paint_turned(out, p, t, face_shift(p), p.face_y);
    for (const Prop& pr : p.props) draw_prop(out.frame, pr);
    out.anchors = compute_anchors(p, t);
    double ox, oy;
    forward(t, kCentreX, kFaceY, ox, oy);
    out.face_dx = int(std::lround(ox - kCentreX));
    out.face_dy = int(std::lround(oy - kFaceY));
    return out;
  }
  Canvas side_arms(kW, kH);
  if (!p.arm_l.front) arm_shape(side_arms, p.arm_l, false);
  if (!p.arm_r.front) arm_shape(side_arms, p.arm_r, true);
  for (size_t i = 0; i < mask.px.size(); ++i) mask.px[i] |= side_arms.px[i];

  Xform t = make_xform(p);
  const int fx = face_shift(p), fy = p.face_y;
  // A squashed or stretched body keeps its face as drawn: scaled eyes turn to noise.
  const bool face_on_top = !p.back && (p.sx != 1 || p.sy != 1) && p.rot == 0;
  double face_ox, face_oy;
  forward(t, kCentreX + fx, kFaceY + fy, face_ox, face_oy);
  Painted out;
  out.face_dx = int(std::lround(face_ox - kCentreX));
  out.face_dy = int(std::lround(face_oy - kFaceY));

  Canvas local(kW, kH);
  shade(local, mask, true);
  if (!p.back && !face_on_top) draw_face(local, p, fx, fy);
  draw_front_arm(local, p.arm_l, false);
  draw_front_arm(local, p.arm_r, true);
  draw_hand(local, p.arm_l, false);
  draw_hand(local, p.arm_r, true);
  if (p.tone != Tone::Normal) faint_tones(local, mask, p.tone == Tone::HalfFaint);

  out.frame = transform(local, t);
  if (face_on_top) draw_face(out.frame, p, out.face_dx, out.face_dy);
  if (p.see_through > 0) see_through(out.frame, p.see_through);
  if (p.dissolve_from_x >= 0) dissolve_right(out.frame, p.dissolve_from_x);
  for (const Prop& pr : p.props) draw_prop(out.frame, pr);
  out.anchors = compute_anchors(p, t);
  return out;
}

}  // namespace ghost_art
