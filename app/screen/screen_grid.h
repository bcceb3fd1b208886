#pragma once

#include <cstdint>

namespace ui {
class Object;
struct Font;
}  // namespace ui

namespace vormelind {

// The screen's text font at a pixel scale: 19, 29 or 38 px lines.
const ui::Font& font_for_scale(int32_t scale);

// The left edge of something `width` wide centred on centre_x, kept a pixel
// step inside the visible columns [left, right) and on the character's grid
// (x - char_x a multiple of the scale), so it sits on the same pixels as
// the character.
int32_t place_on_grid(int32_t centre_x, int32_t width, int32_t left, int32_t right,
                      int32_t char_x, int32_t scale);

// v rounded up or down to a multiple of step (step > 0, v >= 0).
constexpr int32_t round_up(int32_t v, int32_t step) { return (v + step - 1) / step * step; }
constexpr int32_t round_down(int32_t v, int32_t step) { return v / step * step; }

// A base object without styles that neither scrolls nor takes clicks.
ui::Object* make_plain(ui::Object& parent);
// A plain object filled with one colour at full opacity.
ui::Object* make_panel(ui::Object& parent, uint32_t color);
// A plain object with three panels: two outline bars and the fill, laid out
// by layout_pixel_frame.
ui::Object* make_pixel_frame(ui::Object& parent, uint32_t fill, uint32_t outline);
// A w x h rectangle with an outline c wide and square c x c notches at the
// corners, so the edge reads as pixel art.
void layout_pixel_frame(ui::Object& frame, int32_t w, int32_t h, int32_t c);

}  // namespace vormelind
