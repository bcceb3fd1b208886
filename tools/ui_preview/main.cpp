// Draws a sample of what the UI toolkit offers (pixel frames, the fonts,
// wrapping and dotted labels, a flex row, rounded borders, an RGB565A8
// picture) and writes the display buffer as a PNG file.
//
//   ui_preview <out.png>

#include <cstdio>
#include <vector>

#include "platform/png_writer.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/object.h"
#include "ui/runtime.h"

namespace {

// Builds one fixed scene and renders it once into memory, then saves the pixels as a picture. The
// helpers create objects under a given parent, and build combines them into the whole screen. main
// attaches the pixel buffer before the direct refresh, which lays out and draws the scene, and
// writes the file only after that.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr ui::Color kOutline = 0x34397A;
constexpr ui::Color kBubble = 0xE9EDFF;
constexpr ui::Color kPanel = 0x22265A;
constexpr ui::Color kAccent = 0xFFC85A;
constexpr ui::Color kText = 0x1B1338;

ui::Object* plain(ui::Object& parent) {
  ui::Object* o = ui::Object::create(parent);
  o->remove_flag(ui::ObjectFlag::Clickable);
  o->remove_flag(ui::ObjectFlag::Scrollable);
  return o;
}

ui::Object* rect(ui::Object& parent, int32_t x, int32_t y, int32_t w, int32_t h, ui::Color c) {
  ui::Object* o = plain(parent);
  o->set_pos(x, y);
  o->set_size(w, h);
  o->set_bg_color(c);
  o->set_bg_opa(ui::kOpaCover);
  return o;
}

// Two crossed outline rectangles leave a notch of c by c pixels uncovered at each corner, and the
// fill goes on last to leave a border c wide. For w 220, h 130 and c 3 the outlines are 214x130
// and 220x124, and the fill is 214x124 at (3, 3).
ui::Object* pixel_frame(ui::Object& parent, int32_t x, int32_t y, int32_t w, int32_t h,
                        int32_t c, ui::Color fill) {
  ui::Object* frame = plain(parent);
  frame->set_pos(x, y);
  frame->set_size(w, h);
  rect(*frame, c, 0, w - 2 * c, h, kOutline);
  rect(*frame, 0, c, w, h - 2 * c, kOutline);
  rect(*frame, c, c, w - 2 * c, h - 2 * c, fill);
  return frame;
}

ui::Label* label(ui::Object& parent, const ui::Font& font, ui::Color color, const char* text) {
  ui::Label* l = ui::Label::create(parent);
  l->set_text_font(&font);
  l->set_text_color(color);
  l->set_text(text);
  return l;
}

// The caller owns picture and dsc because the image is given their addresses; both must still
// exist when the refresh draws.
void build(ui::Display& display, std::vector<uint16_t>& picture, ui::ImageDescriptor& dsc) {
  ui::Object& screen = display.screen();
  int32_t y = 8;
  for (const ui::Font* font : {&ui::kFontText19, &ui::kFontText29, &ui::kFontText38}) {
    // The 12 extra pixels leave 6 above and 6 below the line, matching the y + 6 of the label.
    const int32_t h = font->line_height + 12;
    pixel_frame(screen, 8, y, 400, h, 3, kBubble);
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, so \x9F would swallow it.
    ui::Label* l = label(screen, *font, kText, "Hallo Welt! \xC3\x84pfel, Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\xA6");
    l->set_pos(16, y + 6);
    y += h + 6;
  }
  ui::Label* digits = label(screen, ui::kFontDigits60, kAccent, "12:34");
  digits->set_pos(420, 8);
  ui::Label* small = label(screen, ui::kFontDigits30, kAccent, "-5.0");
  small->set_pos(420, 72);

  ui::Object* wrap = pixel_frame(screen, 8, y, 220, 130, 3, kBubble);
  ui::Label* wrapped = label(*wrap, ui::kFontText19, kText,
                             "Ein langer Satz, der in mehrere Zeilen umbricht und am Ende Punkte zeigt.");
  wrapped->set_long_mode(ui::LongMode::Dots);
  wrapped->set_size(200, 2 * 19);
  wrapped->set_pos(10, 8);
  ui::Label* centred = label(*wrap, ui::kFontText19, kOutline, "zentriert");
  centred->set_width(200);
  centred->set_text_align(ui::TextAlign::Center);
  // Starts 8 pixels below the wrapped label, which covers 2 * 19 = 38 pixels from y 8, so this one
  // sits at 54.
  centred->set_pos(10, 8 + 2 * 19 + 8);

  ui::Object* row = plain(screen);
  row->set_flex_flow(ui::FlexFlow::Row);
  row->set_flex_align(ui::FlexAlign::Start, ui::FlexAlign::Center);
  row->set_pos(240, y);
  row->set_padding(4);
  row->set_pad_column(4);
  row->set_border_width(4);
  row->set_border_color(kOutline);
  row->set_bg_color(kPanel);
  row->set_bg_opa(ui::kOpaCover);
  // The chips get no position of their own; the flex row places them.
  for (const char* chip : {"eins", "zwei", "drei"}) label(*row, ui::kFontText29, kBubble, chip);

  ui::Object* button = plain(screen);
  button->set_pos(240, y + 60);
  button->set_size(200, 64);
  button->set_radius(ui::kRadiusCircle);
  button->set_bg_color(kAccent);
  button->set_bg_opa(ui::kOpaCover);
  button->set_border_color(kPanel);
  button->set_border_width(6);
  label(*button, ui::kFontText29, kText, "Los")->center();

  const int32_t size = 96;
  // Holds 96 * 96 = 9216 colour words followed by 9216 alpha bytes, which fill another 4608 words:
  // 13824 in all.
  picture.assign(static_cast<size_t>(size) * size * 3 / 2, 0);
  auto* alpha = reinterpret_cast<uint8_t*>(picture.data() + size * size);
  for (int32_t py = 0; py < size; ++py) {
    for (int32_t px = 0; px < size; ++px) {
      // Scales 0..95 to the 5-bit range 0..31; dividing by size - 1 lets the last column reach 31.
      const uint16_t r = static_cast<uint16_t>(px * 31 / (size - 1));
      const uint16_t b = static_cast<uint16_t>(py * 31 / (size - 1));
      picture[py * size + px] = static_cast<uint16_t>((r << 11) | (32 << 5) | b);
      // Opaque inside a circle of radius 48 around (48, 48), faint outside. At px 0, py 48 the
      // squared distance is 2304, which is not below 2304, so alpha is 60.
      const int32_t dx = px - size / 2, dy = py - size / 2;
      alpha[py * size + px] = dx * dx + dy * dy < (size / 2) * (size / 2) ? 255 : 60;
    }
  }
  // The stride counts colour bytes only, 192 per row. The data pointer refers to the vector's
  // storage, so picture must not be resized afterwards.
  dsc = {ui::ColorFormat::Rgb565A8, size, size, size * 2,
         reinterpret_cast<const uint8_t*>(picture.data()), picture.size() * 2};
  ui::Image* image = ui::Image::create(screen);
  image->set_source(&dsc);
  image->set_pos(520, 140);
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is read only when it exists. A leading dash is taken as
  // an option and gets the usage text.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: ui_preview <out.png>\n");
    return 2;
  }
  // The clock can stand still at 0 because the refresh is called directly instead of waiting for a
  // timer.
  ui::Runtime runtime([] { return uint32_t{0}; });
  ui::Display& display = runtime.create_display(kWidth, kHeight);
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
  display.set_buffer(pixels.data(), kWidth, kHeight);
  std::vector<uint16_t> picture;
  ui::ImageDescriptor dsc;
  build(display, picture, dsc);
  display.refresh_now();
  if (!sim::write_png_argb8888_file(argv[1], pixels, kWidth, kHeight)) {
    std::fprintf(stderr, "ui_preview: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
