/*
 * Places things on the character's pixel grid and builds the plain objects and notched frames that
 * the bubble and the overlay panels are made of. Frames are created once by make_pixel_frame and
 * sized afterwards by layout_pixel_frame, which relies on the order of their three children.
 */
#include "app/screen/screen_grid.h"

#include <algorithm>

#include "ui/fonts.h"
#include "ui/object.h"

namespace vormelind {

const ui::Font& font_for_scale(int32_t scale) {
  if (scale <= 2) return ui::kFontText19;
  return scale <= 5 ? ui::kFontText29 : ui::kFontText38;
}

int32_t place_on_grid(int32_t centre_x, int32_t width, int32_t left, int32_t right,
                      int32_t char_x, int32_t scale) {
  int32_t x = centre_x - width / 2;
  // The right edge is applied first and the left edge last, so something too wide for the area
  // keeps its left edge inside.
  x = std::min(x, right - scale - width);
  x = std::max(x, left + scale);
  // The remainder keeps the sign of x - char_x, so a place left of the
  // character moves right and one pushed in from the left edge stays inside.
  return x - (x - char_x) % scale;
}

ui::Object* make_plain(ui::Object& parent) {
  ui::Object* object = ui::Object::create(parent);
  object->clear_styles();
  object->remove_flag(ui::ObjectFlag::Scrollable);
  object->remove_flag(ui::ObjectFlag::Clickable);
  return object;
}

ui::Object* make_panel(ui::Object& parent, uint32_t color) {
  ui::Object* panel = make_plain(parent);
  panel->set_bg_color(color);
  panel->set_bg_opa(ui::kOpaCover);
  return panel;
}

ui::Object* make_pixel_frame(ui::Object& parent, uint32_t fill, uint32_t outline) {
  ui::Object* frame = make_plain(parent);
  make_panel(*frame, outline);
  make_panel(*frame, outline);
  // The fill comes last so that it draws over the crossing outline bars.
  make_panel(*frame, fill);
  return frame;
}

void layout_pixel_frame(ui::Object& frame, int32_t w, int32_t h, int32_t c) {
  frame.set_size(w, h);
  // The first bar leaves out the left and right columns, the second the top and bottom rows;
  // neither covers the corners.
  frame.child(0)->set_pos(c, 0);
  frame.child(0)->set_size(w - 2 * c, h);
  frame.child(1)->set_pos(0, c);
  frame.child(1)->set_size(w, h - 2 * c);
  frame.child(2)->set_pos(c, c);
  frame.child(2)->set_size(w - 2 * c, h - 2 * c);
}

}  // namespace vormelind
