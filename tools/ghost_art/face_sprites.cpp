// Eyes, brows and mouths as little text sprites.
#include <algorithm>
#include <string>
#include <vector>

#include "ghost_painter.h"
#include "palettes.h"

namespace ghost_art {
namespace {

// Letters and colours pair up by position, so the string and the list have to change together. The
// dot in the sprites is not in the key and stands for an empty pixel.
const SpriteKey kFaceKey{"1wgpmtLT", {fp::kInk, fp::kWhite, fp::kGlint, fp::kPupil, fp::kMouth,
                                      fp::kTongue, fp::kLid, fp::kSnow}};

void stamp(Canvas& c, int x, int y, const std::vector<std::string>& rows, bool flip = false) {
  c.blit(sprite(rows, kFaceKey), x, y, flip);
}

// The whites reach every place a glancing pupil can go (x 1..8, rows 1..7);
// the lower rim rounds off below that.
const std::vector<std::string> kEyeOpen = {
    ".11111111.",
    "1wwwwwwww1",
    "1wwwwwwww1",
    "1wwwwwwww1",
    "1wwwwwwww1",
    "1wwwwwwww1",
    "1wwwwwwww1",
    "1wwwwwwww1",
    ".1wwwwww1.",
    "..111111..",
};

// Paints on its own copy of the sprite in a fixed order: pupil over white, glint over pupil, then
// the lid over all of them. Each step checks the colour it replaces, so the ink rim survives, and
// the finished eye is blitted once.
void draw_open_eye(Canvas& c, int x, int y, const EyeState& e) {
  Canvas eye = sprite(kEyeOpen, kFaceKey);
  // The clamp keeps px within 1 to 5, so a pupil 4 wide ends at column 8 at most. py can be 0,
  // where the sprite has just rim, and the white test below then drops the pupil's top row.
  int px = 3 + std::clamp(e.look_x, -2, 2), py = 2 + std::clamp(e.look_y, -2, 2);
  int pw = e.small_pupil ? 2 : 4, ph = e.small_pupil ? 3 : 5;
  // Keeps the 2 by 3 pupil in the middle of the place the 4 by 5 one would take.
  if (e.small_pupil) { px += 1; py += 1; }
  for (int j = 0; j < ph; ++j)
    for (int i = 0; i < pw; ++i)
      if (eye.at(px + i, py + j) == fp::kWhite) eye.set(px + i, py + j, fp::kPupil);
  auto glint = [&](int gx, int gy) {
    if (eye.at(gx, gy) == fp::kPupil) eye.set(gx, gy, fp::kGlint);
  };
  glint(px, py);
  // A small pupil keeps a one-pixel light: a big one would leave a dash.
  if (e.big_glint && !e.small_pupil) {
    glint(px + 1, py);
    glint(px, py + 1);
    glint(px + 1, py + 1);
  }
  if (!e.small_pupil && !e.big_glint) glint(px + 1, py);
  int lid = std::clamp(e.lid, 0, 8);
  // Row 0 is the upper rim, so the lid starts at row 1, and its lowest row is drawn in ink as the
  // edge. lid = 3 gives rows 1 and 2 in kLid and row 3 in kInk; lid = 0 leaves the eye as it is.
  for (int r = 1; r <= lid; ++r) {
    for (int i = 0; i < 10; ++i) {
      uint8_t v = eye.at(i, r);
      if (v == 0 || v == fp::kInk) continue;
      eye.set(i, r, r == lid ? fp::kInk : fp::kLid);
    }
  }
  c.blit(eye, x, y);
}

}  // namespace

void draw_eye(Canvas& c, int x, int y, const EyeState& e, bool right) {
  switch (e.kind) {
    case Eye::None: return;
    case Eye::Open:
    case Eye::Wide:
    case Eye::Roll: {
      EyeState s = e;
      if (e.kind == Eye::Wide) s.small_pupil = true;
      if (e.kind == Eye::Roll) s.look_y = -2;
      draw_open_eye(c, x, y, s);
      return;
    }
    case Eye::Closed:
      // The closed shapes differ in height, and their offsets put the lowest row of each at y + 6:
      // five rows from y + 2 here, three from y + 4 for Sleep, four from y + 3 for Happy. Squeeze
      // is the one lopsided shape, so it alone needs the right flag.
      stamp(c, x, y + 2, {
          "..LLLLLL..",
          ".LLLLLLLL.",
          "LLLLLLLLLL",
          "1LLLLLLLL1",
          ".11111111.",
      });
      return;
    case Eye::Sleep:
      stamp(c, x, y + 4, {
          "1........1",
          ".11....11.",
          "...1111...",
      });
      return;
    case Eye::Happy:
      stamp(c, x, y + 3, {
          "...1111...",
          "..111111..",
          ".11....11.",
          "11......11",
      });
      return;
    case Eye::Squeeze:
      stamp(c, x, y + 2, {
          ".11.......",
          "...111....",
          "......111.",
          "...111....",
          ".11.......",
      }, right);
      return;
  }
}

void draw_brow(Canvas& c, int x, int y, Brow b, bool right) {
  switch (b) {
    case Brow::None: return;
    case Brow::Angry:
      // Worried is this shape upside down. Both slope, so they are mirrored for the right side,
      // while Raised is symmetric and sits one row higher.
      stamp(c, x, y, {
          ".11.......",
          "...111....",
          "......111.",
      }, right);
      return;
    case Brow::Worried:
      stamp(c, x, y, {
          "......111.",
          "...111....",
          ".11.......",
      }, right);
      return;
    case Brow::Raised:
      stamp(c, x, y - 1, {
          "...1111...",
          ".11....11.",
      });
      return;
  }
}

void draw_mouth(Canvas& c, int cx, int y, Mouth m) {
  // Indexed by the enum's value, so the order of these entries has to follow Mouth.
  static const std::vector<std::vector<std::string>> kMouths = {
      {},                                                          // None
      {"1....1", ".1111."},                                        // Smile
      {"1..1", ".11."},                                            // SmallSmile
      {"1......1", ".1....1.", "..1111.."},                        // Grin
      {"111111", "1mmmm1", ".1tt1.", "..11.."},                    // Open
      {".11.", "1mm1", "1mm1", ".11."},                            // O
      {".11.", "1mm1", ".11."},                                    // SmallO
      {".1111.", "1....1"},                                        // Pout
      {"1111"},                                                    // Flat
      {".1..1.", "1.11.1"},                                        // Wavy
      {".1111.", "1mmmm1", "1mttm1", ".1111."},                    // Yawn
      {"..1111..", ".1mmmm1.", "1mmmmmm1", "1mmmmmm1", "1mmttmm1", ".1mttm1.", "..1111.."},
      {"111111", ".1tt1.", "..tt.."},                              // Tongue
      {"111111", "1TTTT1", "111111"},                              // Teeth
      {".1.", "1m1", ".1."},                                       // Whistle
      {"11"},                                                      // Puffed
      {".....1", "11111."},                                        // Smirk
      {"111111", ".1mm1."},                                        // Slack
  };
  const auto& rows = kMouths[size_t(m)];
  // The entry for None has no rows, and rows[0] below needs one.
  if (rows.empty()) return;
  int w = int(rows[0].size());
  int top = m == Mouth::YawnBig ? y - 1 : y;
  // Even widths are centred between cx and cx + 1: a mouth 6 wide covers cx - 2 to cx + 3.
  stamp(c, cx + 1 - w / 2, top, rows);
}

}  // namespace ghost_art
