/*
 * Turns four character grids into pixel pictures of the ghost. One entry point gives a grid at its
 * own size; the other fits a grid into a square slot: it picks a drawing and a whole factor, looks
 * up one source character for each target pixel, colours it by tray state, and paints the waiting
 * dot last. All shared data is constant, so no call depends on an earlier one.
 */
#include "desktop/tray/tray_pictures.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

namespace tavik {
namespace {

// The ghost's own colours; the outline is the tray icon's.
uint32_t colour(char c) {
  // Zero doubles as the mark for an empty pixel: tray_picture tests for it to fill in the badge,
  // so a letter that is to be seen needs a nonzero value.
  switch (c) {
    case 'o': return 0xff4a50a0;  // outline
    case 'k': return 0xff20184a;  // glasses and mouth
    case 'e': return 0xff181039;  // eyes
    case 'g': return 0xff837f9c;  // glint in the eye
    case 'w': return 0xffeeeeff;  // body
    case 'h': return 0xfffffaff;  // highlight
    case 's': return 0xffc5cef6;  // shade
    default: return 0;            // '.': transparent
  }
}

// One character per pixel, one string per row, top row first.
constexpr std::string_view kGhost16[] = {
    ".....oooooo.....",
    "...oowhhwwwoo...",
    "..owhhwwwwwwso..",
    ".owhwwwwwwwwwso.",
    ".owkkkkwwkkkkso.",
    ".owkwwkkkkwwkso.",
    ".owkwekwwkwekso.",
    ".owkkkkwwkkkkso.",
    ".owwwwwwwwwwwso.",
    ".owwwwkwwkwwwso.",
    ".owwwwwkkwwwwso.",
    ".owwwwwwwwwwwso.",
    ".osssssssssssso.",
    ".osssssssssssso.",
    ".osssossssossso.",
    "..ooo.oooo.ooo..",
};

constexpr std::string_view kGhost20[] = {
    ".......oooooo.......",
    ".....oowhhwwwoo.....",
    "....owhhhwwwwwso....",
    "...owhhwwwwwwwwso...",
    "..owhwwwwwwwwwwwso..",
    "..owkkkkkwwkkkkkso..",
    "..owkwwwkkkkwwwkso..",
    "..owkwwekwwkwwekso..",
    "..owkweekwwkweekso..",
    "..owkkkkkwwkkkkkso..",
    "..owwwwwwwwwwwwwso..",
    "..owwwwwkwwkwwwwso..",
    ".oowwwwwwkkwwwwwsoo.",
    "owwwwwwwwwwwwwwwswwo",
    "oswwwwwwwwwwwwwwssso",
    ".oowwwwwwwwwwwwwsoo.",
    "..osssssssssssssso..",
    "..osssssssssssssso..",
    "..ossssossssosssso..",
    "...oooo.oooo.oooo...",
};

constexpr std::string_view kGhost24[] = {
    "........................",
    "........oooooooo........",
    "......oowhhwwwwwoo......",
    ".....owhhhwwwwwwwso.....",
    "....owhhwwwwwwwwwwso....",
    "...owhwwwwwwwwwwwwwso...",
    "...owwkkkkkwwkkkkkwso...",
    "...owwkwwwkkkkwwwkwso...",
    "...owwkwwekwwkwwekwso...",
    "...owwkweekwwkweekwso...",
    "...owwkkkkkwwkkkkkwso...",
    "...owwwwwwwwwwwwwwwso...",
    "...owwwwwwkwwkwwwwwso...",
    ".ooowwwwwwwkkwwwwwwsooo.",
    "owwwwwwwwwwwwwwwwwwswwwo",
    "osswwwwwwwwwwwwwwwwsssso",
    ".ooowwwwwwwwwwwwwwwsooo.",
    "...owwwwwwwwwwwwwwwso...",
    "...osssssssssssssssso...",
    "...osssssssssssssssso...",
    "...osssssssssssssssso...",
    "...ossssoossssoosssso...",
    "....oooo..oooo..oooo....",
    "........................",
};

// The one grid that uses 'g'. Two blank rows above and below keep it square.
constexpr std::string_view kGhost32[] = {
    "................................",
    "................................",
    "...........oooooooooo...........",
    "........ooowwhhhwwwwwooo........",
    ".......owhhhhwwwwwwwwwwso.......",
    "......owhhhwwwwwwwwwwwwwso......",
    ".....owhhwwwwwwwwwwwwwwwwso.....",
    "....owhwwwwwwwwwwwwwwwwwwwso....",
    "....owwwwwwwwwwwwwwwwwwwwwso....",
    "....owwkkkkkkkkwwkkkkkkkkwso....",
    "....owwkwwwwwwkkkkwwwwwwkwso....",
    "....owwkwwwwwwkwwkwwwwwwkwso....",
    "....owwkwwwgeekwwkwwwgeekwso....",
    "....owwkwwweeekwwkwwweeekwso....",
    "....owwkwwweeekwwkwwweeekwso....",
    "....owwkkkkkkkkwwkkkkkkkkwso....",
    "....owwwwwwwwwwwwwwwwwwwwwso....",
    "....owwwwwwwwkwwwwkwwwwwwwso....",
    ".oooowwwwwwwwwkkkkwwwwwwwwsoooo.",
    "owwwwwwwwwwwwwwwwwwwwwwwwwswwwwo",
    "owwwwwwwwwwwwwwwwwwwwwwwwwswwwwo",
    "osssswwwwwwwwwwwwwwwwwwwwwssssso",
    ".oooowwwwwwwwwwwwwwwwwwwwwsoooo.",
    "....owwwwwwwwwwwwwwwwwwwwwso....",
    "....osssssssssssssssssssssso....",
    "....osssssssssssssssssssssso....",
    "....osssssssssssssssssssssso....",
    "....osssssssssssssssssssssso....",
    "....ossssoossssoossssoosssso....",
    ".....oooo..oooo..oooo..oooo.....",
    "................................",
    "................................",
};

// Rows are indexed without a bounds check later, so a row one character short or long has to stop
// the build here.
constexpr bool is_square(std::span<const std::string_view> rows) {
  for (std::string_view row : rows) {
    if (row.size() != rows.size()) return false;
  }
  return true;
}
static_assert(is_square(kGhost16) && is_square(kGhost20) && is_square(kGhost24) &&
              is_square(kGhost32));

struct Drawing {
  // Must equal the number of rows: it is the scale from which row and column indexes are computed.
  int32_t size;
  std::span<const std::string_view> rows;
};

// Ascending order matters: choose falls back to the first entry and lets a later one win a tie.
const Drawing kDrawings[] = {{16, kGhost16}, {20, kGhost20}, {24, kGhost24}, {32, kGhost32}};

constexpr uint32_t kBadge = 0xff1b2a5a;
constexpr uint32_t kAmber = 0xffffb020;
// Alpha 0x80, about half see-through; the other colours here are opaque.
constexpr uint32_t kFaint = 0x808f98c8;
// The waiting dot's diameter against the drawing's side.
constexpr int32_t kDotPerSixteen = 5;

uint32_t state_colour(int32_t icon_id, char c) {
  // Only the outline survives; body, glasses and eyes become empty, so the panel shows through.
  if (icon_id == 4) return c == 'o' ? kFaint : 0;
  return colour(c);
}

// The largest whole multiple of a drawing that fits the side; among equal
// ones the larger drawing, which has more detail.
void choose(int32_t side, bool enlarged, const Drawing*& drawing, int32_t& factor) {
  // Kept when the side is under 16, where every k below is 0.
  drawing = &kDrawings[0];
  factor = 1;
  for (const Drawing& d : kDrawings) {
    // Side 48 enlarged: 16 x 3 = 48, then 24 x 2 = 48 replaces it on the tie, and 20 x 2 and 32 x
    // 1 fall short. Not enlarged, 32 x 1 wins.
    int32_t k = enlarged ? side / d.size : std::min(side / d.size, 1);
    if (k >= 1 && d.size * k >= drawing->size * factor) {
      drawing = &d;
      factor = k;
    }
  }
}

bool inside_disc(int32_t x, int32_t y, int32_t diameter) {
  // Measures from the pixel's centre in half pixels, which keeps odd and even diameters in whole
  // numbers. With diameter 5, pixel (0,0) gives 16 + 16 = 32 > 25 and is out, while (1,0) gives 4
  // + 16 = 20 and is in.
  int32_t dx = 2 * x + 1 - diameter;
  int32_t dy = 2 * y + 1 - diameter;
  return dx * dx + dy * dy <= diameter * diameter;
}

}  // namespace

std::vector<uint32_t> drawn_icon(int32_t size) {
  for (const Drawing& drawing : kDrawings) {
    // Exact sizes only; nothing is scaled here.
    if (drawing.size != size) continue;
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (std::string_view row : drawing.rows) {
      for (char c : row) pixels.push_back(colour(c));
    }
    return pixels;
  }
  return {};
}

GlyphImage tray_picture(int32_t icon_id, int32_t side, bool enlarged) {
  GlyphImage image;
  // A side of zero or less becomes 1, so drawn is never zero when it divides below.
  side = std::max(side, 1);
  image.width = side;
  image.height = side;
  // Starts wholly transparent, which is what the margin around a smaller drawing stays.
  image.pixels.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
  const Drawing* drawing = nullptr;
  int32_t factor = 1;
  choose(side, enlarged, drawing, factor);
  // Below the smallest drawing its rows and columns are sampled, not blended.
  int32_t drawn = std::min(side, drawing->size * factor);
  // An odd leftover pixel goes to the right and bottom: side 21 holds the 20 drawing at offset 0.
  int32_t offset = (side - drawn) / 2;
  for (int32_t y = 0; y < drawn; ++y) {
    // Enlarging 24 to 48 reads each row twice; shrinking 16 to 12 reads rows 0, 1, 2, 4, 5, 6 and
    // so on, skipping every fourth.
    int32_t source_y = y * drawing->size / drawn;
    std::string_view row = drawing->rows[static_cast<size_t>(source_y)];
    for (int32_t x = 0; x < drawn; ++x) {
      char c = row[static_cast<size_t>(x * drawing->size / drawn)];
      uint32_t pixel = state_colour(icon_id, c);
      // The badge fills only empty pixels, so it lies behind the ghost, and it spans the drawn
      // square, not the whole slot.
      if (icon_id == 1 && pixel == 0 && inside_disc(x, y, drawn)) pixel = kBadge;
      image.pixels[static_cast<size_t>(offset + y) * static_cast<size_t>(side) +
                   static_cast<size_t>(offset + x)] = pixel;
    }
  }
  if (icon_id == 3) {
    // Adding 8 rounds to the nearest: 16 gives 88 / 16 = 5, 24 gives 128 / 16 = 8.
    int32_t diameter = std::max(2, (kDotPerSixteen * drawn + 8) / 16);
    // Lines the dot up with the drawing's right edge, not the slot's.
    int32_t left = offset + drawn - diameter;
    for (int32_t y = 0; y < diameter; ++y) {
      for (int32_t x = 0; x < diameter; ++x) {
        if (!inside_disc(x, y, diameter)) continue;
        image.pixels[static_cast<size_t>(offset + y) * static_cast<size_t>(side) +
                     static_cast<size_t>(left + x)] = kAmber;
      }
    }
  }
  return image;
}

}  // namespace tavik
