#pragma once

#include <cstdint>
#include <string_view>

#include "home_assistant/ha_display.h"
#include "widgets/pixel_canvas.h"

namespace ui {
class Label;
class Object;
struct Font;
}  // namespace ui

// The Home Assistant tiles' pictures: a pixel icon drawn on or off, and the
// number display whose German decimal comma is drawn as a block.
namespace vormelind {

// The colour of one icon character drawn on or off; alpha 0 for '.' and
// for the glow that only shows while on.
CellPixel ha_icon_pixel(char c, bool on);

struct HaIconView {
  PixelCanvas canvas;
  // What the picture holds; a fresh view holds no icon, so the first draw
  // always paints.
  uint8_t shown_icon = kHaIconCount;
  bool shown_on = true;
};

// The image is (16 * scale) pixels square.
ui::Image* make_ha_icon_view(HaIconView& view, ui::Object& parent, int32_t scale);
// Paints the icon unless the picture holds it already in that colouring;
// a number past the table paints nothing.
void draw_ha_icon(HaIconView& view, uint8_t icon, bool on);
void free_ha_icon_view(HaIconView& view);

struct HaValueView {
  const ui::Font* font = nullptr;
  int32_t comma_unit = 0;  // the comma block is this wide and twice as high
  bool split = false;      // shown as whole part, comma block and fraction
  ui::Label* whole_label = nullptr;
  ui::Label* fraction_label = nullptr;
  ui::Object* comma_block = nullptr;
  ui::Label* unit_label = nullptr;
};

// The four objects under the parent, passing gestures on; the tile places
// them.
void create_value_view(HaValueView& view, ui::Object& parent, const ui::Font& font,
                       int32_t comma_unit, uint32_t text_colour, uint32_t unit_colour);
// A German value with a '.' is split around a drawn comma; the labels are
// laid out at once so that the tile can measure them.
void show_value_text(HaValueView& view, std::string_view value_text, std::string_view unit_text,
                     bool german);
// Hides or shows all four, keeping the comma block and fraction hidden while
// the value is not split.
void show_value_view(HaValueView& view, bool shown);

}  // namespace vormelind
