/*
 * Builds a tree with a panel, a label, an image, a pressed input device and a sliding animation,
 * then counts heap allocations over 30 frames of changes. Everything that may allocate once, such
 * as the first layout and the first animation start, happens before the counter is switched on.
 */
#include <gtest/gtest.h>

#include "ui/animation.h"
#include "ui/fonts.h"
#include "ui/image.h"
#include "ui/input_device.h"
#include "ui/label.h"
#include "tests/allocation_counter.h"
#include "ui_fixture.h"

namespace {

using quillop_testing::g_allocations;
using quillop_testing::g_counting;

class AllocationTest : public UiFixture {
 public:
  AllocationTest() : UiFixture(200, 120) {}
};

TEST_F(AllocationTest, FramesAllocateNothingOnceTheTreeIsBuilt) {
  ui::Object* panel = filled(display_.screen(), 10, 10, 120, 60, 0x22265A);
  panel->set_border_width(3);
  panel->set_border_color(0x34397A);
  panel->set_radius(8);
  panel->set_opa(200);
  ui::Label* text = ui::Label::create(*panel);
  text->set_text_font(&ui::kFontText29);
  text->set_text_color(0xE9EDFF);
  text->set_text("Hallo Welt, wie geht es dir heute?");
  text->set_width(100);
  text->set_long_mode(ui::LongMode::Dots);
  text->set_height(58);
  // RGB565A8 needs three bytes per pixel, so 16 * 16 pixels take 768 bytes, or 384 values of 16
  // bits: 512 bytes of colour, then 256 of alpha.
  std::vector<uint16_t> pixels(16 * 16 * 3 / 2, 0xF800);
  ui::ImageDescriptor d{ui::ColorFormat::Rgb565A8, 16, 16, 32,
                        reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 2};
  ui::Image* image = ui::Image::create(display_.screen());
  image->set_source(&d);
  ui::InputDevice& input = runtime_.create_input_device(display_);
  input.set_read_callback([](ui::InputDevice&, ui::PointerData& data) {
    data.point = {20, 20};
    data.pressed = true;
  });
  refresh();
  ui::Animation slide;
  slide.target = panel;
  slide.setter = &ui::animate_translate_y;
  slide.from = 12;
  slide.to = 0;
  slide.duration_ms = 130;
  slide.path = ui::AnimationPath::EaseOut;
  runtime_.start_animation(slide);  // the first start may size the list
  refresh();

  g_allocations = 0;
  g_counting = true;
  for (int frame = 0; frame < 30; ++frame) {
    // Restarts the 130 ms slide inside the counted stretch. The 30 frames last 360 ms, so the
    // count takes in frames with the slide running and frames after it has ended.
    if (frame == 10) runtime_.start_animation(slide);
    panel->set_bg_color(frame % 2 ? 0x22265A : 0x334455);
    image->set_pos(frame, frame);
    image->invalidate_local_area(ui::Area{2, 2, 5, 5});
    input.read();
    advance(12);
    runtime_.timer_handler();
  }
  // Counting stops before the check, so that the test library's own allocations stay out of the
  // result.
  g_counting = false;
  EXPECT_EQ(g_allocations, 0u);
}

}  // namespace
