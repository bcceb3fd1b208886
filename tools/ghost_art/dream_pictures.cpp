// The dream overlay's pictures: the thought cloud (its inside is the key
// colour the scenes show through), three puffs and the 50 scene pictures.
#include <cmath>

#include "art_set.h"

namespace ghost_art {
namespace {

namespace dp {
// Palette indexes, written straight into a Canvas. 0 is left out because cloud() and puff() read
// it as an empty pixel. The scenes don't paint with kKey, which belongs to the cloud's inside.
inline constexpr uint8_t kOutline = 1, kRim = 2, kKey = 3, kHighlight = 4, kPuff = 5;
inline constexpr uint8_t kNight = 6, kNight2 = 7, kDusk = 8, kSky = 9, kDay = 10, kMoon = 11, kStar = 12,
                         kStarDim = 13;
inline constexpr uint8_t kRain = 14, kSnow = 15, kSun = 16, kSunLight = 17, kSunShade = 18, kRay = 19;
inline constexpr uint8_t kGhost = 20, kGhostShade = 21, kInk = 22, kBlush = 23;
inline constexpr uint8_t kWool = 24, kWoolShade = 25, kSheepFace = 26, kHand = 27, kHeart = 28, kHandShade = 29;
inline constexpr uint8_t kFence = 30, kFenceDark = 31, kScreen = 32, kScreenFrame = 33, kTick = 34, kTickDark = 35;
inline constexpr uint8_t kCross = 36, kCrossDark = 37, kTomato = 38, kTomatoShade = 39, kLeaf = 40, kTomatoHi = 41;
inline constexpr uint8_t kPage = 42, kHeader = 43, kGrid = 44, kRing = 45, kGoldTick = 46;
inline constexpr uint8_t kNotes = 47, kSpeaker = 48, kSpeakerLight = 49, kRecord = 50, kLabel = 51;
inline constexpr uint8_t kRoof = 52, kRoofLight = 53, kWall = 54, kWallLight = 55, kWindow = 56;
inline constexpr uint8_t kCoffee = 57, kCrema = 58, kTub = 59, kTubShade = 60, kTubFeet = 61, kSteam = 62;
inline constexpr uint8_t kGrass = 63, kGrassDark = 64, kPalePink = 65, kViolet = 66;
}  // namespace dp

constexpr int kSceneW = 48, kSceneH = 34;

// Works in two passes: overlapping ellipses form a mask in m, then each mask pixel is coloured by
// how near the mask's border is. The tests look up to 2 pixels away, which passes the canvas edge,
// so they count on at() reading such places as empty.
Canvas cloud() {
  Canvas m(64, 46);
  static const double kBlobs[][4] = {
      {32, 24, 27, 15}, {17, 13, 9, 8}, {31, 10, 11, 9}, {46, 13, 9, 8}, {8, 24, 7, 8},
      {56, 24, 7, 8},   {17, 35, 9, 8}, {33, 37, 9, 7},  {48, 34, 9, 8},
  };
  for (const auto& b : kBlobs) m.fill_ellipse(b[0], b[1], b[2], b[3], 1);
  Canvas c(64, 46);
  for (int y = 0; y < 46; ++y)
    for (int x = 0; x < 64; ++x) {
      if (!m.at(x, y)) continue;
      bool edge = !m.at(x - 1, y) || !m.at(x + 1, y) || !m.at(x, y - 1) || !m.at(x, y + 1);
      bool rim = !m.at(x + 2, y) || !m.at(x, y + 2) || !m.at(x + 1, y + 1);
      bool lit = !m.at(x - 2, y) || !m.at(x, y - 2);
      // The first match wins: the outline touches an empty pixel, the rim is a band up to 2 pixels
      // wide along the right and lower border, the highlight is the same on the upper left, and
      // what remains is the key area.
      c.set(x, y, edge ? dp::kOutline : rim ? dp::kRim : lit ? dp::kHighlight : dp::kKey);
    }
  return c;
}

Canvas puff(int w, int h) {
  Canvas c(w, h);
  c.fill_ellipse((w - 1) / 2.0, (h - 1) / 2.0, w / 2.0, h / 2.0, dp::kPuff);
  // Recolouring in place works because kRim is not 0, and the later tests ask only whether a
  // neighbour is empty.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (c.at(x, y) && (!c.at(x + 1, y) || !c.at(x, y + 1))) c.set(x, y, dp::kRim);
  c.set(w / 2 - 1, 1, dp::kHighlight);
  return c;
}

// x, y is the top left corner of the body. The shade has to follow the body fill, since it
// recolours that fill's right column. flip moves just the face, by 1 pixel to the left; the body
// and its shade stay as they are.
void mini_ghost(Canvas& c, int x, int y, bool happy = false, bool flip = false) {
  c.fill_ellipse(x + 4.5, y + 4, 4.5, 4, dp::kGhost);
  c.fill_rect(x, y + 4, 10, 5, dp::kGhost);
  for (int i = 0; i < 10; i += 3) c.set(x + i + 1, y + 9, dp::kGhost);
  for (int yy = y + 4; yy < y + 9; ++yy) c.set(x + 9, yy, dp::kGhostShade);
  int ex = flip ? 1 : 0;
  if (happy) {
    c.set(x + 3 - ex, y + 4, dp::kInk);
    c.set(x + 6 - ex, y + 4, dp::kInk);
  } else {
    c.fill_rect(x + 3 - ex, y + 3, 1, 2, dp::kInk);
    c.fill_rect(x + 6 - ex, y + 3, 1, 2, dp::kInk);
  }
  c.set(x + 2 - ex, y + 6, dp::kBlush);
  c.set(x + 7 - ex, y + 6, dp::kBlush);
}

void note(Canvas& c, int x, int y) {
  c.fill_rect(x + 2, y, 1, 5, dp::kNotes);
  c.fill_rect(x, y + 4, 3, 2, dp::kNotes);
  c.set(x + 3, y, dp::kNotes);
  c.set(x + 4, y + 1, dp::kNotes);
}

Canvas music(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kPalePink);
  c.fill_rect(1, 8, 19, 21, dp::kSpeaker);  // the player frames the cover slot
  c.fill_rect(2, 10, 16, 16, dp::kRecord);
  c.fill_rect(1, 29, 19, 2, dp::kSpeakerLight);
  c.fill_ellipse(29, 22, 6, 6, dp::kRecord);
  c.fill_ellipse(29, 22, 2, 2, dp::kLabel);
  c.set(29 + (f % 2 ? 3 : -3), 20, dp::kSpeakerLight);
  c.line(34, 12, 31, 20, dp::kSpeakerLight);
  for (int k = 0; k < 3; ++k) {
    // Both terms repeat after 4 frames, so the scene loops. For k = 1 and f = 0 the note is at x =
    // 40 - 1 = 39 and y = 4 + 2 * 4 = 12; it drops 4 rows a frame until it wraps to the top.
    int x = 36 + k * 4 - (f + k) % 4, y = 4 + ((f + k * 2) % 4) * 4;
    note(c, x, y);
  }
  return c;
}

Canvas rain(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kSky);
  c.fill_rect(0, 29, kSceneW, 5, dp::kGrassDark);
  for (int k = 0; k < 14; ++k) {
    // Drops fall 4 rows a frame and wrap at row 30: drop 4 starts at 28 and is at 2 on the next
    // frame. 11 and 48 share no factor, so the 14 drops all get different columns.
    int x = (k * 11 + 3) % kSceneW, y = (k * 7 + f * 4) % 30;
    c.line(x, y, x - 1, y + 3, dp::kRain);
  }
  mini_ghost(c, 19, 18);
  c.fill_ellipse(24, 13, 4, 2.2, dp::kCross);  // a comically tiny umbrella
  c.fill_rect(20, 13, 9, 1, dp::kSky);
  c.fill_rect(24, 13, 1, 5, dp::kFenceDark);
  return c;
}

// Each frame keeps what the one before had built: the snowman's head comes at f = 1, its face at f
// = 2, the stars and the happy ghost at f = 3. The canvas is new each time, so the build-up tests
// use >= and not ==.
Canvas snow(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kNight2);
  c.fill_rect(0, 27, kSceneW, 7, dp::kSnow);
  for (int k = 0; k < 10; ++k) c.set((k * 13 + 5) % kSceneW, (k * 5 + f * 3) % 26, dp::kSnow);
  mini_ghost(c, 6, 17, f == 3);
  c.fill_ellipse(30, 24, 5, 4, dp::kSnow);
  if (f >= 1) c.fill_ellipse(30, 17, 3.5, 3.5, dp::kSnow);
  if (f >= 2) { c.set(29, 16, dp::kInk); c.set(31, 16, dp::kInk); c.set(30, 18, dp::kSunShade); }
  if (f == 3) {
    c.set(37, 8, dp::kStar); c.set(22, 10, dp::kStar); c.set(39, 14, dp::kStar);
    c.fill_rect(17, 19, 2, 1, dp::kGhost);
  }
  return c;
}

Canvas sun(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kDay);
  c.fill_rect(0, 27, kSceneW, 7, dp::kGrass);
  for (int k = 0; k < 8; ++k) {
    // Eight rays stand pi / 4 apart and turn by pi / 16 a frame. After four frames each ray stands
    // where its neighbour was, so the loop has no jump.
    double a = k * M_PI / 4 + f * M_PI / 16;
    c.line(24 + int(std::lround(9 * std::cos(a))), 12 + int(std::lround(9 * std::sin(a))),
           24 + int(std::lround(12 * std::cos(a))), 12 + int(std::lround(12 * std::sin(a))), dp::kRay);
  }
  c.fill_ellipse(24, 12, 7, 7, dp::kSun);
  c.fill_ellipse(22, 10, 3, 3, dp::kSunLight);
  c.set(22, 11, dp::kInk); c.set(26, 11, dp::kInk);
  c.fill_rect(23, 15, 3, 1, dp::kInk);
  c.set(22, 14, dp::kInk); c.set(26, 14, dp::kInk);
  c.fill_rect(10, 27, 14, 4, dp::kGhost);  // sunbathing, flat out
  c.fill_ellipse(10, 27, 3, 3, dp::kGhost);
  c.fill_rect(8, 26, 4, 1, dp::kInk);
  c.set(20 + f % 2, 26, dp::kGhostShade);
  return c;
}

Canvas screen(int ticks, bool red, bool blink) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kViolet);
  c.fill_rect(4, 2, 40, 28, dp::kScreenFrame);
  c.fill_rect(6, 4, 36, 24, dp::kScreen);
  c.fill_rect(20, 30, 8, 3, dp::kScreenFrame);
  for (int line = 0; line < 5; ++line) {
    int y = 6 + line * 4;
    // The widths come out as 12, 17, 13, 18 and 14. Even with the indent of 3 on odd lines, no bar
    // goes past x = 29, which keeps the column of marks at 32 clear.
    c.fill_rect(9 + (line % 2) * 3, y, 12 + (line * 5) % 9, 2, dp::kGrid);
    if (!red && line < ticks) {
      c.line(32, y, 33, y + 1, dp::kTick);
      c.line(33, y + 1, 36, y - 2, dp::kTick);
    }
    if (red && !(blink && line % 2)) {
      c.line(32, y - 1, 35, y + 2, dp::kCross);
      c.line(35, y - 1, 32, y + 2, dp::kCross);
    }
  }
  return c;
}

Canvas pomodoro(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kPalePink);
  c.fill_rect(0, 29, kSceneW, 5, dp::kGrass);
  // The pose depends only on whether f is odd, so frames 0 and 2 are equal, as are 1 and 3. On odd
  // frames the body rises by 2 and the feet by 1. The limbs are drawn first so that the body
  // covers their upper ends.
  int tilt = (f % 2) ? 1 : -1, hop = f == 1 || f == 3 ? 2 : 0;
  int cx = 24, cy = 15 - hop;
  int kl = f % 2 ? 2 : -1, kr = f % 2 ? 1 : -2;
  c.line(cx - 3, cy + 7, cx - 4 + kl, 28 - hop / 2, dp::kInk);
  c.line(cx + 3, cy + 7, cx + 4 + kr, 28 - hop / 2, dp::kInk);
  c.line(cx - 8, cy, cx - 12, cy - 4 + (f % 2) * 6, dp::kInk);
  c.line(cx + 8, cy, cx + 12, cy + 2 - (f % 2) * 6, dp::kInk);
  c.fill_ellipse(cx + tilt * 0.5, cy, 8, 7.5, dp::kTomato);
  c.fill_ellipse(cx + 3, cy + 3, 4, 3, dp::kTomatoShade);
  c.fill_ellipse(cx - 3, cy - 3, 2, 1.5, dp::kTomatoHi);
  c.fill_rect(cx - 2 + tilt, cy - 8, 5, 2, dp::kLeaf);
  c.set(cx + tilt, cy - 9, dp::kLeaf);
  c.set(cx - 3, cy, dp::kInk); c.set(cx + 2, cy, dp::kInk);
  c.fill_rect(cx - 1, cy + 3, 2, 1, dp::kInk);
  return c;
}

Canvas calendar(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kViolet);
  c.fill_rect(10, 4, 28, 27, dp::kPage);
  c.fill_rect(10, 4, 28, 6, dp::kHeader);
  for (int x = 14; x < 36; x += 6) c.fill_rect(x, 2, 2, 4, dp::kRing);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 5; ++k) c.fill_rect(12 + k * 5, 12 + r * 5, 3, 3, dp::kGrid);
  if (f == 1) {  // the page lifts
    // The lifted corner is a triangle: row 23 + i gets i + 1 pixels, and each row ends at x = 38.
    for (int i = 0; i < 8; ++i) c.fill_rect(38 - i, 31 - 8 + i, i + 1, 1, dp::kGrid);
  }
  if (f == 2) {
    c.fill_rect(10, 4, 28, 14, dp::kPage);
    c.fill_rect(10, 17, 28, 1, dp::kGrid);
  }
  if (f == 3) {
    c.line(23, 19, 25, 21, dp::kGoldTick);
    c.line(25, 21, 30, 15, dp::kGoldTick);
    c.line(23, 20, 25, 22, dp::kGoldTick);
    c.line(25, 22, 30, 16, dp::kGoldTick);
  }
  return c;
}

Canvas petting(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kPalePink);
  mini_ghost(c, 19, 18, true);
  int hx = 14 + f * 3;
  c.fill_ellipse(hx + 6, 15, 7, 3, dp::kHand);
  c.fill_rect(hx + 6, 16, 7, 1, dp::kHandShade);
  c.fill_rect(hx + 12, 13, 6, 3, dp::kHand);
  for (int k = 0; k < 2; ++k) {
    // The hearts rise 3 rows a frame, 12, 9, 6, 3, and start again; the second runs two frames
    // ahead.
    int y = 12 - ((f + k * 2) % 4) * 3, x = 34 + k * 6;
    c.set(x, y, dp::kHeart); c.set(x + 2, y, dp::kHeart);
    c.fill_rect(x, y + 1, 3, 1, dp::kHeart);
    c.set(x + 1, y + 2, dp::kHeart);
  }
  return c;
}

Canvas flying(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kNight);
  c.fill_ellipse(38, 8, 4, 4, dp::kMoon);
  c.fill_ellipse(40, 7, 3, 3, dp::kNight);
  for (int k = 0; k < 5; ++k) c.set((k * 17 + 3) % kSceneW, (k * 7) % 14 + 2, dp::kStarDim);
  int scroll = f * 6;
  for (int h = -1; h < 6; ++h) {
    // Houses stand 12 apart and the street moves 6 a frame, so x needs just the remainder: the
    // shift is 0, 6, 0, 6 over the four frames.
    int x = h * 12 - scroll % 12, top = 22 + (h * 5 + (scroll / 12) * 5) % 5;
    c.fill_rect(x, top, 10, 34 - top, dp::kWall);
    // i / 2 puts two strips on each row and the wider covers the narrower, so the roof is three
    // rows, 12, 8 and 4 wide.
    for (int i = 0; i < 6; ++i) c.fill_rect(x + i - 1, top - 1 - i / 2, 12 - 2 * i, 1, dp::kRoof);
    c.fill_rect(x + 3, top + 3, 2, 2, (h + f) % 3 ? dp::kWindow : dp::kWallLight);
  }
  mini_ghost(c, 16, 8 + (f % 2), true);
  return c;
}

Canvas stars(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kNight);
  static const int kStars[8][2] = {{6, 6}, {18, 4}, {30, 9}, {41, 5}, {10, 17}, {24, 15}, {37, 19}, {16, 25}};
  for (int k = 0; k < 8; ++k) {
    // Stars k and k + 4 light up together, two a frame. f has to stay within 0 to 3, or none is
    // lit.
    bool lit = k % 4 == f;
    int x = kStars[k][0], y = kStars[k][1];
    c.set(x, y, lit ? dp::kStar : dp::kStarDim);
    if (lit) { c.set(x - 1, y, dp::kStarDim); c.set(x + 1, y, dp::kStarDim); c.set(x, y - 1, dp::kStarDim); c.set(x, y + 1, dp::kStarDim); }
  }
  for (int k = 0; k <= f; ++k) c.fill_rect(34 + k * 2, 28, 1, 3, dp::kMoon);  // a tiny tally
  return c;
}

Canvas sheep(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kDusk);
  c.fill_rect(0, 27, kSceneW, 7, dp::kGrass);
  c.fill_rect(0, 27, kSceneW, 1, dp::kGrassDark);
  c.fill_rect(20, 19, 2, 9, dp::kFence);
  c.fill_rect(28, 19, 2, 9, dp::kFence);
  c.fill_rect(18, 21, 14, 2, dp::kFenceDark);
  // One position per frame, so f must be 0 to 3. The legs reach down to y + 7: at y = 20 they
  // touch the ground on row 27, and at y = 10 they end on row 17, above the fence posts that begin
  // at 19.
  static const int kPath[4][2] = {{6, 20}, {16, 10}, {28, 9}, {37, 19}};
  int x = kPath[f][0], y = kPath[f][1];
  c.fill_ellipse(x + 4, y + 3, 5, 3.5, dp::kWool);
  c.fill_ellipse(x + 5, y + 4, 3, 2, dp::kWoolShade);
  c.fill_ellipse(x + 9, y + 2, 2, 2, dp::kSheepFace);
  c.set(x + 10, y + 1, dp::kWool);
  c.fill_rect(x + 1, y + 6, 1, 2, dp::kSheepFace);
  c.fill_rect(x + 6, y + 6, 1, 2, dp::kSheepFace);
  c.fill_rect(x + 2, y + 1, 5, 1, dp::kGhost);  // a ghostly glow on its back
  return c;
}

Canvas coffee_tub(int f) {
  Canvas c(kSceneW, kSceneH);
  c.fill_rect(0, 0, kSceneW, kSceneH, dp::kPalePink);
  // Painted before the tub, which then covers the ghost from row 17 down.
  mini_ghost(c, 19, 9, true);
  c.fill_rect(8, 17, 32, 10, dp::kTub);
  c.fill_rect(8, 25, 32, 2, dp::kTubShade);
  c.fill_rect(9, 17, 30, 2, dp::kCoffee);
  c.fill_rect(12, 17, 5, 1, dp::kCrema);
  c.fill_rect(29, 17, 6, 1, dp::kCrema);
  c.fill_rect(10, 27, 3, 3, dp::kTubFeet);
  c.fill_rect(35, 27, 3, 3, dp::kTubFeet);
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 6; ++i) c.set(12 + k * 22 + ((i + f) % 4 < 2 ? 0 : 1), 14 - i * 2 + (f % 2), dp::kSteam);
  return c;
}

}  // namespace

// The result carries no names, so a picture is told by its position: 0 is the cloud, 1 to 3 the
// puffs, 4 to 53 the scenes. The red screen has 2 frames where the other scenes have 4, so
// pomodoro starts at 26. A picture added in the middle moves all later ones.
std::vector<Canvas> make_dream_pictures() {
  std::vector<Canvas> out;
  out.push_back(cloud());
  out.push_back(puff(5, 4));
  out.push_back(puff(7, 6));
  out.push_back(puff(9, 8));
  for (int f = 0; f < 4; ++f) out.push_back(music(f));
  for (int f = 0; f < 4; ++f) out.push_back(rain(f));
  for (int f = 0; f < 4; ++f) out.push_back(snow(f));
  for (int f = 0; f < 4; ++f) out.push_back(sun(f));
  for (int f = 0; f < 4; ++f) out.push_back(screen(f + 1, false, false));
  for (int f = 0; f < 2; ++f) out.push_back(screen(0, true, f == 1));
  for (int f = 0; f < 4; ++f) out.push_back(pomodoro(f));
  for (int f = 0; f < 4; ++f) out.push_back(calendar(f));
  for (int f = 0; f < 4; ++f) out.push_back(petting(f));
  for (int f = 0; f < 4; ++f) out.push_back(flying(f));
  for (int f = 0; f < 4; ++f) out.push_back(stars(f));
  for (int f = 0; f < 4; ++f) out.push_back(sheep(f));
  for (int f = 0; f < 4; ++f) out.push_back(coffee_tub(f));
  return out;
}

}  // namespace ghost_art
