// How long the toolkit takes to redraw a character-window-sized display in
// full and to redraw one small changed box.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/screen/screen_grid.h"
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

// The desktop character window at scale 3 as the program builds it: a
// 450 x 719 display, a transparent screen, the character's 192 x 288
// picture (a body with a soft rim in a transparent surround, three display
// pixels to a picture pixel) over its ground shadow, and the hidden panels
// of the other pages. A refresh runs from the timer handler, as at rest.
namespace window {

constexpr int32_t kScale = 3;
constexpr int32_t kWidth = 450;
constexpr int32_t kHeight = 719;
constexpr int32_t kSpriteW = 64;
constexpr int32_t kSpriteH = 96;
constexpr int32_t kShadowRows = 12;
constexpr int32_t kLeft = 129;
constexpr int32_t kTop = 220;
constexpr uint32_t kRefreshMs = 77;  // ~13 refreshes a second

// A picture of kSpriteW x rows sprite pixels, scaled; alpha_at gives a
// sprite pixel's alpha.
template <class AlphaAt>
std::vector<uint8_t> scaled_picture(int32_t rows, AlphaAt alpha_at) {
  const int32_t w = kSpriteW * kScale;
  const int32_t h = rows * kScale;
  std::vector<uint8_t> data(size_t{3} * w * h);
  uint8_t* alpha = data.data() + size_t{2} * w * h;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = x / kScale;
      const int32_t sy = y / kScale;
      const uint16_t c565 = static_cast<uint16_t>(0x3186 + sx * 0x0841 + sy * 0x20);
      std::memcpy(&data[(size_t{1} * y * w + x) * 2], &c565, 2);
      alpha[size_t{1} * y * w + x] = alpha_at(sx, sy);
    }
  }
  return data;
}

uint8_t body_alpha(int32_t x, int32_t y) {
  const double dx = (x + 0.5 - kSpriteW / 2.0) / 25.0;
  const double dy = (y + 0.5 - 52.0) / 40.0;
  const double d = dx * dx + dy * dy;
  return d < 0.8 ? 255 : d < 0.9 ? 170 : d < 1.0 ? 90 : d < 1.1 ? 30 : 0;
}

uint8_t shadow_alpha(int32_t x, int32_t y) {
  const double dx = (x + 0.5 - kSpriteW / 2.0) / 22.0;
  const double dy = (y + 0.5 - 9.0) / 3.0;
  return dx * dx + dy * dy <= 1.0 ? 96 : 0;
}

// A panel of another page with its parts, hidden as at rest.
void hidden_panel(ui::Object& parent, int32_t parts) {
  ui::Object* panel = vormelind::make_pixel_frame(parent, 0x2A2F5E, 0x34397A);
  vormelind::layout_pixel_frame(*panel, 236, 92, kScale);
  for (int32_t i = 0; i < parts; ++i) {
    ui::Object* part = vormelind::make_panel(*panel, 0x8088C0);
    part->set_size(15, 10 + i);
    part->set_pos(20 + 22 * i, 40);
  }
  ui::Label::create(*panel)->set_text("");
  panel->add_flag(ui::ObjectFlag::Hidden);
}

struct Scene {
  uint32_t now = 1000;
  ui::Runtime runtime{[this] { return now; }};
  ui::Display& display = runtime.create_display(kWidth, kHeight);
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{kWidth} * kHeight);
  std::vector<uint8_t> body = scaled_picture(kSpriteH, body_alpha);
  std::vector<uint8_t> shadow = scaled_picture(kShadowRows, shadow_alpha);
  ui::ImageDescriptor body_dsc{ui::ColorFormat::Rgb565A8, kSpriteW * kScale,
                               kSpriteH * kScale, 2 * kSpriteW * kScale, body.data(), body.size()};
  ui::ImageDescriptor shadow_dsc{ui::ColorFormat::Rgb565A8, kSpriteW * kScale,
                                 kShadowRows * kScale, 2 * kSpriteW * kScale, shadow.data(),
                                 shadow.size()};
  ui::Image* character;

  Scene() {
    display.set_buffer(pixels.data(), kWidth, kHeight);
    display.refresh_timer().set_period(kRefreshMs);
    display.screen().set_bg_opa(ui::kOpaTransparent);
    ui::Object* home = vormelind::make_plain(display.screen());
    home->set_size(kWidth, kHeight);
    ui::Image* ground = ui::Image::create(*home);
    ground->set_source(&shadow_dsc);
    ground->set_pos(kLeft, kTop + (kSpriteH - kShadowRows) * kScale);
    character = ui::Image::create(*home);
    character->set_source(&body_dsc);
    character->set_pos(kLeft, kTop);
    for (int32_t parts : {0, 10, 3, 1, 0, 7}) hidden_panel(*home, parts);
    tick();
  }

  void tick() {
    now += kRefreshMs;
    runtime.timer_handler();
  }
};

// Eyes blinking: a 16 x 24 sprite-pixel box inside the body.
void BM_WindowEyesRedraw(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.character->invalidate_local_area(ui::Area::from_size(24 * kScale, 30 * kScale,
                                                               16 * kScale, 24 * kScale));
    scene.tick();
  }
}
BENCHMARK(BM_WindowEyesRedraw);

// A glide of a few pixels: the body's box, its rim and surround included.
void BM_WindowGlideRedraw(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.character->invalidate_local_area(ui::Area::from_size(21, 96, 150, 160));
    scene.tick();
  }
}
BENCHMARK(BM_WindowGlideRedraw);

}  // namespace window

}  // namespace
