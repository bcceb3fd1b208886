/*
 * Supplies the building blocks the tiles share: stripped-down UI objects, labels, visibility,
 * short formatted texts and rounded numbers. tile_object is the base that tile_root and tile_block
 * extend, so a change to its flags reaches both. Nothing here keeps state between calls.
 */
#include "widgets/tile_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ui/label.h"
#include "ui/object.h"

namespace vormelind {

bool is_english(const WidgetContext& context) {
  return context.language != nullptr && std::strcmp(context.language, "en") == 0;
}

ui::Object* tile_object(ui::Object& parent) {
  ui::Object* o = ui::Object::create(parent);
  o->clear_styles();
  o->remove_flag(ui::ObjectFlag::Scrollable);
  o->remove_flag(ui::ObjectFlag::Clickable);
  o->add_flag(ui::ObjectFlag::GestureBubble);
  return o;
}

ui::Object* tile_root(ui::Object& parent) {
  ui::Object* root = tile_object(parent);
  root->set_size(ui::percent(100), ui::percent(100));
  return root;
}

ui::Object* tile_block(ui::Object& parent, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t colour) {
  ui::Object* o = tile_object(parent);
  o->set_pos(x, y);
  o->set_size(width, height);
  o->set_bg_color(colour);
  o->set_bg_opa(ui::kOpaCover);
  return o;
}

ui::Label* tile_label(ui::Object& parent, const ui::Font* font, uint32_t colour, const char* text) {
  ui::Label* l = ui::Label::create(parent);
  if (font != nullptr) l->set_text_font(font);
  l->set_text_color(colour);
  l->set_text(text);
  return l;
}

void set_tile_panel(ui::Object& root, const WidgetTheme& theme) {
  root.set_bg_color(theme.panel);
  root.set_bg_opa(kTilePanelOpa);
}

void set_shown(ui::Object& o, bool shown) {
  if (shown) {
    o.remove_flag(ui::ObjectFlag::Hidden);
  } else {
    o.add_flag(ui::ObjectFlag::Hidden);
  }
}

const char* pick_text(bool english, const char* german, const char* english_text) {
  return english ? english_text : german;
}

std::string tile_text(const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // A negative count is a formatting error and gives an empty text; a count of 128 or more only
  // means the text was cut, and the buffer still ends in a null byte.
  return n < 0 ? std::string() : std::string(buffer);
}

int32_t round_half_away(double value) {
  // Shown values are degrees and speeds; the clamp keeps the conversion
  // defined for readings no display could show anyway.
  if (std::isnan(value)) return 0;
  // NaN has to be gone by here, because clamp would hand it on to lround. Halves move away from
  // zero: -2.5 becomes -3.
  return static_cast<int32_t>(std::lround(std::clamp(value, -1e6, 1e6)));
}

int32_t shown_degrees(double celsius, bool fahrenheit) {
  // Converting before rounding means one rounding only: 21.5 Celsius is 70.7 Fahrenheit and shows
  // as 71.
  return round_half_away(fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius);
}

}  // namespace vormelind
