/*
 * Computes the bubble's text box, its place, its tail and the text it shows, all from plain
 * numbers and the font. The measured text box feeds layout_bubble, which adds the padding and
 * chooses above or below; that choice in turn decides which way bubble_tail points. Lengths scale
 * with s, so the edges stay on the pixel grid.
 */
#include "app/screen/speech_bubble.h"

#include <algorithm>

#include "app/screen/screen_grid.h"
#include "ui/font.h"
#include "ui/text_layout.h"

namespace vormelind {
namespace {

// How much narrower each balancing step tries, in pixels.
constexpr int32_t kBalanceStepPx = 4;

}  // namespace

BubbleText measure_bubble_text(const ui::Font& font, std::string_view text, int32_t s) {
  const int32_t max_width = kBubbleWrapCells * s;
  const ui::TextSize natural = ui::text_size(font, text, max_width);
  // Narrow the limit while that costs no extra line and still moves a word.
  int32_t limit = natural.width;
  // Stops at about a third of the widest line; at scale 3 that is 84 of 252 px.
  while (limit > max_width / 3) {
    const ui::TextSize narrower = ui::text_size(font, text, limit - kBalanceStepPx);
    // From a limit of 200 the step tries 196; a width of 197 or more means something no longer
    // fits the tried limit.
    if (narrower.height > natural.height || narrower.width >= limit - 3) break;
    limit -= kBalanceStepPx;
  }
  const ui::TextSize balanced = ui::text_size(font, text, limit);
  const int32_t most = kBubbleMaxLines * font.line_height;
  return {balanced.width, std::min(balanced.height, most), balanced.height > most};
}

BubbleLayout layout_bubble(const BubbleStage& stage, const BubbleText& text, bool raised) {
  const int32_t s = stage.s;
  const auto [left, top, right, bottom] = stage.area;
  BubbleLayout out;
  out.width = round_up(8 * s + text.width, 2 * s);
  out.height = round_up(6 * s + text.height, s);

  // The bottom edge is fixed and the bubble grows upwards. At scale 3 with char_y 100 it ends at
  // 193, or at 139 when raised.
  out.y = stage.char_y + (raised ? 13 : 31) * s - out.height;
  // Without room above, the bubble goes under the character; if it does not fit there either, it
  // is held at the top edge with the tail still pointing down.
  if (out.y < top) {
    const int32_t under = stage.char_y + 83 * s;
    if (under + out.height <= bottom) {
      out.y = under;
      out.below = true;
    } else {
      out.y = top;
    }
  }
  out.x = place_on_grid(stage.char_x + 32 * s, out.width, left, right, stage.char_x, s);

  // The tail aims at the character's middle but keeps 2s from either end.
  const int32_t tail = std::min(out.width - 8 * s, 32 * s - (out.x - stage.char_x) - 3 * s);
  // For a 120 px bubble centred at scale 3 the tail starts at 51, so its 18 px box is centred too.
  out.tail_x = tail >= 2 * s ? round_down(tail, s) : 2 * s;
  return out;
}

std::array<TailRect, 6> bubble_tail(int32_t s, bool below) {
  struct Cells {
    bool fill;
    int32_t x, width, row;
  };
  static constexpr Cells kCells[6] = {
      {false, 0, 6, 1}, {false, 1, 4, 2}, {false, 2, 2, 3},
      {true, 1, 4, 0},  {true, 1, 4, 1},  {true, 2, 2, 2},
  };
  std::array<TailRect, 6> rects;
  for (size_t i = 0; i < rects.size(); ++i) {
    const Cells& c = kCells[i];
    // Below the character the rows are mirrored: row 0, at the frame, becomes 3 and the tip
    // becomes 0.
    const int32_t row = below ? kBubbleTailCells - c.row : c.row;
    rects[i] = {c.fill, c.x * s, row * s, c.width * s, s};
  }
  return rects;
}

std::string shown_bubble_text(const ui::Font& font, std::string_view text, int32_t width,
                              bool dots) {
  if (!dots) return std::string(text);
  size_t pos = 0;
  // Skips seven lines, so pos is the start of the eighth. The width must be the one the label
  // wraps at.
  for (int32_t index = 1; index < kBubbleMaxLines; ++index) {
    pos = ui::next_text_line(font, text, pos, width).next;
  }
  const ui::TextLine last = ui::next_text_line(font, text, pos, width);
  std::string shown(text.substr(0, ui::dotted_line_end(font, text, last, width)));
  shown += ui::kTextDots;
  return shown;
}

}  // namespace vormelind
