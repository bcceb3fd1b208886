// Accessories, weather props and assistant status icons, drawn with the part
// palette at the sizes the part placements fix.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "art_set.h"
#include "character/ghost/ghost_art.h"

namespace ghost_art {
namespace {

namespace pp {
// Positions in part_palette(), so both must change together. 0 stays free for transparent pixels,
// which the edge and outline passes test for.
inline constexpr uint8_t kInk = 1, kNavy = 2, kWhite = 3, kLightGrey = 4, kGrey = 5, kDarkGrey = 6;
inline constexpr uint8_t kPink = 7, kDarkPink = 8, kKnit = 9, kKnitDark = 10, kCream = 11;
inline constexpr uint8_t kGold = 12, kGoldLight = 13, kGoldDark = 14, kGlow = 15;
inline constexpr uint8_t kPurple = 16, kPurpleDark = 17, kStar = 18, kTeal = 19, kPartyPink = 20, kPartyYellow = 21;
inline constexpr uint8_t kPetal = 22, kPetalCentre = 23, kStem = 24, kLeaf = 25;
inline constexpr uint8_t kBlue = 26, kBlueShade = 27, kBlueLight = 28, kHandle = 29;
inline constexpr uint8_t kFrame = 30, kGlint = 31, kDarkLens = 32, kPhones = 33, kCushion = 34;
inline constexpr uint8_t kWater = 35, kWaterLight = 36;
inline constexpr uint8_t kThinking = 37, kReading = 38, kWriting = 39, kRunning = 40, kBuilding = 41;
inline constexpr uint8_t kTesting = 42, kHelper = 43, kCheck = 44, kCheckDark = 45, kFail = 46;
inline constexpr uint8_t kStorm = 47, kStormDark = 48, kBrass = 49, kKeys = 50, kTerminal = 51;
inline constexpr uint8_t kListen = 52, kBand = 53;
}  // namespace pp

// Gives every opaque pixel next to transparency the edge colour.
void edge(Canvas& c, uint8_t colour) {
  // Recolours only pixels that are already opaque, so the shape keeps its size. Pixels on the
  // canvas border count as edge too, since at() is expected to read 0 outside.
  Canvas src = c;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (src.at(x, y) && (!src.at(x - 1, y) || !src.at(x + 1, y) || !src.at(x, y - 1) || !src.at(x, y + 1)))
        c.set(x, y, colour);
}

// Draws c's shape once more around itself in the edge colour (1 px outside).
Canvas outlined(const Canvas& c, uint8_t colour) {
  // Tests c and writes to the copy: reading the copy would let each new outline pixel pass as
  // shape for the next one, and the colour would run on to the right and down. Only direct
  // neighbours count, so diagonal corners stay open, and a shape touching the canvas border gets
  // no outline on that side.
  Canvas out = c;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (!c.at(x, y) && (c.at(x - 1, y) || c.at(x + 1, y) || c.at(x, y - 1) || c.at(x, y + 1)))
        out.set(x, y, colour);
  return out;
}

Canvas bow() {
  Canvas c(19, 19);
  c.fill_ellipse(6, 5, 5.5, 4, pp::kPink);
  c.fill_ellipse(15, 4, 3.6, 3.5, pp::kPink);
  c.thick_line(10, 7, 4, 17, 1.3, pp::kPink);
  c.thick_line(11, 7, 8, 17, 1.2, pp::kDarkPink);
  // The outline comes before the knot and the highlights, so they sit on top of it and get no rim
  // of their own.
  c = outlined(c, pp::kDarkPink);
  c.fill_ellipse(11, 5.5, 2, 2, pp::kDarkPink);
  c.set(10, 4, pp::kPink);
  c.set(4, 3, pp::kWhite);
  c.set(5, 3, pp::kWhite);
  return c;
}

Canvas party_hat() {
  Canvas c(15, 21);
  for (int y = 4; y < 20; ++y) {
    // t runs from 0 at row 4 to 1 at row 19. Meanwhile the centre slides from column 11 to 6 and
    // the half width grows from 0.5 to 6.5, which makes a cone leaning right.
    double t = (y - 4) / 15.0;
    double cx = 11 - t * 5, hw = 0.5 + t * 6;
    for (int x = 0; x < 15; ++x) {
      if (std::fabs(x - cx) > hw) continue;
      // Along the axis a stripe is 3 rows high: rows 6 to 8 give band 2 and rows 9 to 11 give band
      // 0. The 0.4 slants the stripes across the cone.
      int band = int((y + (x - cx) * 0.4) / 3) % 3;
      c.set(x, y, band == 0 ? pp::kTeal : band == 1 ? pp::kPartyPink : pp::kPartyYellow);
    }
  }
  c = outlined(c, pp::kNavy);
  c.fill_ellipse(11.5, 2.5, 2.3, 2.3, pp::kWhite);
  c.set(11, 2, pp::kPartyYellow);
  return c;
}

Canvas glasses() {
  Canvas c(30, 10);
  for (double cx : {8.5, 20.5}) {
    c.ring(cx, 3.9, 5.2, 4.3, pp::kFrame);
    c.set(int(cx) - 2, 2, pp::kGlint);
  }
  // Columns 14 and 15 bridge the gap between the rims, which end near 13.7 on the left and 15.3 on
  // the right.
  c.fill_rect(14, 3, 2, 1, pp::kFrame);
  c.fill_rect(0, 2, 3, 1, pp::kFrame);
  c.fill_rect(27, 2, 3, 1, pp::kFrame);
  return c;
}

Canvas flower() {
  Canvas c(14, 25);
  c.thick_line(7, 24, 7, 9, 0.6, pp::kStem);
  c.fill_ellipse(10, 16, 2.5, 1.2, pp::kLeaf);
  c.set(9, 16, pp::kStem);
  for (int k = 0; k < 5; ++k) {
    // Petals stand 72 degrees apart. Subtracting a quarter turn points the first one straight up,
    // as rows count downward.
    double a = k * 2 * M_PI / 5 - M_PI / 2;
    c.fill_ellipse(7 + 3.2 * std::cos(a), 6 + 3.2 * std::sin(a), 2.4, 2.4, pp::kPetal);
  }
  c = outlined(c, pp::kDarkPink);
  c.fill_ellipse(7, 6, 1.6, 1.6, pp::kPetalCentre);
  c.set(5, 3, pp::kWhite);
  return c;
}

// The band is placed from the top by raise and the cups from the bottom by h. At h = 24 the cups
// fill rows 13 to 23, and the band's ends (rows 11 to 13) run into them.
Canvas headphones(int raise, int h) {
  Canvas c(40, h);
  for (int x = 4; x <= 35; ++x) {
    double t = (x - 19.5) / 16.0;
    // A parabola stands in for the arch: near the middle the offset is 0, and at column 4 it is 12
    // * 0.94, rounded to 11 rows.
    int y = raise + int(std::lround(12 * t * t));
    c.fill_rect(x, y, 1, 3, pp::kPhones);
    c.set(x, y, pp::kGrey);
  }
  for (int side = 0; side < 2; ++side) {
    int x0 = side ? 34 : 0;
    c.fill_rect(x0 + (side ? 0 : 1), h - 11, 5, 11, pp::kPhones);
    // The cushion takes the cup's inner column, the fifth on the left cup and the first on the
    // right one, so both face the head.
    c.fill_rect(x0 + (side ? 0 : 4), h - 10, 1, 9, pp::kCushion);
    c.set(x0 + 2, h - 9, pp::kGrey);
  }
  return outlined(c, pp::kInk);
}

Canvas crown() {
  Canvas c(15, 11);
  c.fill_rect(1, 6, 13, 4, pp::kGold);
  for (int k = 0; k < 3; ++k) {
    int px = 2 + k * 5;
    for (int y = 1; y < 6; ++y) {
      // Integer division widens the points in steps of two rows: 1, 1, 3, 3 and 5 px for rows 1 to
      // 5.
      int hw = (y - 1) / 2;
      c.fill_rect(px + 0 - hw + 1, y, 1 + 2 * hw, 1, pp::kGold);
    }
  }
  c.fill_rect(1, 9, 13, 1, pp::kGoldDark);
  c = outlined(c, pp::kGoldDark);
  c.set(7, 7, pp::kPink);
  c.set(3, 7, pp::kTeal);
  c.set(11, 7, pp::kTeal);
  c.set(2, 6, pp::kGoldLight);
  return c;
}

Canvas wizard_hat() {
  Canvas c(23, 19);
  for (int y = 3; y < 16; ++y) {
    // Down the cone the centre moves from column 15 to 12 and the half width grows from 0.8 to
    // 7.3. The darker tone begins at 0.4 of the half width, so it covers about the right three
    // tenths of each row.
    double t = (y - 3) / 12.0, cx = 12 + (1 - t) * 3, hw = 0.8 + t * 6.5;
    for (int x = 0; x < 23; ++x)
      if (std::fabs(x - cx) <= hw) c.set(x, y, x > cx + hw * 0.4 ? pp::kPurpleDark : pp::kPurple);
  }
  c.thick_line(15, 3, 20, 2, 1, pp::kPurple);
  c.fill_ellipse(11, 17, 11, 1.8, pp::kPurple);
  c = outlined(c, pp::kNavy);
  c.set(20, 1, pp::kStar);
  for (auto [x, y] : {std::pair{10, 9}, {14, 12}, {12, 6}}) c.set(x, y, pp::kStar);
  c.set(9, 13, pp::kStar);
  return c;
}

Canvas halo(int phase) {
  Canvas c(17, 6);
  c.ring(8, 2.5, 7.6, 2.4, pp::kGold);
  // Between the phases the upper highlight jumps right (4 to 11) and the lower one left (13 to 3),
  // so the light seems to run round the ring.
  int sx = phase ? 11 : 4;
  c.set(sx, 0, pp::kGlow);
  c.set(sx + 1, 0, pp::kGlow);
  c.set(phase ? 3 : 13, 5, pp::kGoldLight);
  return c;
}

// Darkens every third stitch, shifted by one column on odd rows: columns 0, 3, 6 on even rows and
// 2, 5, 8 on odd ones. Pixels of another colour, such as the cream stripes, are left alone.
void knit(Canvas& c) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (c.at(x, y) == pp::kKnit && (x + (y % 2)) % 3 == 0) c.set(x, y, pp::kKnitDark);
}

Canvas scarf_calm() {
  Canvas c(34, 12);
  c.fill_rect(1, 0, 32, 5, pp::kKnit);
  c.fill_rect(24, 4, 6, 6, pp::kKnit);
  knit(c);
  c.fill_rect(1, 2, 32, 1, pp::kCream);
  c.fill_rect(24, 7, 6, 1, pp::kCream);
  c = outlined(c, pp::kKnitDark);
  // The outline below the hanging end takes row 10, so the fringe goes into row 11 after it; drawn
  // earlier, its gaps would be filled by the outline.
  for (int x = 24; x < 30; x += 2) c.set(x, 11, pp::kKnit);
  return c;
}

Canvas scarf_windy(int phase) {
  Canvas c(46, 6);
  c.fill_rect(1, 1, 32, 4, pp::kKnit);
  for (int x = 33; x < 45; ++x) {
    // The sine moves the loose end between rows 0 and 2. Phase 1 advances it by 3 columns, 2.1
    // radians, or about a third of a wave.
    int y = 1 + int(std::lround(std::sin((x + phase * 3) * 0.7)));
    c.fill_rect(x, y, 1, 2, pp::kKnit);
    // Every fourth column puts its third pixel one row lower, which frays the lower edge. The last
    // two columns go without one, so the end tapers.
    if (x < 43) c.set(x, y + 2 + ((x + phase) % 4 == 0), pp::kKnit);
  }
  knit(c);
  c.fill_rect(1, 2, 32, 1, pp::kCream);
  return outlined(c, pp::kKnitDark);
}

Canvas wind(int phase) {
  Canvas c(46, 6);
  // In phase 1 this is 5: the streaks in rows 1 and 5 move 5 px right, while those in row 3 move 2
  // px left, as o / 2 drops the remainder.
  int o = phase * 5;
  // Grey enough to show over the pale body as well as beside it.
  c.fill_rect(2 + o, 1, 18, 1, pp::kGrey);
  c.fill_rect(22 + o, 1, 6, 1, pp::kLightGrey);
  c.fill_rect(10 - o / 2, 3, 22, 1, pp::kLightGrey);
  c.fill_rect(34 - o / 2, 3, 9, 1, pp::kGrey);
  c.fill_rect(6 + o, 5, 12, 1, pp::kGrey);
  return c;
}

Canvas warm_hat() {
  Canvas c(29, 14);
  c.fill_ellipse(14, 10, 13.5, 8, pp::kKnit);
  c.fill_rect(0, 10, 29, 4, pp::kCream);
  for (int x = 1; x < 28; x += 2) c.set(x, 11, pp::kLightGrey);
  for (int y = 0; y < 10; ++y) c.set(14, y, 0);
  c.fill_rect(0, 10, 29, 4, pp::kCream);
  // A separate mask of the dome tells where to knit. Testing c would miss column 14, whose rows 0
  // to 9 have just been cleared.
  Canvas body(29, 14);
  body.fill_ellipse(14, 10, 13.5, 8, 1);
  // x / 3 groups columns into stitches 3 px wide, and adding y swaps the two tones on each row, so
  // the stitches form a checker pattern.
  for (int y = 3; y < 10; ++y)
    for (int x = 0; x < 29; ++x)
      if (body.at(x, y)) c.set(x, y, (x / 3 + y) % 2 ? pp::kKnit : pp::kKnitDark);
  for (int x = 1; x < 28; x += 3) c.set(x, 12, pp::kLightGrey);
  c.fill_ellipse(14, 2, 2.6, 2.2, pp::kCream);
  c.set(13, 1, pp::kWhite);
  return outlined(c, pp::kKnitDark);
}

Canvas headband() {
  Canvas c(35, 6);
  for (int x = 0; x < 31; ++x) {
    double t = (x - 15) / 15.0;
    // The band curves down toward its ends: the middle starts at row 1, both ends at row 3.
    int y = 1 + int(std::lround(t * t * 1.5));
    c.fill_rect(x, y, 1, 2, pp::kBand);
  }
  c.fill_ellipse(31, 2, 2, 1.6, pp::kBand);
  c.line(32, 3, 34, 5, pp::kBand);
  c.line(32, 2, 34, 1, pp::kBand);
  // The band is 2 px high, so each of its pixels touches transparency and turns dark here. The
  // fill below then brings the band colour back along row 2.
  edge(c, pp::kKnitDark);
  c.fill_rect(2, 2, 27, 1, pp::kBand);
  return c;
}

Canvas sunglasses() {
  Canvas c(30, 5);
  c.fill_rect(4, 0, 9, 5, pp::kDarkLens);
  c.fill_rect(16, 0, 9, 5, pp::kDarkLens);
  // Only the lower lens corners are cut; the upper ones stay square, where the arms join them
  // along row 0.
  c.set(4, 4, 0); c.set(12, 4, 0); c.set(16, 4, 0); c.set(24, 4, 0);
  c.fill_rect(13, 1, 3, 1, pp::kInk);
  c.fill_rect(0, 0, 4, 1, pp::kInk);
  c.fill_rect(25, 0, 5, 1, pp::kInk);
  c.set(6, 1, pp::kGlint);
  c.set(18, 1, pp::kGlint);
  return c;
}

// dy slides the drop down within a canvas of the same size: its tip sits in row 2 for dy 0 and row
// 4 for dy 2.
Canvas drop(int w, int h, int dy) {
  Canvas c(w, h);
  double cx = (w - 1) / 2.0;
  c.fill_ellipse(cx, 5 + dy, 2, 2, pp::kWater);
  c.set(int(cx), 2 + dy, pp::kWater);
  c.set(int(cx), 3 + dy, pp::kWater);
  c.set(int(cx) - 1, 4 + dy, pp::kWaterLight);
  return c;
}

// A larger h only lengthens the stick, as the canopy keeps its 13 rows and the handle is placed
// from the bottom, ending in the last row. A negative tilt moves the top left while the grip stays
// at column 29.
Canvas umbrella(int w, int h, double tilt, int wobble) {
  Canvas c(w, h);
  int grip_x = 29, grip_y = h - 3;
  double top_x = 17 + tilt * 2;
  // canopy: a half dome with a scalloped rim, tilted by shifting rows
  for (int y = 0; y < 13; ++y) {
    double t = (12.0 - y) / 12.0;
    double hw = 17 * std::sqrt(std::max(0.0, 1 - t * t)) - (wobble && y > 8 ? 1 : 0);
    // Each row shifts by 0.3 * tilt against the one above: at tilt -2.5 the centre goes from 16.5
    // in row 0 to 7.5 in row 12.
    double cx = top_x + tilt * (y - 6) * 0.3;
    for (int x = 0; x < w; ++x)
      if (std::fabs(x - cx) <= hw) {
        // Adding 17 keeps the value from going negative, and 34 px over 5.7 gives panels 0 to 5,
        // of which the odd ones are shaded.
        int panel = int((x - cx + 17) / 5.7);
        c.set(x, y, panel % 2 ? pp::kBlueShade : pp::kBlue);
      }
  }
  // Clears 2 of every 6 pixels in the lowest canopy row to scallop it; wobble moves the notches by
  // 2 px. This has to precede the outline so that the outline follows them.
  for (int x = 0; x < w; ++x)
    if (c.at(x, 12) && int(x + 2 * wobble) % 6 < 2) c.set(x, 12, 0);
  c = outlined(c, pp::kNavy);
  c.set(int(top_x) - 6, 4, pp::kBlueLight);
  c.set(int(top_x) - 7, 5, pp::kBlueLight);
  c.set(int(top_x), 0, pp::kNavy);
  c.line(int(top_x + tilt * 2), 12, grip_x, grip_y - 1, pp::kDarkGrey);
  c.set(grip_x, grip_y, pp::kHandle);
  c.set(grip_x, grip_y + 1, pp::kHandle);
  c.set(grip_x + 1, grip_y + 2, pp::kHandle);
  c.set(grip_x + 2, grip_y + 1, pp::kHandle);
  return c;
}

Canvas thought(int dots) {
  Canvas c(17, 15);
  c.fill_ellipse(10, 5, 6, 4.5, pp::kWhite);
  c.fill_ellipse(4, 11, 1.6, 1.4, pp::kWhite);
  c.fill_ellipse(1.5, 13.5, 1, 1, pp::kWhite);
  c = outlined(c, pp::kNavy);
  // Each dot is 2 px wide with 1 px between: columns 6, 9 and 12. Calls with 1, 2 and 3 dots give
  // the steps of the animation.
  for (int k = 0; k < dots; ++k) c.fill_rect(6 + k * 3, 5, 2, 2, pp::kThinking);
  return c;
}

Canvas magnifier(int phase) {
  Canvas c(46, 20);
  c.thick_line(13, 10, 6, 17, 1.2, pp::kHandle);
  c.ring(18, 4.5, 6.5, 5.5, pp::kBrass);
  c.ring(18, 4.5, 5.5, 4.5, pp::kGoldDark);
  c.set(phase ? 21 : 15, phase ? 2 : 1, pp::kGlint);
  c.set(phase ? 22 : 14, phase ? 3 : 2, pp::kGlint);
  c.fill_rect(32, 11, 13, 8, pp::kWhite);
  // y % 4 varies the length of the text lines: 8, 10 and 8 px for rows 13, 15 and 17.
  for (int y = 13; y < 18; y += 2) c.fill_rect(34, y, 7 + (y % 4), 1, pp::kGrey);
  edge(c, pp::kGrey);
  // edge() greys the thin lens rim together with the page, so the rim is drawn again in brass.
  c.ring(18, 4.5, 6.5, 5.5, pp::kBrass);
  return c;
}

Canvas keyboard(int phase) {
  Canvas c(34, 12);
  c.fill_rect(1, 3, 32, 8, pp::kKeys);
  for (int y = 4; y < 10; y += 2)
    for (int x = 3 + (y / 2) % 2; x < 31; x += 3) c.fill_rect(x, y, 2, 1, pp::kLightGrey);
  for (int k = 0; k < 3; ++k) {
    // The three lit keys fall in different rows, because k shifts the row by one each time. Phase
    // 0 lights (3, 4), (14, 6) and (25, 8); the remainder by 26 keeps each within the board.
    int x = 3 + ((phase * 7 + k * 11) % 26);
    int y = 4 + ((phase + k) % 3) * 2;
    c.fill_rect(x, y, 2, 1, pp::kWriting);
  }
  return outlined(c, pp::kInk);
}

Canvas terminal(int phase) {
  Canvas c(14, 11);
  c.fill_rect(0, 0, 14, 11, pp::kInk);
  c.fill_rect(1, 1, 12, 2, pp::kGrey);
  c.set(2, 1, pp::kFail); c.set(4, 1, pp::kBuilding); c.set(6, 1, pp::kCheck);
  c.fill_rect(1, 3, 12, 7, pp::kDarkGrey);
  c.set(2, 5, pp::kTerminal); c.set(3, 6, pp::kTerminal); c.set(2, 7, pp::kTerminal);
  // The cursor is drawn in phase 0 only, so alternating the two pictures makes it blink.
  if (phase == 0) c.fill_rect(5, 7, 3, 1, pp::kRunning);
  return c;
}

Canvas gears(int phase) {
  Canvas c(16, 21);
  auto gear = [&](double cx, double cy, double r, int teeth, double rot) {
    c.fill_ellipse(cx, cy, r, r, pp::kBuilding);
    for (int k = 0; k < teeth; ++k) {
      double a = rot + k * 2 * M_PI / teeth;
      c.fill_ellipse(cx + (r + 1) * std::cos(a), cy + (r + 1) * std::sin(a), 1.1, 1.1, pp::kBuilding);
    }
    c.fill_ellipse(cx, cy, r * 0.35, r * 0.35, pp::kGoldDark);
  };
  // Phase 1 turns the gears 30 degrees in opposite directions, as meshed gears turn. That is half
  // the six-toothed gear's 60-degree spacing; a whole spacing would look like no movement.
  double rot = phase * M_PI / 6;
  gear(6, 6, 4, 7, rot);
  gear(10, 15, 3.2, 6, -rot + 0.3);
  return outlined(c, pp::kGoldDark);
}

Canvas hard_hat() {
  Canvas c(30, 9);
  // Only the upper half of this ellipse shows: its centre is on row 7, where the full-width brim
  // begins, and the canvas ends at row 8.
  c.fill_ellipse(15, 7, 11, 7, pp::kBuilding);
  c.fill_rect(0, 7, 30, 2, pp::kBuilding);
  c.fill_rect(14, 1, 2, 6, pp::kGoldLight);
  c.fill_rect(0, 8, 30, 1, pp::kGoldDark);
  return outlined(c, pp::kGoldDark);
}

Canvas sweat_beads(int phase) {
  Canvas c(29, 11);
  for (auto [x, y] : {std::pair{6, 1}, {13, 0}, {21, 2}}) {
    // In phase 1 the middle bead alone drops by 1 px, while the two side drops below fall by 2.
    int d = phase && x == 13 ? 1 : 0;
    c.set(x, y + d, pp::kWater);
    c.fill_rect(x - 1, y + 1 + d, 3, 2, pp::kWater);
    c.set(x - 1, y + 1 + d, pp::kWaterLight);
  }
  int d = phase ? 2 : 0;
  c.fill_rect(1, 5 + d, 2, 3, pp::kWater);
  c.fill_rect(26, 4 + d, 2, 3, pp::kWater);
  return c;
}

Canvas test_tube(int phase) {
  Canvas c(10, 20);
  c.fill_rect(3, 1, 5, 16, pp::kWhite);
  c.fill_ellipse(5, 16, 2.5, 2.5, pp::kWhite);
  c.fill_rect(3, 8, 5, 9, pp::kTesting);
  c.fill_ellipse(5, 16, 1.8, 1.8, pp::kTesting);
  c = outlined(c, pp::kGrey);
  // The outline reaches only columns 3 to 7 of row 0, so this lip widens it to columns 2 to 8.
  c.fill_rect(2, 0, 7, 1, pp::kGrey);
  c.set(5, phase ? 6 : 5, pp::kTesting);
  c.set(phase ? 6 : 4, phase ? 3 : 2, pp::kTesting);
  c.set(4, 10 + phase, pp::kWhite);
  return c;
}

Canvas pompoms(int phase) {
  Canvas c(48, 35);
  int up = phase ? 2 : 0;
  for (int side = 0; side < 2; ++side) {
    // Phase 1 lifts only the left pompom, from row 12 to row 10; for the right one the two terms
    // cancel out.
    double cx = side ? 40 : 7, cy = 12 - up + (side ? up : 0);
    // A burst of thin streamers of two lengths with a few shiny ones: a
    // round clump on a stem would read as broccoli.
    for (int k = 0; k < 16; ++k) {
      // Streamers stand 22.5 degrees apart, and phase 1 turns them by half of that. Even ones are
      // 7.5 px long, odd ones 5; the odd ones alternate between white and the dark tone.
      double a = (k + 0.5 * phase) * 2 * M_PI / 16, r = k % 2 ? 5 : 7.5;
      uint8_t colour = k % 4 == 1 ? pp::kWhite : k % 2 ? pp::kCheckDark : pp::kCheck;
      c.line(int(std::lround(cx)), int(std::lround(cy)), int(std::lround(cx + r * std::cos(a))),
             int(std::lround(cy + r * std::sin(a))), colour);
    }
    c.fill_ellipse(cx, cy, 1.5, 1.5, pp::kCheck);
  }
  c.line(20, 4, 23, 7, pp::kCheck);
  c.line(23, 7, 29, 1, pp::kCheck);
  c.line(20, 5, 23, 8, pp::kCheckDark);
  c.line(23, 8, 29, 2, pp::kCheckDark);
  return c;
}

Canvas storm(int phase) {
  Canvas c(44, 22);
  static const double kPuffs[5][3] = {{10, 9, 7}, {21, 6, 8}, {32, 9, 7}, {16, 12, 6}, {28, 12, 6}};
  for (const auto& b : kPuffs) c.fill_ellipse(b[0], b[1], b[2], b[2] * 0.8, pp::kStorm);
  for (int y = 13; y < 18; ++y)
    for (int x = 0; x < 44; ++x)
      if (c.at(x, y)) c.set(x, y, pp::kStormDark);
  c = outlined(c, pp::kDarkGrey);
  int bx = phase ? 29 : 13;
  // Two passes one column apart make the bolt 2 px wide. It starts at row 14, inside the cloud,
  // and so must follow the shading and the outline.
  for (int d = 0; d < 2; ++d) {
    c.line(bx + d, 14, bx - 3 + d, 18, pp::kFail);
    c.line(bx - 3 + d, 18, bx + 1 + d, 18, pp::kFail);
    c.line(bx + 1 + d, 18, bx - 2 + d, 21, pp::kFail);
  }
  return c;
}

Canvas helper_ghost(int phase) {
  Canvas c(11, 13);
  // Phase 1 lowers the whole figure by one row, eyes and hem included, which makes it bob.
  int y0 = phase;
  c.fill_ellipse(5, 4 + y0, 4.5, 4, pp::kWhite);
  c.fill_rect(1, 4 + y0, 9, 5, pp::kWhite);
  for (int x = 1; x < 10; x += 3) c.set(x + 1, 9 + y0, pp::kWhite);
  c = outlined(c, pp::kHelper);
  c.set(3, 5 + y0, pp::kInk);
  c.set(7, 5 + y0, pp::kInk);
  return c;
}

Canvas merged_cone() {
  Canvas c(12, 15);
  for (int y = 5; y < 15; ++y) {
    double hw = (y - 4) * 0.55;
    for (int x = 0; x < 12; ++x)
      if (std::fabs(x - 6) <= hw) c.set(x, y, (y / 2) % 2 ? pp::kPartyPink : pp::kTeal);
  }
  c = outlined(c, pp::kNavy);
  for (auto [x, y] : {std::pair{6, 0}, {5, 1}, {6, 1}, {7, 1}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {5, 3}, {7, 3}})
    c.set(x, y, pp::kStar);
  return c;
}

Canvas water_glass() {
  Canvas c(9, 15);
  c.fill_rect(1, 4, 7, 10, pp::kWhite);
  c.fill_rect(2, 7, 5, 7, pp::kWater);
  c.fill_rect(2, 7, 1, 6, pp::kWaterLight);
  c = outlined(c, pp::kGrey);
  // The straw comes after the outline, so it crosses the rim unbroken; it ends at row 6, just
  // above the water.
  c.line(5, 6, 7, 0, pp::kFail);
  c.set(8, 0, pp::kFail);
  return c;
}

Canvas listening(int arcs) {
  Canvas c(16, 18);
  for (int k = 0; k < arcs; ++k) {
    double r = 4 + k * 4;
    // The arc spans 100 degrees and opens around the left. At the largest radius, 12, a 4-degree
    // step is about 0.84 px, short enough to leave no gaps.
    for (int a = -50; a <= 50; a += 4) {
      double t = (180 + a) * M_PI / 180;
      c.set(int(std::lround(15 + r * std::cos(t))), int(std::lround(9 + r * std::sin(t))), pp::kListen);
    }
  }
  return c;
}

}  // namespace

// A picture's place in this list is its identity: the loop at the end pairs it with
// kPartImageSizes by index. Inserting or moving an entry shifts all later ones, so the size table
// has to change in step.
std::vector<Canvas> make_part_images() {
  std::vector<Canvas> p;
  p.push_back(bow());
  p.push_back(party_hat());
  p.push_back(glasses());
  p.push_back(flower());
  p.push_back(headphones(0, 24));
  p.push_back(crown());
  p.push_back(wizard_hat());
  p.push_back(halo(0));
  p.push_back(halo(1));
  p.push_back(scarf_calm());
  p.push_back(scarf_windy(0));
  p.push_back(scarf_windy(1));
  p.push_back(wind(0));
  p.push_back(wind(1));
  p.push_back(warm_hat());
  p.push_back(headband());
  p.push_back(sunglasses());
  p.push_back(drop(5, 9, 0));
  p.push_back(drop(5, 9, 2));
  // Three poses (upright, tilted, tilted further with a wobble) come first with the short stick,
  // then again in the same order with a stick 5 px longer.
  p.push_back(umbrella(35, 47, 0, 0));
  p.push_back(umbrella(37, 48, -1.5, 0));
  p.push_back(umbrella(37, 48, -2.5, 1));
  p.push_back(umbrella(35, 52, 0, 0));
  p.push_back(umbrella(37, 53, -1.5, 0));
  p.push_back(umbrella(37, 53, -2.5, 1));
  for (int d = 1; d <= 3; ++d) p.push_back(thought(d));
  p.push_back(magnifier(0));
  p.push_back(magnifier(1));
  for (int k = 0; k < 3; ++k) p.push_back(keyboard(k));
  p.push_back(terminal(0));
  p.push_back(terminal(1));
  p.push_back(gears(0));
  p.push_back(gears(1));
  p.push_back(hard_hat());
  p.push_back(sweat_beads(0));
  p.push_back(sweat_beads(1));
  p.push_back(test_tube(0));
  p.push_back(test_tube(1));
  p.push_back(pompoms(0));
  p.push_back(pompoms(1));
  p.push_back(storm(0));
  p.push_back(storm(1));
  p.push_back(helper_ghost(0));
  p.push_back(helper_ghost(1));
  p.push_back(merged_cone());
  p.push_back(water_glass());
  for (int a = 1; a <= 3; ++a) p.push_back(listening(a));
  p.push_back(headphones(0, 29));
  // Fit each picture to its fixed size (the drawing code works in them already).
  for (size_t i = 0; i < p.size() && i < vormelind::ghost::kPartImageSizes.size(); ++i) {
    const auto& s = vormelind::ghost::kPartImageSizes[i];
    if (p[i].w != s.first || p[i].h != s.second) {
      // The picture keeps its top left corner: a smaller one gains an empty margin on the right
      // and below, a larger one loses what lies beyond the fixed size.
      Canvas fit(s.first, s.second);
      fit.blit(p[i], 0, 0);
      p[i] = fit;
    }
  }
  return p;
}

}  // namespace ghost_art
