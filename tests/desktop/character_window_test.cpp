/*
 * Drives the character's window through its public calls and synthetic Qt mouse events, then reads
 * back what it did. The fixture places the window on a monitor at scale 3 and puts a clickable box
 * where the picture goes. Clicks come back through the box's callback, drags through the moved
 * anchor and on_drag_end, strokes and geometry through the fake host, and drawing through the
 * window's pixel buffers and mask. The expected numbers rest on a 1920 x 1080 screen, and time
 * passes only when the fixture's render() moves its clock.
 */
#include "desktop/window/character_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/window/placement.h"
#include "tests/desktop/offscreen_app.h"
#include "ui/display.h"
#include "ui/event.h"
#include "ui/object.h"
#include "ui/runtime.h"

namespace tavik {
namespace {

constexpr int32_t kTextPx = 29;

// Keeps the geometry and bubble rectangle last reported by the window, for the tests to compare.
// The font size is the same at each scale, so a scale change cannot bring a different text size
// with it.
struct FakeHost : WindowHost {
  int32_t font_px_for_scale(int32_t) const override { return kTextPx; }
  void set_geometry(const WindowGeometry& g) override { geometry = g; }
  void set_bubble_anchor(int32_t l, int32_t t, int32_t r, int32_t b) override {
    bubble = {l, t, r, b};
  }
  // Counts strokes that arrive with hit false; other touches leave no trace here.
  void on_touch(bool stroke, bool hit, int32_t, int32_t) override {
    if (stroke && !hit) ++strokes;
  }
  vormelind::CharacterView* view() override { return nullptr; }

  WindowGeometry geometry;
  ScreenRect bubble;
  int strokes = 0;
};

class CharacterWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    offscreen_app();
    // If this fails, gtest skips the test body but still calls TearDown.
    ASSERT_TRUE(window_.create(runtime_, &host_));
    // An empty Placement carries no remembered position, so the starting point is worked out from
    // the monitor list.
    MonitorChoice choice = choose_monitor(Placement{}, list_monitors(), 3, false);
    window_.set_scale(choice.scale);
    window_.move_to(choice.x, choice.y);
    window_.show(true);
    // A clickable box over the character's picture.
    box_ = ui::Object::create(window_.display()->screen());
    // The box covers the picture at scale 3, 192 x 288 pixels inside the margins. Its opacity of
    // 128 lets the pixel tests tell plain colour from premultiplied.
    box_->set_pos(window_.geometry().margin_x, window_.geometry().margin_top);
    box_->set_size(64 * 3, 96 * 3);
    box_->set_bg_color(0xFF0000);
    box_->set_bg_opa(128);
    box_->add_event_callback(
        [](ui::Event& e) { ++*static_cast<int*>(e.user_data()); }, ui::EventCode::ShortClicked,
        &clicks_);
    render();
  }

  void TearDown() override { window_.destroy(); }

  // Moves the clock on by 20 ms first, so that the toolkit's refresh is due; window_.render()
  // alone would leave the time standing.
  void render() {
    now_ms_ += 20;
    window_.render();
  }

  // Hands the event straight to the widget. The global position is derived from where the window
  // stands at that moment, so the same local point gives another screen point once a drag has
  // moved the window.
  void mouse(QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* w = window_.widget();
    QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
  }

  // Declared before runtime_, whose clock callback reads it.
  uint32_t now_ms_ = 1000;
  ui::Runtime runtime_{[this] { return now_ms_; }};
  FakeHost host_;
  CharacterWindow window_;
  ui::Object* box_ = nullptr;
  int clicks_ = 0;
  int drag_ends_ = 0;
};

TEST_F(CharacterWindowTest, StandsBottomRightAtScaleThree) {
  EXPECT_EQ(window_.anchor_x(), 1920 - 24 - 63);
  EXPECT_EQ(window_.anchor_y(), 1080);
  QRect r = window_.widget()->geometry();
  // Left is the anchor 1833 less half the 192-pixel picture less the 129 margin, which is 1608;
  // top is 1080 - 276 - 220 = 584. The width 450 is 192 + 2 x 129.
  EXPECT_EQ(r, QRect(1833 - 96 - 129, 1080 - 276 - 220, 450, 719));
  EXPECT_EQ(host_.geometry.height, 719);
  EXPECT_TRUE(window_.widget()->isVisible());
  Qt::WindowFlags flags = window_.widget()->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  // The part of the window inside the work area: the window hangs over the
  // screen's right edge and below its bottom.
  EXPECT_EQ(host_.bubble.left, 0);
  EXPECT_EQ(host_.bubble.top, 0);
  // The window spans 1608 to 2058 but the screen ends at 1920, leaving 312 visible columns;
  // downwards 496 of the 719 rows remain.
  EXPECT_EQ(host_.bubble.right, 1920 - 1608);
  EXPECT_EQ(host_.bubble.bottom, 1080 - 584);
}

TEST_F(CharacterWindowTest, PresentsPremultipliedWithAMaskOfTheVisiblePixels) {
  const WindowGeometry& g = window_.geometry();
  size_t inside = static_cast<size_t>(g.margin_top + 10) * g.width + g.margin_x + 10;
  EXPECT_EQ(window_.pixels()[inside], 0x80FF0000u);
  // Red 255 at opacity 128 becomes 0x80 when premultiplied; pixels() still holds the full 0xFF.
  EXPECT_EQ(window_.shown()[inside], 0x80800000u);
  EXPECT_EQ(window_.shown()[0], 0u);
  std::vector<MaskRect> want = {
      {g.margin_x, g.margin_top, g.margin_x + 192, g.margin_top + 288}};
  EXPECT_EQ(window_.input_mask().rects(), want);

  // Nothing changed: nothing is presented.
  uint32_t presents = window_.presents();
  render();
  render();
  EXPECT_EQ(window_.presents(), presents);
  box_->set_bg_color(0x00FF00);
  render();
  EXPECT_EQ(window_.presents(), presents + 1);
  EXPECT_EQ(window_.shown()[inside], 0x80008000u);
}

// The last frame before a hide, or the first before a show, is put at once;
// an ordinary render waits for the toolkit's refresh period.
TEST_F(CharacterWindowTest, RenderNowPutsAChangeTheRefreshPeriodWouldHold) {
  const WindowGeometry& g = window_.geometry();
  size_t inside = static_cast<size_t>(g.margin_top + 10) * g.width + g.margin_x + 10;
  box_->set_bg_color(0x00FF00);
  render();
  ASSERT_EQ(window_.shown()[inside], 0x80008000u);
  box_->set_bg_opa(0);
  // Bypasses the fixture's render(), so the clock has not moved since the last frame.
  window_.render();
  EXPECT_EQ(window_.shown()[inside], 0x80008000u) << "the refresh is not due yet";
  window_.render_now();
  EXPECT_EQ(window_.shown()[inside], 0u);
}

TEST_F(CharacterWindowTest, PressAndReleaseIsAClick) {
  window_.on_drag_end = [this] { ++drag_ends_; };
  QPoint p(window_.geometry().margin_x + 50, window_.geometry().margin_top + 50);
  mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  int distance = QGuiApplication::styleHints()->startDragDistance();
  // A move of distance + 1 still counts as a click, while the next test starts a drag with
  // distance + 2; together they fix the threshold.
  mouse(QEvent::MouseMove, p + QPoint(distance + 1, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(window_.dragging());
  mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(clicks_, 1);
  EXPECT_EQ(drag_ends_, 0);
}

TEST_F(CharacterWindowTest, MovePastTheDragDistanceIsADragAndNoClick) {
  window_.on_drag_end = [this] { ++drag_ends_; };
  QPoint p(window_.geometry().margin_x + 50, window_.geometry().margin_top + 50);
  int32_t anchor_x = window_.anchor_x();
  mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  int distance = QGuiApplication::styleHints()->startDragDistance();
  mouse(QEvent::MouseMove, p - QPoint(distance + 2, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(window_.dragging());
  mouse(QEvent::MouseMove, p - QPoint(300, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(window_.anchor_x(), anchor_x - 300);
  mouse(QEvent::MouseButtonRelease, p - QPoint(300, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(window_.dragging());
  EXPECT_EQ(drag_ends_, 1);
  EXPECT_EQ(clicks_, 0);
}

TEST_F(CharacterWindowTest, SimulatedDragStaysInTheWorkArea) {
  window_.on_drag_end = [this] { ++drag_ends_; };
  window_.simulate_drag(-200, -100);
  EXPECT_EQ(window_.anchor_x(), 1833 - 200);
  EXPECT_EQ(window_.anchor_y(), 980);
  window_.simulate_drag(5000, 0);
  // 1633 + 5000 lies far off the screen, so the anchor stops at 1857.
  EXPECT_EQ(window_.anchor_x(), 1920 - 63);  // 21 x scale inside the right edge
  EXPECT_EQ(drag_ends_, 2);
  QRect r = window_.widget()->geometry();
  EXPECT_EQ(r.left(), 1857 - 96 - 129);
}

TEST_F(CharacterWindowTest, StrokesBecomeTouches) {
  window_.simulate_shake(100);
  EXPECT_EQ(host_.strokes, 1);
  // Moving over the window with a button held feeds nothing.
  for (int i = 0; i < 12; ++i) {
    // Swings x between 100 and 140 as a stroking hand would; the held right button is what has to
    // keep it from counting.
    QPoint p(100 + (i % 2) * 40, 300);
    mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::RightButton);
  }
  EXPECT_EQ(host_.strokes, 1);
}

TEST_F(CharacterWindowTest, ScaleChangeKeepsTheFeet) {
  window_.set_scale(4);
  EXPECT_EQ(window_.anchor_x(), 1833);
  EXPECT_EQ(window_.anchor_y(), 1080);
  // The window is 150 pixels wide per step of scale, 450 at 3 and 600 at 4, and grows around an
  // anchor that stays put.
  EXPECT_EQ(window_.widget()->width(), 600);
  EXPECT_EQ(host_.geometry.scale, 4);
  render();
  // A rebuild pushes the whole window once.
  EXPECT_EQ(window_.shown().size(), static_cast<size_t>(600) * window_.height());
}

}  // namespace
}  // namespace tavik
