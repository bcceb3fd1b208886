/*
 * Builds small object trees on the fixture's display, refreshes it, and compares the pixel buffer
 * and the flushed areas with values worked out beforehand. Each refresh through the fixture starts
 * a new list of flushed areas, so the list tells what that refresh redrew. The first tests cover
 * invalidation, timing, opacity, clipping and corners; the later ones cover pictures, including
 * pictures whose pixels or place change between refreshes. Areas include their last column and
 * row, and colours in the buffer are not scaled by their alpha.
 */
#include "ui/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ui/image.h"
#include "ui/timer.h"
#include "ui_fixture.h"

namespace {

constexpr ui::Color kOutline = 0x34397A;
constexpr ui::Color kFill = 0xE9EDFF;
// Filled into the buffer before a refresh, it marks the pixels that the refresh left alone; the
// test's own colours must differ from it.
constexpr uint32_t kSentinel = 0x12345678;

class DisplayTest : public UiFixture {};

// The App's pixel frame: two outline rectangles crossed, the fill inside.
ui::Object* pixel_frame(UiFixture& f, ui::Object& parent, int32_t w, int32_t h, int32_t c,
                        ui::Color fill) {
  // Later children are drawn over earlier ones, so the fill has to come last. With w = 60, h = 30
  // and c = 3 the first outline covers columns 3 to 56 in full height and the second rows 3 to 26
  // in full width, which leaves a 3 by 3 notch open at each corner.
  ui::Object* frame = f.plain(parent);
  frame->set_size(w, h);
  f.filled(*frame, c, 0, w - 2 * c, h, kOutline);
  f.filled(*frame, 0, c, w, h - 2 * c, kOutline);
  f.filled(*frame, c, c, w - 2 * c, h - 2 * c, fill);
  return frame;
}

TEST_F(DisplayTest, PixelFrameHasNotchedCornersOutlineAndFill) {
  pixel_frame(*this, display_.screen(), 60, 30, 3, kFill);
  refresh();
  EXPECT_EQ(alpha(0, 0), 0u);
  EXPECT_EQ(pixel(3, 0), ui::argb(kOutline, 255));
  EXPECT_EQ(pixel(3, 3), ui::argb(kFill, 255));
  EXPECT_EQ(pixel(0, 3), ui::argb(kOutline, 255));
  EXPECT_EQ(alpha(59, 29), 0u);
  // Column 56 is the last one of the upright outline rectangle, 3 + 54 - 1.
  EXPECT_EQ(pixel(56, 29), ui::argb(kOutline, 255));
  EXPECT_EQ(alpha(60, 0), 0u);
}

TEST_F(DisplayTest, OnlyTheInvalidAreaIsRedrawnAndFlushed) {
  filled(display_.screen(), 0, 0, 20, 20, 0x112233);
  ui::Object* box = filled(display_.screen(), 40, 10, 30, 20, 0x445566);
  refresh();
  ASSERT_EQ(flushed_.size(), 1u);
  EXPECT_EQ(flushed_[0], display_.area());

  // Overwrites the picture the first refresh drew, so that a pixel redrawn outside the flushed
  // area no longer holds the sentinel and fails the loop below.
  std::fill(pixels_.begin(), pixels_.end(), kSentinel);
  box->set_bg_color(0x778899);
  refresh();
  ASSERT_EQ(flushed_.size(), 1u);
  // The last column is 40 + 30 - 1 = 69 and the last row 10 + 20 - 1 = 29.
  EXPECT_EQ(flushed_[0], (ui::Area{40, 10, 69, 29}));
  for (int32_t y = 0; y < display_.height(); ++y) {
    for (int32_t x = 0; x < display_.width(); ++x) {
      const bool inside = flushed_[0].contains(ui::Point{x, y});
      ASSERT_EQ(pixel(x, y), inside ? ui::argb(0x778899, 255) : kSentinel) << x << "," << y;
    }
  }
}

TEST_F(DisplayTest, MovingAnObjectRedrawsItsOldAndNewPlace) {
  ui::Object* box = filled(display_.screen(), 0, 0, 10, 10, 0x445566);
  refresh();
  box->set_pos(50, 40);
  refresh();
  // The old and the new place lie far apart and are flushed as two areas, not as one large box
  // around both.
  ASSERT_EQ(flushed_.size(), 2u);
  EXPECT_EQ(alpha(0, 0), 0u);
  EXPECT_EQ(pixel(50, 40), ui::argb(0x445566, 255));
}

TEST_F(DisplayTest, NothingToDoMeansNoTimerIsDue) {
  filled(display_.screen(), 0, 0, 10, 10, 0x445566);
  EXPECT_EQ(refresh(), ui::Runtime::kNoTimerReady);
  EXPECT_EQ(flushed_.size(), 1u);
  EXPECT_EQ(refresh(), ui::Runtime::kNoTimerReady);
  EXPECT_TRUE(flushed_.empty());
}

TEST_F(DisplayTest, ARefreshWaitsForTheRefreshPeriod) {
  display_.refresh_timer().set_period(12);
  ui::Object* box = filled(display_.screen(), 0, 0, 10, 10, 0x445566);
  refresh();
  advance(5);
  box->set_bg_color(0x010203);
  // This test calls timer_handler itself from here on, so it has to empty the list itself too.
  flushed_.clear();
  // The last refresh was 5 ms ago and the period is 12 ms, so the change waits another 7 ms.
  EXPECT_EQ(runtime_.timer_handler(), 7u);
  EXPECT_TRUE(flushed_.empty());
  advance(7);
  EXPECT_EQ(runtime_.timer_handler(), ui::Runtime::kNoTimerReady);
  EXPECT_EQ(flushed_.size(), 1u);
}

TEST_F(DisplayTest, RefreshNowDrawsWithoutTheTimer) {
  display_.refresh_timer().set_period(1000);
  refresh();
  filled(display_.screen(), 0, 0, 10, 10, 0x445566);
  // The clock stands still and timer_handler is not called after the box is made, so only this
  // call can have drawn it.
  display_.refresh_now();
  EXPECT_EQ(pixel(5, 5), ui::argb(0x445566, 255));
}

TEST_F(DisplayTest, ScreenAndBottomLayerOpacity) {
  display_.bottom_layer().set_bg_color(0x0000FF);
  display_.bottom_layer().set_bg_opa(255);
  display_.screen().set_bg_color(0xFF0000);
  display_.screen().set_bg_opa(0);
  refresh();
  EXPECT_EQ(pixel(1, 1), ui::argb(0x0000FF, 255));
  display_.bottom_layer().set_bg_opa(0);
  display_.screen().set_bg_opa(128);
  refresh();
  // Red stays at 255 with an alpha of 128; a buffer with premultiplied colours would hold a red of
  // 128 here.
  EXPECT_EQ(pixel(1, 1), ui::argb(0xFF0000, 128));
}

TEST_F(DisplayTest, BlendingKeepsStraightAlpha) {
  ui::Object* under = filled(display_.screen(), 0, 0, 10, 10, 0x0000FF);
  under->set_bg_opa(128);
  ui::Object* over = filled(display_.screen(), 0, 0, 10, 10, 0xFF0000);
  over->set_bg_opa(128);
  refresh();
  const uint32_t p = pixel(2, 2);
  EXPECT_EQ(p >> 24, 192u);  // 128 + 128 * 127 / 255
  // The upper colour has a weight of 128 in 192 and the lower one the remaining 64, so red is 255
  // * 128 / 192 = 170 and blue 255 * 64 / 192 = 85. The tolerance of 1 allows for rounding.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 170, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 85, 1);
}

TEST_F(DisplayTest, HiddenObjectsAndTheirChildrenAreNotDrawn) {
  ui::Object* parent = filled(display_.screen(), 0, 0, 20, 20, 0x445566);
  filled(*parent, 5, 5, 5, 5, 0x00FF00);
  refresh();
  // Only the parent gets the flag; the child at 5 to 9 must vanish with it and come back when it
  // is removed.
  parent->add_flag(ui::ObjectFlag::Hidden);
  refresh();
  EXPECT_EQ(flushed_.size(), 1u);
  EXPECT_EQ(alpha(7, 7), 0u);
  parent->remove_flag(ui::ObjectFlag::Hidden);
  refresh();
  EXPECT_EQ(pixel(7, 7), ui::argb(0x00FF00, 255));
}

TEST_F(DisplayTest, ChildrenAreClippedToTheirParent) {
  ui::Object* parent = filled(display_.screen(), 0, 0, 20, 20, 0x445566);
  // The child reaches from 15 to 34 but the parent ends at 19, so only a 5 by 5 corner of it may
  // show.
  filled(*parent, 15, 15, 20, 20, 0x00FF00);
  refresh();
  EXPECT_EQ(pixel(19, 19), ui::argb(0x00FF00, 255));
  EXPECT_EQ(alpha(25, 25), 0u);
}

TEST_F(DisplayTest, TranslucentGroupIsBlendedAsOnePicture) {
  ui::Object* frame = pixel_frame(*this, display_.screen(), 20, 20, 2, kFill);
  // The three rectangles overlap at (5, 5). Blended one by one at opacity 51 they would build up
  // to an alpha of about 124, so the group has to be put together first and then blended once.
  frame->set_opa(51);
  refresh();
  // The outline under the fill does not show through.
  EXPECT_EQ(pixel(5, 5), ui::argb(kFill, 51));
  EXPECT_EQ(pixel(0, 5), ui::argb(kOutline, 51));
  EXPECT_EQ(alpha(0, 0), 0u);
}

TEST_F(DisplayTest, ClearingStylesRemovesTheLookAndRedraws) {
  ui::Object* box = filled(display_.screen(), 0, 0, 10, 10, 0x445566);
  // Gives the box a layout value besides its look, so the test can tell that clear_styles resets
  // both.
  box->set_padding(4);
  refresh();
  box->clear_styles();
  refresh();
  EXPECT_EQ(flushed_.size(), 1u);
  EXPECT_EQ(alpha(5, 5), 0u);
  EXPECT_EQ(box->layout_style().pad_left, 0);
}

TEST_F(DisplayTest, ResolutionChangeRedrawsEverything) {
  // Larger than the display before and after the change, so the box reaches the last pixel at
  // either size.
  filled(display_.screen(), 0, 0, 200, 200, 0x445566);
  refresh();
  std::vector<uint32_t> larger(200 * 150, 0);
  display_.set_buffer(larger.data(), 200, 150);
  refresh();
  ASSERT_EQ(flushed_.size(), 1u);
  EXPECT_EQ(flushed_[0], (ui::Area{0, 0, 199, 149}));
  // Row 149, column 199 is the last of the 30000 pixels, so a wrong row length or a missed strip
  // would show here.
  EXPECT_EQ(larger[149 * 200 + 199], ui::argb(0x445566, 255));
  EXPECT_EQ(display_.screen().width(), 200);
}

TEST_F(DisplayTest, RoundedCornersAndBorders) {
  ui::Object* button = plain(display_.screen());
  button->set_size(40, 40);
  button->set_radius(ui::kRadiusCircle);
  button->set_bg_color(0xFFFFFF);
  button->set_bg_opa(255);
  button->set_border_color(0xFF0000);
  button->set_border_width(4);
  refresh();
  EXPECT_EQ(alpha(0, 0), 0u);
  EXPECT_EQ(pixel(20, 20), ui::argb(0xFFFFFF, 255));
  EXPECT_EQ(pixel(20, 1), ui::argb(0xFF0000, 255));
  EXPECT_EQ(pixel(1, 20), ui::argb(0xFF0000, 255));
  const uint32_t edge = alpha(5, 5);  // on the circle's edge: partly covered
  // The circle has its centre at (20, 20) and a radius of 20. The inner corner of this pixel, (6,
  // 6), is 19.8 from the centre and the outer one, (5, 5), is 21.2, so the edge runs through it.
  EXPECT_GT(edge, 0u);
  EXPECT_LT(edge, 255u);
}

class ImageTest : public UiFixture {};

TEST_F(ImageTest, DrawsEachFormatWithItsAlpha) {
  // Two pixels each: red and blue in RGB565, the second half transparent.
  const uint16_t rgb565[] = {0xF800, 0x001F};
  uint8_t rgb565a8[6];
  std::memcpy(rgb565a8, rgb565, 4);
  // In this format the alpha bytes follow after all the colours, one per pixel, and are not mixed
  // in between them.
  rgb565a8[4] = 255;
  rgb565a8[5] = 0;
  const uint32_t argb8888[] = {0xFF00FF00u, 0x80FFFFFFu};
  const ui::ImageDescriptor descriptors[] = {
      {ui::ColorFormat::Rgb565, 2, 1, 4, reinterpret_cast<const uint8_t*>(rgb565), 4},
      {ui::ColorFormat::Rgb565A8, 2, 1, 4, rgb565a8, 6},
      {ui::ColorFormat::Argb8888, 2, 1, 8, reinterpret_cast<const uint8_t*>(argb8888), 8},
  };
  for (int i = 0; i < 3; ++i) {
    ui::Image* image = ui::Image::create(display_.screen());
    image->set_source(&descriptors[i]);
    image->set_pos(0, i);
  }
  refresh();
  EXPECT_EQ(pixel(0, 0), ui::argb(0xFF0000, 255));
  EXPECT_EQ(pixel(1, 0), ui::argb(0x0000FF, 255));
  EXPECT_EQ(pixel(0, 1), ui::argb(0xFF0000, 255));
  // The colour plane holds blue here, but an alpha of 0 must leave the buffer untouched.
  EXPECT_EQ(alpha(1, 1), 0u);
  EXPECT_EQ(pixel(0, 2), ui::argb(0x00FF00, 255));
  EXPECT_EQ(pixel(1, 2), ui::argb(0xFFFFFF, 128));
}

// Transparent and opaque stretches of every length around covering and
// partial pixels, the picture cut by the display's left edge and drawn
// whole and at half opacity over a background: each pixel as one blend
// gives it.
TEST_F(ImageTest, TakesStretchesWholeWithoutLosingAPixel) {
  constexpr int32_t kWide = 40;
  // Single pixels of 255, 128 and 9 break up the transparent stretches, and the ten opaque pixels
  // from 28 to 37 end at a 254, which is almost opaque but still has to be blended.
  const uint8_t alphas[kWide] = {0,   0,   0,   0,   0,   0,   0,   0,   255, 0,
                                 0,   0,   128, 0,   0,   0,   0,   0,   0,   0,
                                 0,   9,   0,   0,   0,   0,   0,   0,   255, 255,
                                 255, 255, 255, 255, 255, 255, 255, 255, 254, 255};
  std::vector<uint8_t> data(kWide * 3);
  for (int32_t i = 0; i < kWide; ++i) {
    // The factor is odd, so all 40 values stay distinct even where the cast drops the upper bits.
    // A pixel taken from the wrong column therefore shows up as a wrong colour.
    const uint16_t c565 = static_cast<uint16_t>(0x0841 * (i + 1));
    std::memcpy(&data[i * 2], &c565, 2);
    data[kWide * 2 + i] = alphas[i];
  }
  const ui::ImageDescriptor d{ui::ColorFormat::Rgb565A8, kWide, 1, kWide * 2, data.data(),
                              data.size()};
  constexpr ui::Color kBackground = 0x112233;
  // Cuts off the first three columns: display column 0 shows picture column 3, and the picture
  // ends at display column 36.
  constexpr int32_t kLeft = -3;
  for (ui::Opa opa : {ui::kOpaCover, ui::Opa{128}}) {
    filled(display_.screen(), 0, 0, kWide, 1, kBackground);
    ui::Image* image = ui::Image::create(display_.screen());
    image->set_source(&d);
    image->set_pos(kLeft, 0);
    image->set_opa(opa);
    refresh();
    for (int32_t x = 0; x < kWide + kLeft; ++x) {
      const int32_t i = x - kLeft;
      uint16_t c565;
      std::memcpy(&c565, &data[i * 2], 2);
      uint32_t want = ui::argb(kBackground, 255);
      // The expected value comes from one blend over the opaque background, with the pixel's alpha
      // and the image's opacity first mixed into one. A shortcut for whole stretches has to match
      // it exactly.
      ui::blend_pixel(want, ui::color_from_rgb565(c565), ui::opa_mix(alphas[i], opa));
      EXPECT_EQ(pixel(x, 0), want) << "x " << x << " opacity " << int{opa};
    }
    display_.screen().clean();
  }
}

TEST_F(ImageTest, SizesToThePictureAndIgnoresShortData) {
  // 8 * 4 pixels at three bytes each make 96 bytes, 64 of colour and 32 of alpha.
  std::vector<uint8_t> data(8 * 4 * 3, 0xFF);
  ui::ImageDescriptor d{ui::ColorFormat::Rgb565A8, 8, 4, 16, data.data(), data.size()};
  ui::Image* image = ui::Image::create(display_.screen());
  image->set_source(&d);
  refresh();
  EXPECT_EQ(image->width(), 8);
  EXPECT_EQ(image->height(), 4);
  EXPECT_EQ(pixel(7, 3), ui::argb(0xFFFFFF, 255));

  d.data_size = 10;  // too short for the planes: nothing is read
  // The descriptor is the same object as before with only its size changed, so setting it again
  // must take the new size into account.
  image->set_source(&d);
  refresh();
  EXPECT_EQ(alpha(7, 3), 0u);
}

TEST_F(ImageTest, ChangedPixelsShowAfterInvalidatingTheirBox) {
  std::vector<uint16_t> data(10 * 10, 0xF800);
  ui::ImageDescriptor d{ui::ColorFormat::Rgb565, 10, 10, 20,
                        reinterpret_cast<const uint8_t*>(data.data()), data.size() * 2};
  ui::Image* image = ui::Image::create(display_.screen());
  image->set_source(&d);
  image->set_pos(30, 30);
  refresh();
  // Row 2, column 3. The image is not told of a write into its data, so the next line has to mark
  // the pixel for redrawing.
  data[2 * 10 + 3] = 0x07E0;
  image->invalidate_local_area(ui::Area{3, 2, 3, 2});
  refresh();
  ASSERT_EQ(flushed_.size(), 1u);
  // The box is given in the image's own coordinates; its position of (30, 30) moves (3, 2) to (33,
  // 32).
  EXPECT_EQ(flushed_[0], (ui::Area{33, 32, 33, 32}));
  EXPECT_EQ(pixel(33, 32), ui::argb(0x00FF00, 255));
}

// A picture that tells where its pixels are, changed and moved step by step
// (both at once too): after each refresh the display holds exactly the
// picture at its place, with no trail left behind, and a plain move redraws
// the drawn part alone.
TEST_F(ImageTest, ADrawnAreaMovesWithoutTrails) {
  constexpr int32_t kSide = 20;
  std::vector<uint32_t> data(kSide * kSide, 0);
  const ui::ImageDescriptor d{ui::ColorFormat::Argb8888, kSide, kSide, kSide * 4,
                              reinterpret_cast<const uint8_t*>(data.data()), data.size() * 4};
  ui::Image* image = ui::Image::create(display_.screen());
  image->set_source(&d);
  ui::Point at{30, 20};
  image->set_pos(at.x, at.y);
  refresh();

  struct Step {
    ui::Area blob;  // empty: no pixels at all
    int32_t dx, dy;
    bool blob_changes;
  };
  // The blob grows, jumps, vanishes, fills the whole picture and shrinks again, so the redraw has
  // to handle an empty area and a full one. Steps with false at the end only move the image.
  const Step steps[] = {
      {{2, 2, 5, 5}, 1, 0, true},     {{2, 2, 5, 5}, 1, 0, false},
      {{2, 2, 12, 9}, 0, 1, true},    {{10, 10, 13, 13}, -2, -1, true},
      {{}, 3, 3, true},               {{0, 0, 19, 19}, 0, 0, true},
      {{0, 0, 19, 19}, 1, 1, false},  {{7, 0, 8, 19}, -4, 2, true},
  };
  ui::Area blob;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    if (step.blob_changes) {
      for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
          const bool in = step.blob.contains(ui::Point{x, y});
          // The colour holds the step and the column, so a pixel left over from an earlier step or
          // drawn one column off does not match.
          data[y * kSide + x] = in ? 0xFF000000u | static_cast<uint32_t>(i * 0x111111 + x) : 0;
        }
      }
      // Takes in the old blob as well as the new one, because pixels that only the old one covered
      // have to be cleared. From {2, 2, 12, 9} to {10, 10, 13, 13} this gives {2, 2, 13, 13}.
      image->invalidate_local_area(blob.join(step.blob));
      image->set_drawn_area(step.blob);
      blob = step.blob;
    }
    at = {at.x + step.dx, at.y + step.dy};
    image->set_pos(at.x, at.y);
    refresh();
    for (int32_t y = 0; y < display_.height(); ++y) {
      for (int32_t x = 0; x < display_.width(); ++x) {
        const int32_t px = x - at.x;
        const int32_t py = y - at.y;
        const bool on = px >= 0 && py >= 0 && px < kSide && py < kSide;
        // Nothing else is on the screen, so outside the picture the buffer must be fully clear; a
        // trail from an earlier place would show as a value other than 0.
        const uint32_t want = on ? data[py * kSide + px] : 0;
        ASSERT_EQ(pixel(x, y), want) << "step " << i << " at " << x << "," << y;
      }
    }
    if (!step.blob_changes) {
      // at already holds the new place, so taking the step off gives the old one. In step 1 the
      // image goes from x = 31 to 32 and the blob from columns 33-36 to 34-37, so all flushed
      // areas must lie within columns 33 to 37 and rows 22 to 25, far less than the 20 by 20
      // picture.
      const ui::Area moved = blob.moved(at.x - step.dx, at.y - step.dy).join(blob.moved(at.x, at.y));
      for (const ui::Area& a : flushed_) EXPECT_TRUE(moved.contains(a)) << "step " << i;
    }
  }
}

}  // namespace
