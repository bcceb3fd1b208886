/*
 * Holds the ghost as three letter drawings and turns the one of the requested size into pixels.
 * Each letter stands for one pixel and is looked up in a fixed colour table. The compiler checks
 * that the drawings are square, so a picture has exactly size x size pixels. Sizes without a
 * drawing give an empty result, which callers have to handle.
 */
#include "tools/app_icon/small_icons.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace app_icon {
namespace {

// The ghost's own colours; the outline is the tray icon's.
uint32_t colour(char c) {
  // The colours here are fully opaque and everything else is 0, which keeps partial transparency
  // out of the icons. A letter missing from this list turns transparent without any error.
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

// Uses the full height, with no empty row at top or bottom, and has no glint: the letter g appears
// only in the 32 pixel drawing.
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

// One empty row stays free at top and bottom. Rows 14 and 15, counted from 0, are the only ones
// that reach both side edges, so the drawing cannot be shifted sideways.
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

// Two empty rows stay free at top and bottom; rows 19 to 21, counted from 0, touch both side
// edges.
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

// Compares each row's length with the number of rows, so a letter too many or too few stops the
// build. It does not look at the letters themselves.
constexpr bool is_square(std::span<const std::string_view> rows) {
  for (std::string_view row : rows) {
    if (row.size() != rows.size()) return false;
  }
  return true;
}
static_assert(is_square(kGhost16) && is_square(kGhost24) && is_square(kGhost32));

// The rows are only viewed, not copied; they point into the constant arrays above, which live as
// long as the program. size must equal the number of rows, because the square check does not
// compare the two.
struct Drawing {
  int32_t size;
  std::span<const std::string_view> rows;
};

const Drawing kDrawings[] = {{16, kGhost16}, {24, kGhost24}, {32, kGhost32}};

}  // namespace

// Finds the drawing by exact size and appends its letters row by row from the top. Size 24 gives
// 576 pixels; 48 matches nothing and gives an empty vector.
std::vector<uint32_t> small_icon(int32_t size) {
  for (const Drawing& drawing : kDrawings) {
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

}  // namespace app_icon
