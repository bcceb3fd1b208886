/*
 * Drives a pointer device by hand and compares the events it sends, in order. The read callback
 * hands over point_ and pressed_, so a test changes these or moves the clock and then calls read()
 * to make the device act on them. Objects given to listen() append "name:event" strings to
 * events_, and most tests compare the whole list, so an extra, missing or misplaced event fails.
 * The clock moves through advance() alone, so time limits can be tested to the millisecond.
 */
#include "ui/input_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

class InputDeviceTest : public UiFixture {
 public:
  InputDeviceTest() : input_(runtime_.create_input_device(display_)) {
    input_.set_user_data(this);
    input_.set_read_callback([](ui::InputDevice& in, ui::PointerData& data) {
      auto* self = static_cast<InputDeviceTest*>(in.user_data());
      data.point = self->point_;
      data.pressed = self->pressed_;
    });
    target_ = filled(display_.screen(), 10, 10, 40, 40, 0x445566);
    target_->add_flag(ui::ObjectFlag::Clickable);
    listen(*target_, "target");
  }

  // The name is kept as a pointer and must outlive the object; the tests pass literals. record()
  // finds the test through the callback's user data and the name through the object's own, so both
  // must be set.
  void listen(ui::Object& o, const char* name) {
    names_.push_back(name);
    o.add_event_callback(&InputDeviceTest::record, ui::EventCode::All, this);
    o.set_user_data(const_cast<char*>(name));
  }
  static void record(ui::Event& e) {
    auto* self = static_cast<InputDeviceTest*>(e.user_data());
    // Indexed by the value of the event code, so the order here must match the enum's.
    static const char* const kNames[] = {"all",      "pressed",     "released", "short_click",
                                         "long_press", "long_repeat", "gesture"};
    self->events_.push_back(std::string(static_cast<const char*>(e.target().user_data())) + ":" +
                            kNames[static_cast<int>(e.code())]);
  }

  void press(int32_t x, int32_t y) {
    point_ = {x, y};
    pressed_ = true;
    input_.read();
  }
  // Moves the clock first and reads once, so the device sees a single sample at the end of the
  // time and nothing in between.
  void hold(uint32_t ms) {
    advance(ms);
    input_.read();
  }
  void move(int32_t x, int32_t y) {
    point_ = {x, y};
    input_.read();
  }
  void release() {
    pressed_ = false;
    input_.read();
  }

  ui::InputDevice& input_;
  ui::Object* target_;
  ui::Point point_;
  bool pressed_ = false;
  std::vector<const char*> names_;
  std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

TEST_F(InputDeviceTest, QuickPressAndReleaseGiveOneShortClick) {
  press(20, 20);
  hold(200);
  // The press has now lasted 399 ms, one short of the 400 at which the next test gets its long
  // press.
  hold(199);
  release();
  EXPECT_EQ(events_, (Events{"target:pressed", "target:released", "target:short_click"}));
}

TEST_F(InputDeviceTest, HeldPressGivesLongPressAndNoClick) {
  press(20, 20);
  // The reads fall at 399, 400, 500, 550 and 600 ms. With a long press at 400 ms and a repeat
  // every 100 ms after it, those at 400, 500 and 600 ms give one event each and the other two give
  // none.
  hold(399);
  hold(1);
  hold(100);
  hold(50);
  hold(50);
  release();
  EXPECT_EQ(events_, (Events{"target:pressed", "target:long_press", "target:long_repeat",
                             "target:long_repeat", "target:released"}));
}

TEST_F(InputDeviceTest, LongPressSeenOnlyAtReleaseIsStillNoClick) {
  press(20, 20);
  // Time passes without a read, so the one read in release() finds both the release and the 450
  // ms. The long press then comes after the released event, and it still rules out the click.
  advance(450);
  release();
  EXPECT_EQ(events_, (Events{"target:pressed", "target:released", "target:long_press"}));
}

TEST_F(InputDeviceTest, ResetDuringPressGivesNoClick) {
  press(20, 20);
  input_.reset();
  hold(10);  // the button is still down: ignored until it is released
  release();
  press(20, 20);
  release();
  // The press cut off by reset() gets no released event. The second press shows that the device
  // works again once the button has been let go.
  EXPECT_EQ(events_, (Events{"target:pressed", "target:pressed", "target:released",
                             "target:short_click"}));
  EXPECT_FALSE(target_->has_state(ui::State::Pressed));
}

TEST_F(InputDeviceTest, ReleaseOffTheObjectIsNoClick) {
  press(20, 20);
  // The target covers 10..49 both ways, so this point is off it but still on the display. The
  // target is told of the release all the same.
  move(100, 70);
  release();
  EXPECT_EQ(events_, (Events{"target:pressed", "target:released"}));
}

TEST_F(InputDeviceTest, TopmostClickableObjectTakesThePress) {
  // Children are placed relative to target_, so cover lies at 10..19 and button at 30..39 on the
  // display. The press at (12, 12) hits cover and falls through to the target.
  ui::Object* cover = filled(*target_, 0, 0, 10, 10, 0x111111);  // not clickable
  ui::Object* button = filled(*target_, 20, 20, 10, 10, 0x222222);
  button->add_flag(ui::ObjectFlag::Clickable);
  listen(*button, "button");
  (void)cover;
  press(12, 12);
  release();
  press(32, 32);
  release();
  EXPECT_EQ(events_, (Events{"target:pressed", "target:released", "target:short_click",
                             "button:pressed", "button:released", "button:short_click"}));
}

TEST_F(InputDeviceTest, ExtendedClickAreaAndHiddenObjects) {
  target_->set_ext_click_area(14);
  // The target's right edge is x 49; 14 more pixels reach x 63, which takes in this press.
  press(55, 20);
  release();
  EXPECT_EQ(events_.size(), 3u);
  target_->add_flag(ui::ObjectFlag::Hidden);
  events_.clear();
  press(20, 20);
  release();
  EXPECT_TRUE(events_.empty());
}

TEST_F(InputDeviceTest, GestureGoesToTheFirstParentThatKeepsIt) {
  ui::Object* child = filled(*target_, 0, 0, 40, 40, 0x222222);
  child->add_flag(ui::ObjectFlag::Clickable);  // passes gestures on by default
  listen(*child, "child");
  target_->remove_flag(ui::ObjectFlag::GestureBubble);
  press(12, 12);
  // Six steps of 10 pixels add up to one gesture event, not one per step. The release at x 72 is
  // off the child, so no click follows.
  for (int32_t x = 22; x <= 72; x += 10) move(x, 14);
  EXPECT_EQ(input_.gesture_direction(), ui::Direction::Right);
  release();
  EXPECT_EQ(events_, (Events{"child:pressed", "target:gesture", "child:released"}));
}

TEST_F(InputDeviceTest, PressedStateShowsThePressedStyle) {
  target_->set_border_width(2);
  target_->set_border_color(0x0000FF);
  target_->set_border_color(0xFF0000, ui::State::Pressed);
  refresh();
  EXPECT_EQ(rgb(10, 10), 0x0000FFu);
  press(20, 20);
  refresh();
  // (10, 10) is the target's corner and so lies in its 2-pixel border. The buffer changes only on
  // a refresh, hence one before each check.
  EXPECT_EQ(rgb(10, 10), 0xFF0000u);
  release();
  refresh();
  EXPECT_EQ(rgb(10, 10), 0x0000FFu);
}

TEST_F(InputDeviceTest, EventsCarryTheirInputDeviceAndUserData) {
  struct Seen {
    ui::InputDevice* active = nullptr;
    ui::InputDevice* input = nullptr;
    ui::Point point;
  } seen;
  target_->add_event_callback(
      [](ui::Event& e) {
        auto* s = static_cast<Seen*>(e.user_data());
        // Asked for inside the callback, because the active device is null again once the event is
        // over, as the last check shows.
        s->active = e.target().runtime().active_input_device();
        s->input = e.input_device();
        s->point = s->input->point();
      },
      ui::EventCode::ShortClicked, &seen);
  press(20, 25);
  release();
  EXPECT_EQ(seen.active, &input_);
  EXPECT_EQ(seen.input, &input_);
  EXPECT_EQ(seen.point.y, 25);
  EXPECT_EQ(runtime_.active_input_device(), nullptr);
}

TEST_F(InputDeviceTest, DeletingTheObjectInItsCallbackIsSafe) {
  // record() was added earlier, in the constructor, so "pressed" is logged before this callback
  // deletes the object. target_ dangles after press(), and the release must not reach it.
  target_->add_event_callback([](ui::Event& e) { e.target().destroy(); }, ui::EventCode::Pressed,
                              nullptr);
  press(20, 20);
  release();
  EXPECT_EQ(events_, (Events{"target:pressed"}));
  EXPECT_EQ(display_.screen().child_count(), 0u);
  EXPECT_EQ(input_.pressed_object(), nullptr);
}

}  // namespace
