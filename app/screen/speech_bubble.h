#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {
struct Font;
}  // namespace ui

namespace vormelind {

// The speech bubble's shape and place, computed without touching the screen
// so that a test is a table. Sizes are canvas pixels; s is the pixel scale.
inline constexpr int32_t kBubbleWrapCells = 84;  // widest text line, in cells
inline constexpr int32_t kBubbleMaxLines = 8;
inline constexpr int32_t kBubbleTailCells = 3;   // the tail's room under or over the frame
inline constexpr uint32_t kBubbleSlideMs = 130;

// The text's box after balancing: lines about equally long instead of one
// long line and a short rest.
struct BubbleText {
  int32_t width = 0;   // tw
  int32_t height = 0;  // th, at most eight lines
  bool dots = false;   // more than eight lines: the last shown one ends in dots
};

BubbleText measure_bubble_text(const ui::Font& font, std::string_view text, int32_t s);

// Where the bubble may go and where the character stands.
struct BubbleStage {
  int32_t s = 3;
  int32_t char_x = 0;
  int32_t char_y = 0;
  std::array<int32_t, 4> area{};  // visible canvas: left, top, right, bottom
};

struct BubbleLayout {
  int32_t x = 0;       // the frame's left and top on the canvas
  int32_t y = 0;
  int32_t width = 0;   // bw, a multiple of 2s
  int32_t height = 0;  // bh, a multiple of s
  int32_t tail_x = 0;  // the tail's left inside the bubble
  bool below = false;  // under the character, the tail pointing up
};

// raised: something sits on the character's head (a prop, an accessory, the
// assistant's icons), so the bubble starts higher.
BubbleLayout layout_bubble(const BubbleStage& stage, const BubbleText& text, bool raised);

// One of the tail's six rectangles, in pixels inside the 6s x 4s tail box.
struct TailRect {
  bool fill = false;  // else outline
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Outline first, then fill, in drawing order; the rows count from the frame
// outwards, so the tail points at the character above or below.
std::array<TailRect, 6> bubble_tail(int32_t s, bool below);

// The text as the label shows it: cut after the last line that fits with
// the dots when there are more than eight lines, else unchanged.
std::string shown_bubble_text(const ui::Font& font, std::string_view text, int32_t width,
                              bool dots);

}  // namespace vormelind
