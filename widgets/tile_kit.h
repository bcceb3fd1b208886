#pragma once

#include <cstdint>
#include <string>

#include "ui/color.h"
#include "widgets/widget.h"

namespace ui {
class Label;
class Object;
struct Font;
}  // namespace ui

// What every tile builds with: its plain objects, labels and panel, the
// printf-style texts and the whole-number rounding of shown values.
namespace vormelind {

// Small and wide tiles lie on a translucent panel.
inline constexpr ui::Opa kTilePanelOpa = 204;

// A plain object: no styles, not scrollable, not clickable, passing
// gestures on to its parent. Callers add Clickable where a tile takes input.
ui::Object* tile_object(ui::Object& parent);
// A tile's root: a plain object filling the slot it is built in.
ui::Object* tile_root(ui::Object& parent);
// A plain object filled with one colour.
ui::Object* tile_block(ui::Object& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t colour);
// A label in a font (null: the one it inherits) and a colour.
ui::Label* tile_label(ui::Object& parent, const ui::Font* font, uint32_t colour,
                      const char* text = "");
// The root of a small or wide tile: the panel colour, mostly covering.
void set_tile_panel(ui::Object& root, const WidgetTheme& theme);
// Clears or sets the object's hidden flag.
void set_shown(ui::Object& o, bool shown);

const char* pick_text(bool english, const char* german, const char* english_text);
// snprintf into a string; the result is cut at 127 bytes.
std::string tile_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The nearest whole number, halves away from zero.
int32_t round_half_away(double value);
// A Celsius value as shown: whole degrees, in Fahrenheit when asked.
int32_t shown_degrees(double celsius, bool fahrenheit);

}  // namespace vormelind
