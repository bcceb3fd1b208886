/*
 * Paints Home Assistant icons from character grids and shows numbers as separate labels around a
 * drawn comma. draw_ha_icon turns the characters of an icon's rows into coloured cells through
 * ha_icon_pixel and paints the canvas in one go. For a value, create_value_view comes first,
 * show_value_text then fills the labels and records in split whether the comma is in use, and
 * show_value_view relies on that flag.
 */
#include "widgets/ha_icon.h"

#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/object.h"
#include "widgets/ha_icon_art.h"
#include "widgets/tile_kit.h"

namespace vormelind {
namespace {

CellPixel opaque(uint16_t colour) { return {colour, 255}; }

}  // namespace

// The letters k, n, l and d look the same on and off. b, g, o, r and y fall back to one shared off
// colour, and B and O to another, so different hues become equal when off.
CellPixel ha_icon_pixel(char c, bool on) {
  switch (c) {
    case '.':
      return {};
    case 'k':
      return opaque(0x296A);
    case 'n':
      return opaque(0x10A5);
    case 'l':
      return opaque(0xB5DB);
    case 'd':
      return opaque(0x7C17);
    case 'w':
      return opaque(on ? 0xF7BF : 0xCE7C);
    case 'b':
      return opaque(on ? 0x7D9F : 0x8C76);
    case 'B':
      return opaque(on ? 0x4BDB : 0x6BB3);
    case 'g':
      return opaque(on ? 0x7F11 : 0x8C76);
    case 'o':
      return opaque(on ? 0xF509 : 0x8C76);
    case 'O':
      return opaque(on ? 0xC385 : 0x6BB3);
    case 'r':
      return opaque(on ? 0xFB4B : 0x8C76);
    case 'y':
      return opaque(on ? 0xFEC9 : 0x8C76);
    case 'Y':
      return opaque(on ? 0xFF95 : 0x9D19);
    case 'z':
      return on ? opaque(0xFEC9) : CellPixel{};
    default:
      return opaque(0x0000);
  }
}

ui::Image* make_ha_icon_view(HaIconView& view, ui::Object& parent, int32_t scale) {
  return make_pixel_canvas(view.canvas, parent, kHaIconCells, scale);
}

void draw_ha_icon(HaIconView& view, uint8_t icon, bool on) {
  if (view.canvas.pixels == nullptr) return;
  if (icon == view.shown_icon && on == view.shown_on) return;
  view.shown_icon = icon;
  view.shown_on = on;
  // The number is already recorded here, so a repeated out-of-range icon returns above, and the
  // old picture stays on the canvas.
  if (icon >= kHaIconCount) return;
  CellPixel cells[kHaIconCells * kHaIconCells];
  const HaIconArt& art = kHaIconArt[icon];
  for (int32_t y = 0; y < kHaIconCells; ++y) {
    for (int32_t x = 0; x < kHaIconCells; ++x) {
      cells[y * kHaIconCells + x] = ha_icon_pixel(art.rows[y][x], on);
    }
  }
  paint_pixel_canvas(view.canvas, cells);
}

void free_ha_icon_view(HaIconView& view) { free_pixel_canvas(view.canvas); }

void create_value_view(HaValueView& view, ui::Object& parent, const ui::Font& font,
                       int32_t comma_unit, uint32_t text_colour, uint32_t unit_colour) {
  // Only the address is kept, so the font must outlive the view.
  view.font = &font;
  view.comma_unit = comma_unit;
  view.whole_label = tile_label(parent, &font, text_colour);
  view.fraction_label = tile_label(parent, &font, text_colour);
  view.comma_block = tile_block(parent, 0, 0, comma_unit, 2 * comma_unit, text_colour);
  view.unit_label = tile_label(parent, &ui::kFontText29, unit_colour);
  for (ui::Object* o : {static_cast<ui::Object*>(view.whole_label),
                        static_cast<ui::Object*>(view.fraction_label), view.comma_block,
                        static_cast<ui::Object*>(view.unit_label)}) {
    o->add_flag(ui::ObjectFlag::GestureBubble);
  }
}

void show_value_text(HaValueView& view, std::string_view value_text, std::string_view unit_text,
                     bool german) {
  const size_t point = value_text.find('.');
  // German "21.5" becomes "21", the block and "5"; in English, or for "21" without a point, the
  // whole text goes into the first label.
  view.split = german && point != std::string_view::npos;
  if (view.split) {
    view.whole_label->set_text(value_text.substr(0, point));
    view.fraction_label->set_text(value_text.substr(point + 1));
  } else {
    view.whole_label->set_text(value_text);
    view.fraction_label->set_text("");
  }
  // A split text set on a hidden view brings the comma block and fraction back, so show_value_view
  // has to follow if the view is to stay hidden.
  set_shown(*view.comma_block, view.split);
  set_shown(*view.fraction_label, view.split);
  view.unit_label->set_text(unit_text);
  view.whole_label->update_layout();
}

void show_value_view(HaValueView& view, bool shown) {
  set_shown(*view.whole_label, shown);
  set_shown(*view.unit_label, shown);
  set_shown(*view.comma_block, shown && view.split);
  set_shown(*view.fraction_label, shown && view.split);
}

}  // namespace vormelind
