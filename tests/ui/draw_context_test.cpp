/*
 * Checks the renderer pixel by pixel against a slow model of the same scene. Each scene paints a
 * picture from a seed, shows it on the display, in some cases over a box, refreshes, and compares
 * the whole buffer with what expected() computes from the same scene and picture. Two scenes then
 * change the picture's bytes and redraw just a small area, so the old pixels must stay outside it.
 * The scenes share one display buffer, so each ends by emptying the screen.
 */
#include "ui/draw_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui/image.h"
#include "ui_fixture.h"

namespace {

// Straight-alpha "over" computed in full for every pixel, as the renderer
// must give it whatever shortcuts it takes.
uint32_t reference_over(uint32_t dst, uint32_t rgb, uint32_t a) {
  // This test has to come first: over a cleared pixel the next one would return rgb with alpha 0
  // instead of the untouched dst.
  if (a == 0) return dst;
  const uint32_t da = dst >> 24;
  if (a == 255 || da == 0) return (a << 24) | rgb;
  // Both weights stay multiplied by 255, so each channel is rounded just once. With da = 255 and a
  // = 100, dst_weight is 255 * 155 = 39525 and out_weight is 25500 + 39525 = 65025, an output
  // alpha of 255. No weight exceeds 65025, so the channel sums fit in 32 bits.
  const uint32_t dst_weight = da * (255 - a);
  const uint32_t out_weight = a * 255 + dst_weight;
  uint32_t out = ((out_weight + 127) / 255) << 24;
  for (int shift : {16, 8, 0}) {
    const uint32_t s = (rgb >> shift) & 0xFF;
    const uint32_t d = (dst >> shift) & 0xFF;
    out |= ((s * a * 255 + d * dst_weight + out_weight / 2) / out_weight) << shift;
  }
  return out;
}

// Each channel's top bits repeated into its low bits.
uint32_t reference_rgb(uint16_t c) {
  const uint32_t r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// An Rgb565A8 picture whose alphas come in runs of every kind: clear and
// covering runs longer and shorter than any stride the renderer may take,
// partial pixels alone and in runs, at every offset.
struct BlendPicture {
  static constexpr int32_t kWidth = 45;
  static constexpr int32_t kHeight = 13;
  std::vector<uint8_t> data = std::vector<uint8_t>(kWidth * kHeight * 3);
  // The two-byte colours of all 585 pixels come first and the alpha plane starts at byte 1170. dsc
  // points into data, so it must be declared after it, and a copied BlendPicture would still point
  // at the first one's bytes.
  ui::ImageDescriptor dsc{ui::ColorFormat::Rgb565A8, kWidth, kHeight, kWidth * 2, data.data(),
                          data.size()};

  void paint(uint32_t seed) {
    uint8_t* alpha = data.data() + kWidth * kHeight * 2;
    uint32_t state = seed;
    // The low bits of such a generator repeat after a short period, so the shift drops eight of
    // them.
    auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (int32_t i = 0; i < kWidth * kHeight;) {
      const uint32_t kind = next() % 4;
      const int32_t run = 1 + static_cast<int32_t>(next() % 19);
      for (int32_t k = 0; k < run && i < kWidth * kHeight; ++k, ++i) {
        const uint8_t partial = static_cast<uint8_t>(1 + next() % 254);
        // Kind 2 draws a new partial alpha for each pixel, kind 3 alternates partial and clear
        // ones. Colours are written under clear pixels too, so a renderer that wrongly drew those
        // would be noticed.
        alpha[i] = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? partial : (k % 2 ? 0 : partial);
        const uint16_t c565 = static_cast<uint16_t>(next());
        std::memcpy(&data[i * 2], &c565, 2);
      }
    }
  }
  uint8_t alpha(int32_t x, int32_t y) const { return data[kWidth * kHeight * 2 + y * kWidth + x]; }
  uint32_t rgb(int32_t x, int32_t y) const {
    uint16_t c565;
    std::memcpy(&c565, &data[(y * kWidth + x) * 2], 2);
    return reference_rgb(c565);
  }
};

struct BlendScene {
  const char* name;
  ui::Point at;          // the picture's corner
  ui::Opa opa;           // the picture's opacity
  ui::Area under;        // a rectangle drawn before it; empty: none
  ui::Opa under_opa;
  ui::Area redraw;       // after a first refresh, new pixels redrawn here; empty: none
};

constexpr ui::Color kUnderColour = 0x3A5C7E;

class DrawContextTest : public UiFixture {
 public:
  // The scene as the reference draws it over a cleared display.
  std::vector<uint32_t> expected(const BlendScene& s, const BlendPicture& p) const {
    const int32_t w = display_.width();
    std::vector<uint32_t> out(pixels_.size(), 0);
    const ui::Area cut = s.under.intersect(display_.area());
    for (int32_t y = cut.y1; y <= cut.y2; ++y)
      for (int32_t x = cut.x1; x <= cut.x2; ++x)
        out[y * w + x] = reference_over(out[y * w + x], kUnderColour, s.under_opa);
    for (int32_t y = 0; y < BlendPicture::kHeight; ++y) {
      for (int32_t x = 0; x < BlendPicture::kWidth; ++x) {
        const ui::Point d{s.at.x + x, s.at.y + y};
        if (!display_.area().contains(d)) continue;
        // Rounded to the nearest: alpha 128 at opacity 128 gives (16384 + 127) / 255 = 64, and
        // opacity 255 leaves the alpha as it is.
        const uint32_t a = (p.alpha(x, y) * s.opa + 127) / 255;
        uint32_t& px = out[d.y * w + d.x];
        px = reference_over(px, p.rgb(x, y), a);
      }
    }
    return out;
  }
};

TEST_F(DrawContextTest, PicturesBlendAsTheFullFormulaGivesEveryPixel) {
  const BlendScene scenes[] = {
      {"over a cleared area", {5, 3}, 255, {}, 0, {}},
      {"over an opaque box", {7, 10}, 255, {14, 12, 40, 19}, 255, {}},
      {"over a translucent box", {3, 30}, 255, {0, 29, 33, 45}, 100, {}},
      {"at part opacity", {40, 50}, 128, {41, 52, 70, 60}, 255, {}},
      {"cut by the display's edges", {-7, -4}, 255, {}, 0, {}},
      {"cut on the right and below", {90, 72}, 255, {95, 75, 119, 79}, 255, {}},
      {"redrawn in an odd box", {21, 17}, 255, {30, 18, 50, 25}, 255, {29, 19, 41, 26}},
      {"redrawn one column wide", {21, 17}, 255, {}, 0, {60, 17, 60, 29}},
  };
  for (const BlendScene& s : scenes) {
    SCOPED_TRACE(s.name);
    BlendPicture picture;
    picture.paint(7);
    if (!s.under.empty()) {
      filled(display_.screen(), s.under.x1, s.under.y1, s.under.width(), s.under.height(),
             kUnderColour)
          ->set_bg_opa(s.under_opa);
    }
    ui::Image* image = ui::Image::create(display_.screen());
    image->set_source(&picture.dsc);
    image->set_pos(s.at.x, s.at.y);
    image->set_opa(s.opa);
    refresh();
    const int32_t w = display_.width();
    // This must be computed before the repaint below, because expected() reads the bytes the
    // picture holds at that moment.
    std::vector<uint32_t> want = expected(s, picture);
    if (!s.redraw.empty()) {
      picture.paint(11);
      image->invalidate_area(s.redraw);
      refresh();
      const std::vector<uint32_t> now = expected(s, picture);
      // Only this part may take the new pixels. With the picture at x 21..65 and y 17..29, the
      // one-column scene updates the 13 pixels at x 60.
      const ui::Area area = s.redraw.intersect(image->coords());
      for (int32_t y = area.y1; y <= area.y2; ++y)
        for (int32_t x = area.x1; x <= area.x2; ++x) want[y * w + x] = now[y * w + x];
    }
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_EQ(pixels_[i], want[i]) << "x " << i % w << " y " << i / w;
    // The image goes while picture is still alive, and the refresh clears the buffer, since
    // expected() starts from zeros.
    display_.screen().clean();
    refresh();
  }
}

}  // namespace
