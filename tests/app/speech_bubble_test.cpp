/*
 * Checks the geometry of the speech bubble: how text wraps, how large the bubble gets, where it
 * goes and how its tail is built. The measured text size feeds the layout, which gives the frame,
 * its side of the character and the tail offset; the tail itself is a list of rectangles. Sizes
 * are canvas pixels in cells of s pixels, and bubble edges have to land on that grid. The expected
 * numbers are worked out for s = 3.
 */
#include "app/screen/speech_bubble.h"

#include <gtest/gtest.h>

#include <string>

#include "app/screen/screen_grid.h"
#include "ui/fonts.h"
#include "ui/text_layout.h"

namespace vormelind {
namespace {

constexpr int32_t kS = 3;
const ui::Font& kFont = ui::kFontText29;

// The App's default canvas: the character at (129, 140), all of it visible.
BubbleStage stage(std::array<int32_t, 4> area = {0, 0, 450, 600}, int32_t char_x = 129,
                  int32_t char_y = 140) {
  // The area is left, top, right and bottom, not a width and height: {0, 200, 450, 400} ends at y
  // = 400.
  return {kS, char_x, char_y, area};
}

TEST(BubbleText, ShortTextKeepsItsNaturalWidth) {
  const BubbleText text = measure_bubble_text(kFont, "Hallo", kS);
  EXPECT_EQ(text.width, ui::text_width(kFont, "Hallo"));
  EXPECT_LT(text.width, 28 * kS);
  EXPECT_EQ(text.height, kFont.line_height);
  EXPECT_FALSE(text.dots);
}

// Two lines of about equal length instead of a full line and a short rest,
// never more lines than the widest wrap gives.
TEST(BubbleText, LongTextIsBalanced) {
  const std::string text = "Boo! Was that scary? Tell me the truth now!";
  // The widest wrap sets the number of lines to keep. A narrower width is good as long as it needs
  // no further line.
  const ui::TextSize natural = ui::text_size(kFont, text, kBubbleWrapCells * kS);
  ASSERT_EQ(natural.height, 2 * kFont.line_height);
  const BubbleText balanced = measure_bubble_text(kFont, text, kS);
  EXPECT_EQ(balanced.height, natural.height);
  EXPECT_LT(balanced.width, natural.width);
  EXPECT_GE(balanced.width, natural.width / 2);
  const ui::TextLine first = ui::next_text_line(kFont, text, 0, balanced.width);
  // The second line starts at first.next, where the first one stopped.
  const ui::TextLine second = ui::next_text_line(kFont, text, first.next, balanced.width);
  EXPECT_LE(std::abs(first.width - second.width), first.width / 3);
}

TEST(BubbleText, MoreThanEightLinesEndInDots) {
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "line\n";
  // Without the last newline there are nine lines and no empty tenth.
  nine.pop_back();
  const BubbleText text = measure_bubble_text(kFont, nine, kS);
  EXPECT_TRUE(text.dots);
  EXPECT_EQ(text.height, kBubbleMaxLines * kFont.line_height);
  // Seven lines stay whole and the eighth carries the dots.
  const std::string shown = shown_bubble_text(kFont, nine, text.width, true);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_EQ(shown.find("line\nline\nline\nline\nline\nline\nline\n"), 0u);

  // Cutting at the last newline removes the ninth line. Without dots the text comes back
  // unchanged.
  nine.resize(nine.rfind('\n'));  // eight lines fit
  EXPECT_FALSE(measure_bubble_text(kFont, nine, kS).dots);
  EXPECT_EQ(shown_bubble_text(kFont, nine, 100, false), nine);
}

TEST(BubbleLayout, SizesAreOnThePixelGrid) {
  for (int32_t width : {1, 20, 61, 200}) {
    const BubbleLayout b = layout_bubble(stage(), {width, 29, false}, false);
    // 8s of margin are added and the sum is rounded up to 2s = 6: 20 + 24 = 44 becomes 48, and 61
    // + 24 = 85 becomes 90.
    EXPECT_EQ(b.width % (2 * kS), 0) << width;
    EXPECT_GE(b.width, 8 * kS + width) << width;
    EXPECT_LT(b.width, 8 * kS + width + 2 * kS) << width;
    EXPECT_EQ(b.height, 6 * kS + 30) << width;  // 18 + 29 rounded up to 3
    // The grid starts at the character's x and not at 0, so bubble and character share their
    // cells.
    EXPECT_EQ((b.x - 129) % kS, 0) << width;
  }
}

TEST(BubbleLayout, PlaceAroundTheCharacter) {
  // The middle is 129 + 32 x 3 = 225; less half the width that gives 183. Over the head the top is
  // 185, which does not fit an area starting at 200, so the bubble goes below, from 389 to 437. If
  // the area ends at 400 that fails too, and the bubble is held at the top edge. At the sides one
  // cell stays free: 250 - 84 - 3 = 163, rounded down to the character's grid, gives 162.
  struct Case {
    const char* what;
    std::array<int32_t, 4> area;
    int32_t char_x, char_y;
    bool raised;
    int32_t x, y;
    bool below;
  };
  // A 60 px wide text: bubble 84 x 48.
  const Case cases[] = {
      {"centred over the head", {0, 0, 450, 600}, 129, 140, false, 183, 140 + 93 - 48, false},
      {"raised clears a hat", {0, 0, 450, 600}, 129, 140, true, 183, 140 + 39 - 48, false},
      {"near the top goes below", {0, 200, 450, 600}, 129, 140, false, 183, 140 + 249, true},
      {"neither fits: top, above", {0, 200, 450, 400}, 129, 140, false, 183, 200, false},
      {"left edge", {0, 0, 450, 600}, -90, 140, false, 3, 185, false},
      {"right edge", {0, 0, 250, 600}, 129, 140, false, 162, 185, false},
  };
  for (const Case& c : cases) {
    const BubbleLayout b = layout_bubble(stage(c.area, c.char_x, c.char_y), {60, 29, false},
                                         c.raised);
    EXPECT_EQ(b.width, 84) << c.what;
    EXPECT_EQ(b.height, 48) << c.what;
    EXPECT_EQ(b.x, c.x) << c.what;
    EXPECT_EQ(b.y, c.y) << c.what;
    EXPECT_EQ(b.below, c.below) << c.what;
  }
}

// The tail points at the character's middle but keeps 2s from both ends.
TEST(BubbleLayout, TailAimsAtTheCharacterWithinTheBubble) {
  struct Case {
    int32_t char_x, right, tail_x;
  };
  // The tail is 6s = 18 px wide, so 3s are taken off to centre it: 96 - 54 - 9 = 33. With right =
  // 100 the bubble sits at 12, the aim would be 225 - 12 - 9 = 204, and the limit 84 - 24 = 60
  // applies.
  const Case cases[] = {
      {129, 450, 33},  // centred: 32s - 54 - 3s
      {-90, 450, 6},   // bubble kept right of the character: 2s
      {129, 100, 60},  // bubble kept left of the character: bw - 8s
  };
  for (const Case& c : cases) {
    const BubbleLayout b = layout_bubble(stage({0, 0, c.right, 600}, c.char_x), {60, 29, false},
                                         false);
    EXPECT_EQ(b.tail_x, c.tail_x) << c.char_x << " " << c.right;
    EXPECT_GE(b.tail_x, 2 * kS);
    EXPECT_LE(b.tail_x + 6 * kS, b.width - 2 * kS);
    EXPECT_EQ(b.tail_x % kS, 0);
  }
}

TEST(BubbleTail, RowsCountFromTheFrameOutwards) {
  const auto above = bubble_tail(kS, false);
  const auto below = bubble_tail(kS, true);
  // outline row 1, 2, 3; fill row 0, 1, 2
  const int32_t rows[] = {1, 2, 3, 0, 1, 2};
  const int32_t xs[] = {0, 3, 6, 3, 3, 6};
  const int32_t widths[] = {18, 12, 6, 12, 12, 6};
  // Outline entries come before the fill, so drawing in order keeps the fill on top: in row 1 an
  // 18 px outline at 0 under a 12 px fill at 3 shows 3 px on each side. For a bubble below, row r
  // moves to 3 - r.
  for (size_t i = 0; i < above.size(); ++i) {
    EXPECT_EQ(above[i].fill, i >= 3) << i;
    EXPECT_EQ(above[i].x, xs[i]) << i;
    EXPECT_EQ(above[i].width, widths[i]) << i;
    EXPECT_EQ(above[i].height, kS) << i;
    EXPECT_EQ(above[i].y, rows[i] * kS) << i;
    EXPECT_EQ(below[i].y, (3 - rows[i]) * kS) << i;
  }
}

TEST(ScreenGrid, FontsByScale) {
  // Compares addresses, because the shared font object itself is expected. Scale 5 still gets the
  // font of scale 3; the larger one starts at 6.
  EXPECT_EQ(&font_for_scale(2), &ui::kFontText19);
  EXPECT_EQ(&font_for_scale(3), &ui::kFontText29);
  EXPECT_EQ(&font_for_scale(5), &ui::kFontText29);
  EXPECT_EQ(&font_for_scale(6), &ui::kFontText38);
}

}  // namespace
}  // namespace vormelind
