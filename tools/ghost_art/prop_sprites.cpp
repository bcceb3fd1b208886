// Small things the ghost holds or that float around it, in frame pixels.
#include <cmath>
#include <string>
#include <vector>

#include "ghost_painter.h"
#include "palettes.h"

namespace ghost_art {
namespace {

// The n-th character stands for the n-th colour, so both lists must keep the same order and
// length, 36 each. The dot used in the sprites has no entry. Some letters serve several props: w
// is both cigarette paper and the mugs' highlight, and g and G colour the smoke as well as the
// lighter, so changing one colour can alter more than one prop.
const SpriteKey kPropKey{
    "1MSCcwfeoOyYtTlgGvVnNbBrhHpskqxz+#=Z",
    {fp::kInk, fp::kMug, fp::kMugShade, fp::kCrema, fp::kCoffee, fp::kCig, fp::kFilter,
     fp::kEmber, fp::kOrb, fp::kOrbGlow, fp::kFlameYellow, fp::kFlameOrange, fp::kTomato,
     fp::kTomatoShade, fp::kLeaf, fp::kSmokeLight, fp::kSmoke, fp::kSteam, fp::kSteamShade,
     fp::kNotes, fp::kNotes, fp::kBubble, fp::kBubbleRim, fp::kRedMark, fp::kTear, fp::kTearHi,
     fp::kBlush, fp::kSparkle, fp::kSparkle, fp::kPaleYellow, fp::kSnow, fp::kIce, fp::kStar,
     fp::kCensorSym, fp::kCensor, fp::kFaint}};

// x, y is the sprite's top left corner. Callers that want it centred subtract about half its size,
// such as 2 for a sprite 5 wide.
void stamp(Canvas& c, int x, int y, const std::vector<std::string>& rows, bool flip = false) {
  c.blit(sprite(rows, kPropKey), x, y, flip);
}

// Three overlapping ellipses in the shade colour form the outline of the cloud, then a smaller one
// in the fill colour goes on top, shifted up and left, so more shade shows at the lower right.
// Size 2 gives r = 2.8; size 0 still draws a small cloud with r = 1.2.
void cloud(Canvas& c, int x, int y, int size, uint8_t fill, uint8_t shade) {
  double r = 1.2 + size * 0.8;
  c.fill_ellipse(x, y, r, r * 0.8, shade);
  c.fill_ellipse(x - r * 0.7, y + 0.5, r * 0.7, r * 0.6, shade);
  c.fill_ellipse(x + r * 0.7, y + 0.5, r * 0.7, r * 0.6, shade);
  c.fill_ellipse(x - 0.3, y - 0.4, r * 0.8, r * 0.6, fill);
}

}  // namespace

// Paints straight onto the canvas, so a prop covers whatever was drawn there before. The meaning
// of x, y depends on the kind: the middle for clouds, rings and many sprites, the top left for
// others such as Zed, Note and Tear. v is a size, a variant or an animation step. With no default
// case, a compiler can warn when a new PropKind is not handled here.
void draw_prop(Canvas& c, const Prop& p) {
  int x = p.x, y = p.y;
  switch (p.kind) {
    case PropKind::BigMug:
      stamp(c, x - 6, y - 5, {
          "11111111111...",
          "1CCCCCCCCC1...",
          "1MMMMMMMMM1111",
          "1MwMMMMMMM1..1",
          "1MwMMMMMMS1..1",
          "1MwMMMMMSS1..1",
          "1MMMMMMMSS1111",
          "1MMMMMMSSS1...",
          "1MMMMMSSSS1...",
          ".111111111....",
      });
      // v = 0 means no steam. Otherwise its parity shifts the steam by one pixel, so counting v up
      // from 1 makes it sway. The steam ends at y - 8 and the mug begins at y - 5, leaving two
      // free rows.
      if (p.v) stamp(c, x - 4 + p.v % 2, y - 11, {".v..v..v", "v..v..v.", ".v..v..v", "v..v..v."});
      return;
    case PropKind::Mug:
      stamp(c, x - 4, y - 4, {
          "1CCCCC1..",
          "1MMMMM111",
          "1MMMMM1.1",
          "1MMMMS1.1",
          "1MMMSS111",
          "1MSSSS1..",
          ".11111...",
      });
      if (p.v) stamp(c, x - 3 + p.v % 2, y - 10, {".v..v", "v..v.", ".v..v", "v..v."});
      return;
    case PropKind::Cigarette:
      // v picks the state: 1 is lit and 8 pixels long, 2 is lit and one pixel shorter, and other
      // values give 7 pixels without the ember at the tip.
      if (p.v == 2) stamp(c, x, y - 1, {"1111111", "ffwwwwe", "1111111"});
      else if (p.v == 1) stamp(c, x, y - 1, {"11111111", "ffwwwwwe", "11111111"});
      else stamp(c, x, y - 1, {"1111111", "ffwwwww", "1111111"});
      return;
    case PropKind::Smoke:
      cloud(c, x, y, p.v, fp::kSmokeLight, fp::kSmoke);
      return;
    case PropKind::SmokeRing:
      // Wider than tall, and growing with v: v = 5 gives radii of 6.5 and 4.
      c.ring(x, y, 1.5 + p.v, 1.0 + p.v * 0.6, fp::kSmokeLight);
      return;
    case PropKind::Bubble: {
      double r = p.v;
      c.ring(x, y, r, r, fp::kBubbleRim);
      // Small bubbles stay a bare ring, as the glints would crowd them. With r = 6 the upper glint
      // starts at x - 3, y - 3, and the lower streak runs from x + 2, y + 2 down to x, y + 4.
      if (r >= 3) {
        c.set(x - int(r * 0.5), y - int(r * 0.5), fp::kSnow);
        c.set(x - int(r * 0.5) + 1, y - int(r * 0.5), fp::kBubble);
      }
      // The lower glint is a short streak: a lone pixel reads as dust.
      if (r >= 5)
        for (int i = 0; i < 3; ++i) c.set(x + int(r * 0.4) - i, y + int(r * 0.5) + i - 1, fp::kSparkle);
      return;
    }
    case PropKind::SnoreBubble: {
      double r = p.v;
      // Filled first and ringed afterwards, so the rim stays on top. Bubble above has no fill and
      // lets the background show through.
      c.fill_ellipse(x, y, r, r, fp::kBubble);
      c.ring(x, y, r, r, fp::kBubbleRim);
      if (r >= 2) c.set(x - int(r * 0.4), y - int(r * 0.4), fp::kSnow);
      return;
    }
    case PropKind::Zed:
      // In the faint lavender, which gets no outline: a bright z would be
      // outlined into a box.
      if (p.v) stamp(c, x, y, {"ZZZZZ", "...Z.", "..Z..", ".Z...", "ZZZZZ"});
      else stamp(c, x, y, {"ZZZZ", "..Z.", ".Z..", "ZZZZ"});
      return;
    case PropKind::Note:
      stamp(c, x, y, {"..nn", "..nN", "..n.", ".nn.", "nnn.", ".n.."});
      return;
    case PropKind::Orb:
      // A green rim keeps it visible over the pale body.
      stamp(c, x - 2, y - 2, {".OOO.", "OooOO", "OooOO", "OOOOO", ".OOO."});
      return;
    case PropKind::Tomato:
      stamp(c, x - 3, y - 3, {
          "..ll..",
          ".tllt.",
          "tttttt",
          "tttttT",
          "ttttTT",
          ".TTTT.",
      });
      return;
    case PropKind::Puff:
      cloud(c, x, y, p.v, fp::kSteam, fp::kSteamShade);
      return;
    case PropKind::Breath:
      cloud(c, x, y, p.v, fp::kSteam, fp::kIce);
      return;
    case PropKind::Anger:
      stamp(c, x - 2, y - 2, {".r.r.", "rr.rr", ".....", "rr.rr", ".r.r."});
      return;
    case PropKind::Censor:
      // The bar must come before the symbols, which are stamped over it. v % 3 selects one of
      // three patterns, so a rising v keeps the symbols changing.
      c.fill_rect(x - 7, y - 2, 14, 5, fp::kCensor);
      if (p.v % 3 == 0) stamp(c, x - 5, y - 1, {"#.#.##.#", "###.#..#", "#.#.##.."});
      else if (p.v % 3 == 1) stamp(c, x - 5, y - 1, {".#.#..##", "##.##.#.", ".#.#.##."});
      else stamp(c, x - 5, y - 1, {"##..#.#.", "#.#.###.", "##..#.#."});
      return;
    case PropKind::Sparkle:
      stamp(c, x - 1, y - 1, {".s.", "sqs", ".s."});
      return;
    case PropKind::Tear:
      stamp(c, x, y, {"h.", "hH", "hh"});
      return;
    case PropKind::Sweat:
      stamp(c, x, y, {".h.", "hHh", "hhh", ".h."});
      return;
    case PropKind::Heart:
      stamp(c, x - 2, y - 2, {"pp.pp", "ppppp", ".ppp.", "..p.."});
      return;
    case PropKind::Flake:
      stamp(c, x - 1, y - 1, {"x.x", ".z.", "x.x"});
      return;
    case PropKind::Lighter:
      stamp(c, x, y, {"1gg1", "1gg1", "1GG1", ".11."});
      // The flame is three rows high and ends at y - 1, directly on top of the lighter; v = 0
      // leaves it unlit.
      if (p.v) stamp(c, x + 1, y - 3, {".y", "yY", "YY"});
      return;
    case PropKind::Star:
      stamp(c, x - 2, y - 2, {"..+..", ".+q+.", "+qqq+", ".+q+.", "..+.."});
      return;
    case PropKind::Question:
      stamp(c, x, y, {".ss.", "s..s", "..s.", ".s..", "....", ".s.."});
      return;
    case PropKind::Watch:
      stamp(c, x - 2, y - 1, {".yyy.", "yx1xy", ".yyy."});
      return;
    case PropKind::Steam: {
      // The parity of v moves the wisp sideways by one pixel, as with the steam over the mugs.
      int s = p.v % 2;
      stamp(c, x + s, y, {".v", "v.", ".v", "V."});
      return;
    }
    case PropKind::Exclaim:
      // Two pixels wide with an ink edge, so it reads on any desktop.
      stamp(c, x - 1, y, {".11.", "1rr1", "1rr1", "1rr1", "1rr1", ".11.", "....", ".11.", "1rr1", ".11."});
      return;
    case PropKind::Firefly:
      // Its light sits where the cue's dot lands (the dot's top left at x, y):
      // a green glow round it and two wings, more than a speck of dust.
      stamp(c, x - 2, y - 2, {"s....s", ".sOOs.", ".OqqO.", ".OqqO.", "..OO.."});
      return;
    case PropKind::Splat:
      // A tomato that landed: flattened, juice out to both sides.
      stamp(c, x - 5, y - 3, {
          "....ll.....",
          "..tTttTt...",
          ".tttttttt.t",
          "t.TTTTTTTtt",
      });
      return;
    case PropKind::Shiver:
      stamp(c, x, y, {"s.", ".s", "s.", ".s"});
      return;
  }
}

}  // namespace ghost_art
