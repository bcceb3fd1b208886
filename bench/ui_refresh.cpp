// How long the toolkit takes to redraw a character-window-sized display in
// full and to redraw one small changed box.
#include <benchmark/benchmark.h>

#include <vector>

#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/object.h"
#include "ui/runtime.h"

namespace {

constexpr int32_t kWidth = 600;  // 150 x scale 4
constexpr int32_t kHeight = 560;

struct Scene {
  uint32_t now = 0;
  ui::Runtime runtime{[this] { return now; }};
  ui::Display& display = runtime.create_display(kWidth, kHeight);
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{kWidth} * kHeight);
  std::vector<uint8_t> canvas = std::vector<uint8_t>(size_t{256} * 384 * 3, 0x80);
  ui::ImageDescriptor dsc{ui::ColorFormat::Rgb565A8, 256, 384, 512, canvas.data(), canvas.size()};
  ui::Image* character;

  Scene() {
    display.set_buffer(pixels.data(), kWidth, kHeight);
    character = ui::Image::create(display.screen());
    character->set_source(&dsc);
    character->set_pos(172, 150);
    ui::Object* bubble = ui::Object::create(display.screen());
    bubble->set_pos(100, 20);
    bubble->set_size(400, 110);
    bubble->set_bg_color(0xE9EDFF);
    bubble->set_bg_opa(ui::kOpaCover);
    bubble->set_border_color(0x34397A);
    bubble->set_border_width(4);
    ui::Label* text = ui::Label::create(*bubble);
    text->set_text_font(&ui::kFontText29);
    text->set_text("Guten Morgen! Heute wird es sonnig, bis zu 21 Grad.");
    text->set_width(360);
    text->center();
    display.refresh_now();
  }
};

void BM_FullRedraw(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.display.invalidate_all();
    scene.display.refresh_now();
  }
}
BENCHMARK(BM_FullRedraw);

// The character as it floats: an opaque body with a soft rim in a
// transparent picture, redrawn whole.
void BM_CharacterRedraw(benchmark::State& state) {
  Scene scene;
  uint8_t* alpha = scene.canvas.data() + size_t{512} * 384;
  for (int32_t y = 0; y < 384; ++y) {
    for (int32_t x = 0; x < 256; ++x) {
      const double dx = (x - 128) / 110.0;
      const double dy = (y - 200) / 160.0;
      const double d = dx * dx + dy * dy;
      alpha[y * 256 + x] = d < 0.95 ? 255 : d < 1.0 ? 128 : 0;
    }
  }
  for (auto _ : state) {
    scene.character->invalidate();
    scene.display.refresh_now();
  }
}
BENCHMARK(BM_CharacterRedraw);

void BM_SmallBoxRedraw(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.character->invalidate_local_area(ui::Area{40, 40, 59, 59});
    scene.display.refresh_now();
  }
}
BENCHMARK(BM_SmallBoxRedraw);

}  // namespace
