#include "desktop/window/character_window.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "character/view/character_view.h"
#include "core/platform_services.h"
#include "desktop/window/placement.h"
#include "desktop/window/x11_window.h"
#include "ui/display.h"
#include "ui/input_device.h"
#include "ui/runtime.h"
#include "ui/timer.h"

namespace tavik {

namespace {

// What a window switcher that lists it anyway shows.
constexpr char kWindowTitle[] = "Quillop";
// The point the character looks from, and the distances that count as near,
// in image pixels above and around the feet.
constexpr int32_t kEyesAboveFeet = 45;
constexpr int32_t kNearDistance = 200;
constexpr int32_t kVeryNearDistance = 45;
// A simulated drag grabs the character this far above its feet, in steps.
constexpr int32_t kDragGripAboveFeet = 30;
constexpr int32_t kSimulatedDragSteps = 10;
// A simulated shake: legs of steps of one turn distance, after any lock.
constexpr int32_t kShakeLegs = 8;
constexpr int32_t kShakeStepsPerLeg = 4;
constexpr uint32_t kShakeStartMs = ShakeDetector::kLockMs + 1;
constexpr uint32_t kShakeLegMs = 60;
constexpr uint32_t kShakeStepMs = 15;

QRect to_qrect(const ui::Area& a) { return QRect(a.x1, a.y1, a.width(), a.height()); }

}  // namespace

// The Qt window: paints the premultiplied pixels and hands the mouse on.
class CharacterWindow::Surface final : public QWidget {
 public:
  explicit Surface(CharacterWindow& owner)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
        owner_(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setWindowTitle(QString::fromLatin1(kWindowTitle));
  }

  QImage image;  // over the owner's premultiplied pixels

  // Painted by the X11 surface, the window needs no backing store of the
  // toolkit's: painting on screen without a paint engine keeps it from
  // making one.
  void paint_on_screen() { setAttribute(Qt::WA_PaintOnScreen); }
  QPaintEngine* paintEngine() const override {
    return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (testAttribute(Qt::WA_PaintOnScreen)) return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (image.isNull()) {
      painter.fillRect(event->rect(), Qt::transparent);
      return;
    }
    painter.drawImage(event->rect().topLeft(), image, event->rect());
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    QPoint local = event->position().toPoint();
    QPoint screen = event->globalPosition().toPoint();
    owner_.on_press(local.x(), local.y(), screen.x(), screen.y());
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    QPoint local = event->position().toPoint();
    QPoint screen = event->globalPosition().toPoint();
    bool held = (event->buttons() & (Qt::LeftButton | Qt::RightButton)) != 0;
    owner_.on_move(local.x(), local.y(), screen.x(), screen.y(), held);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      owner_.on_release();
    } else if (event->button() == Qt::RightButton && owner_.on_right_click) {
      QPoint screen = event->globalPosition().toPoint();
      owner_.on_right_click(screen.x(), screen.y());
    }
  }

  void moveEvent(QMoveEvent* event) override {
    owner_.on_window_moved(event->pos().x(), event->pos().y());
  }
  void leaveEvent(QEvent*) override { owner_.on_leave(); }
  void hideEvent(QHideEvent*) override { owner_.on_capture_lost(); }
  // Nobody closes the character from outside.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }

 private:
  CharacterWindow& owner_;
};

CharacterWindow::CharacterWindow() = default;
CharacterWindow::~CharacterWindow() = default;

QWidget* CharacterWindow::widget() const { return surface_.get(); }

bool CharacterWindow::create(ui::Runtime& runtime, WindowHost* host) {
  if (qGuiApp == nullptr) return false;
  host_ = host;
  surface_ = std::make_unique<Surface>(*this);
  surface_->resize(kInitialSize, kInitialSize);
  surface_->move(0, 0);
  // The native window exists from here on, so that its states and input
  // shape can be set before it is first shown.
  x11_set_utility_type(surface_->winId());
  x11_drop_take_focus(surface_->winId());
  x11_set_showing_hints(surface_->winId());
  x11_set_frame_extents(surface_->winId(), 0, 0, 0, 0);
  x11_surface_ = std::make_unique<X11Surface>();
  auto redraw = [this](const MaskRect& part) {
    ui::Area whole = ui::Area::from_size(0, 0, geometry_.width, geometry_.height);
    ui::Area area = to_area(part).intersect(whole);
    if (pixels_ == nullptr || area.empty()) return;
    // The screen now shows pixels newer than those last put.
    changed_.forget();
    put_shown(area);
    x11_surface_->flush();
  };
  if (x11_surface_->attach(surface_->winId(), redraw)) {
    surface_->paint_on_screen();
  } else {
    x11_surface_.reset();
  }
  watch_compositor();
  managed_ = std::make_unique<ManageWatch>();
  managed_->watch(surface_->winId(), [this] {
    if (visible_) tell_window_manager();
  });
  move_settle_ = std::make_unique<QTimer>();
  move_settle_->setSingleShot(true);
  QObject::connect(move_settle_.get(), &QTimer::timeout, [this] { settle_window_manager_move(); });

  if (display_ == nullptr) {
    display_ = &runtime.create_display(kInitialSize, kInitialSize);
    display_->set_user_data(this);
    display_->set_flush_callback(&CharacterWindow::flush_cb);
    display_->refresh_timer().set_period(kRefreshPeriodMs);
    input_ = &runtime.create_input_device(*display_);
    input_->set_user_data(this);
    input_->set_read_callback(&CharacterWindow::read_cb);
  }
  watch_screens();
  return true;
}

void CharacterWindow::destroy() {
  if (display_ != nullptr) display_->set_buffer(nullptr, 0, 0);
  move_settle_.reset();
  managed_.reset();
  compositor_.reset();
  pointer_moves_.reset();
  cursor_still_ = false;
  x11_surface_.reset();
  surface_.reset();
  bits_.clear();
  bits_.shrink_to_fit();
}

void CharacterWindow::watch_screens() {
  QObject* context = surface_.get();
  auto changed = [this] {
    display_changed_ = true;
    if (on_display_change) on_display_change();
  };
  auto watch = [context, changed](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, context, changed);
    QObject::connect(screen, &QScreen::availableGeometryChanged, context, changed);
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, context, changed);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, [watch, changed](QScreen* s) {
    watch(s);
    changed();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context, changed);
  QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, context, changed);
#ifndef QT_NO_SESSIONMANAGER
  QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, context, [this](QSessionManager&) {
    if (on_logoff) on_logoff(true);
  });
#endif
}

// --- Geometry and placement

void CharacterWindow::set_scale(int32_t scale) {
  int32_t text_px = host_ != nullptr ? host_->font_px_for_scale(scale) : 0;
  geometry_ = window_geometry(scale, text_px);
  rebuild_buffers();
  WindowMargins margins = margins_around_kept_part(geometry_);
  x11_set_frame_extents(surface_->winId(), margins.left, margins.right, margins.top,
                        margins.bottom);
  if (host_ != nullptr) host_->set_geometry(geometry_);
  move_to(anchor_x_, anchor_y_);
}

void CharacterWindow::rebuild_buffers() {
  int32_t w = geometry_.width;
  int32_t h = geometry_.height;
  size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  frame_.allocate(count);
  pixels_ = frame_.pixels().data();
  inside_ = frame_.inside();
  display_->set_buffer(pixels_, w, h);
  if (!x11_surface_) {
    bits_.assign(count, 0);
    surface_->image = QImage(reinterpret_cast<uchar*>(bits_.data()), w, h, w * 4,
                             QImage::Format_ARGB32_Premultiplied);
  }
  surface_->resize(w, h);
  mask_.resize(w, h);
  mask_changed_ = true;
  changed_.resize(w, h);
  shape_.resize(w, h);
  shape_changed_ = true;
  full_ = true;
}

ScreenRect CharacterWindow::window_rect() const {
  return window_rect_for_anchor(geometry_, anchor_x_, anchor_y_);
}

void CharacterWindow::move_to(int32_t x, int32_t y) {
  anchor_x_ = x;
  anchor_y_ = y;
  if (!surface_) return;
  ScreenRect rect = window_rect();
  surface_->move(rect.left, rect.top);
  if (visible_ && on_x11()) surface_->raise();  // every move stays on top
  update_bubble_area();
}

void CharacterWindow::update_bubble_area() {
  if (host_ == nullptr) return;
  std::vector<MonitorInfo> monitors = list_monitors();
  int32_t i = nearest_monitor(anchor_x_, anchor_y_ - 1, monitors);
  if (i < 0) return;
  const ScreenRect& work = monitors[static_cast<size_t>(i)].work;
  ScreenRect rect = window_rect();
  auto across = [](int32_t v, int32_t size) { return std::clamp(v, 0, size); };
  host_->set_bubble_anchor(across(work.left - rect.left, geometry_.width),
                           across(work.top - rect.top, geometry_.height),
                           across(work.right - rect.left, geometry_.width),
                           across(work.bottom - rect.top, geometry_.height));
}

void CharacterWindow::show(bool on) {
  if (on == visible_ || !surface_) return;
  visible_ = on;
  if (!on) {
    surface_->hide();
    return;
  }
  x11_set_showing_hints(surface_->winId());
  surface_->show();
  // A window manager that is quick hears it before it shows the window;
  // every one hears it again once it has taken the window on (what comes
  // before that may be lost).
  tell_window_manager();
  // What was drawn while hidden was never put.
  changed_.forget();
  if (x11_surface_) x11_surface_->refresh_event_mask();
  mask_changed_ = true;
  shape_changed_ = true;
  apply_shapes();
  move_to(anchor_x_, anchor_y_);
}

void CharacterWindow::tell_window_manager() {
  const unsigned long id = surface_->winId();
  // marco reads a window's frame only when it changes, not when it takes
  // the window on, and keeps the whole window on the screen until then:
  // told again, and asked again for the place the program chose, it keeps
  // only the part a clamp keeps inside there.
  WindowMargins margins = margins_around_kept_part(geometry_);
  x11_set_frame_extents(id, margins.left, margins.right, margins.top, margins.bottom);
  ScreenRect rect = window_rect();
  x11_move_window(id, rect.left, rect.top);
  // Asked not to activate it, KWin marks it as demanding attention.
  x11_drop_attention(id);
}

// --- Drawing

void CharacterWindow::flush_cb(ui::Display& display, const ui::Area& area) {
  auto* self = static_cast<CharacterWindow*>(display.user_data());
  ++self->flushes_;
  self->dirty_area_ = self->dirty_ ? self->dirty_area_.join(area) : area;
  self->dirty_ = true;
}

uint32_t CharacterWindow::render() {
  if (display_ == nullptr) return ui::Runtime::kNoTimerReady;
  // A held button is read on every turn, so that a long press comes in time.
  if (pressed_) read_pointer();
  uint32_t next_ms = display_->runtime().timer_handler();
  if (dirty_ && pixels_ != nullptr) present();
  return next_ms;
}

uint32_t CharacterWindow::render_now() {
  if (display_ != nullptr) display_->refresh_now();
  return render();
}

void CharacterWindow::present() {
  dirty_ = false;
  ui::Area whole = ui::Area::from_size(0, 0, geometry_.width, geometry_.height);
  ui::Area area = full_ ? whole : dirty_area_.intersect(whole);
  if (!area.empty()) {
    // A cut window takes the mouse only inside its cut, so then the input
    // mask waits.
    AlphaMask& active = opaque_ ? shape_ : mask_;
    bool& active_changed = opaque_ ? shape_changed_ : mask_changed_;
    auto follow_shape = [&](const ui::Area& where, const RowSpan& rows) {
      if (rows.empty()) return;
      if (active.update(pixels_, ui::Area{where.x1, rows.y1, where.x2, rows.y2})) {
        active_changed = true;
      }
    };
    // The toolkit redraws whole objects where few pixels differ; a shape
    // can change only inside the blocks that did. On X11 the pixels are
    // converted only as they are put, after the shapes.
    static const std::vector<MaskRect> kNoParts;
    const std::vector<MaskRect>& parts = x11_surface_ ? changed_.update(pixels_, area) : kNoParts;
    if (x11_surface_) {
      for (const MaskRect& part : parts) {
        const ui::Area where = to_area(part);
        follow_shape(where, track_shape(pixels_, inside_, geometry_.width, where,
                                        active.min_alpha()));
      }
    } else {
      follow_shape(area, present_area(pixels_, inside_, bits_.data(),
                                      geometry_.width, area, opaque_, active.min_alpha()));
    }
    if (visible_) {
      // What the new shape uncovers lies in the area put right after it.
      apply_shapes(true);
      draw(area, parts);
    }
  }
  ++presents_;
  full_ = false;
}

void CharacterWindow::apply_shapes(bool quiet) {
  if (!surface_) return;
  if (mask_changed_ && !opaque_) {
    if (quiet && x11_surface_) {
      x11_surface_->set_input_shape(mask_.rects());
    } else {
      x11_set_input_shape(surface_->winId(), mask_.rects());
    }
  }
  if (shape_changed_ && opaque_) {
    if (quiet && x11_surface_) {
      x11_surface_->set_bounding_shape_quietly(shape_.rects());
    } else {
      x11_set_bounding_shape(surface_->winId(), shape_.rects());
    }
  }
  mask_changed_ = false;
  shape_changed_ = false;
}

void CharacterWindow::draw(const ui::Area& area, const std::vector<MaskRect>& parts) {
  if (!x11_surface_) {
    // Painted when the loop next sleeps, without waiting for the X server.
    surface_->update(to_qrect(area));
    return;
  }
  for (const MaskRect& part : parts) put_shown(to_area(part));
  x11_surface_->flush();
}

void CharacterWindow::put_shown(const ui::Area& whole) {
  // A cut window shows nothing outside its cut: what lies there stays
  // unsent. Should it come inside, its block changed and comes again.
  const ui::Area area = opaque_ ? shape_bounds(pixels_, geometry_.width, whole, kShapeAlpha)
                                : whole;
  if (area.empty()) return;
  const int32_t width = area.width();
  const int32_t band_rows = std::max(1, kBandPixels / width);
  for (int32_t top = area.y1; top <= area.y2; top += band_rows) {
    const ui::Area band{area.x1, top, area.x2, std::min(area.y2, top + band_rows - 1)};
    shown_area(pixels_, geometry_.width, band, opaque_, x11_surface_->room(width, band.height()),
               width);
    x11_surface_->put(band.x1, band.y1);
  }
}

// --- Compositing manager

void CharacterWindow::watch_compositor() {
  if (!on_x11()) return;  // offscreen blends as a compositing manager does
  std::string selection = x11_screen_selection("_NET_WM_CM_S");
  compositor_ = std::make_unique<SelectionWatch>();
  compositor_->watch(selection, [this](bool owned) { set_opaque(!owned); });
  // Asked after the watch starts, so that no change falls in between.
  set_opaque(!x11_selection_owned(selection));
}

void CharacterWindow::set_opaque(bool on) {
  if (on == opaque_ || !surface_) return;
  opaque_ = on;
  sim::log_printf("window: %s\n", on ? "no compositing manager, the window is cut to the picture"
                                     : "a compositing manager blends the window");
  if (on) {
    shape_.update(pixels_, 0, geometry_.height - 1);
    shape_changed_ = true;
    x11_clear_input_shape(surface_->winId());
  } else {
    x11_clear_bounding_shape(surface_->winId());
    mask_.update(pixels_, 0, geometry_.height - 1);
    mask_changed_ = true;
  }
  // Every pixel changes its form; the next turn presents them all.
  full_ = true;
  changed_.forget();
  dirty_ = true;
}

// --- Pointer

void CharacterWindow::read_cb(ui::InputDevice& input, ui::PointerData& data) {
  auto* self = static_cast<CharacterWindow*>(input.user_data());
  data.point = {self->pointer_x_, self->pointer_y_};
  data.pressed = self->pressed_;
}

void CharacterWindow::read_pointer() {
  if (input_ != nullptr) input_->read();
}

void CharacterWindow::reset_pointer() {
  pressed_ = false;
  if (input_ == nullptr) return;
  input_->reset();
  input_->read();
}

void CharacterWindow::on_press(int32_t x, int32_t y, int32_t screen_x, int32_t screen_y) {
  press_point_ = {screen_x, screen_y};
  pointer_x_ = x;
  pointer_y_ = y;
  pressed_ = true;
  press_pending_ = true;
  grab_offset_ = {screen_x - anchor_x_, screen_y - anchor_y_};
  read_pointer();
}

void CharacterWindow::on_move(int32_t x, int32_t y, int32_t screen_x, int32_t screen_y,
                              bool button_held) {
  pointer_x_ = x;
  pointer_y_ = y;
  cursor_near_ = true;
  if (dragging_) {
    drag_to(screen_x, screen_y);
    return;
  }
  if (press_pending_) {
    int32_t distance = QGuiApplication::styleHints()->startDragDistance();
    if (std::abs(screen_x - press_point_.x) > distance + 1 ||
        std::abs(screen_y - press_point_.y) > distance + 1) {
      start_drag(screen_x, screen_y);
    }
    return;
  }
  if (button_held) return;
  stroke_if_shaken(pointer_x_, sim::millis());
}

void CharacterWindow::on_release() {
  press_pending_ = false;
  if (dragging_) {
    end_drag();
    return;
  }
  pressed_ = false;
  read_pointer();
}

void CharacterWindow::simulate_press(int32_t x, int32_t y, uint32_t ms) {
  pointer_x_ = x;
  pointer_y_ = y;
  pressed_ = true;
  press_until_ms = sim::millis() + ms;
  read_pointer();
}

void CharacterWindow::step_simulated_press(uint32_t now_ms) {
  if (press_until_ms != 0 && static_cast<int32_t>(now_ms - press_until_ms) >= 0) {
    pressed_ = false;
    press_until_ms = 0;
    read_pointer();
  }
  // A press still held may become a long press.
  if (pressed_) read_pointer();
}

void CharacterWindow::on_capture_lost() {
  press_pending_ = false;
  if (dragging_) end_drag();
  if (pressed_) reset_pointer();
}

void CharacterWindow::on_leave() { shake_.reset(); }

void CharacterWindow::stroke_if_shaken(int32_t x, uint32_t now_ms) {
  if (shake_.feed(x, geometry_.scale, now_ms) && host_ != nullptr) {
    host_->on_touch(true, false, 0, 0);
  }
}

// --- Dragging

void CharacterWindow::start_drag(int32_t screen_x, int32_t screen_y) {
  dragging_ = true;
  monitors_ = list_monitors();
  reset_pointer();  // a press that became a drag never becomes a click
  last_drag_point_ = {screen_x, screen_y};
  vormelind::CharacterView* view = host_ != nullptr ? host_->view() : nullptr;
  if (view != nullptr) view->set_drag(true, 0, 0, sim::millis());
}

void CharacterWindow::drag_to(int32_t screen_x, int32_t screen_y) {
  int32_t x = screen_x - grab_offset_.x;
  int32_t y = screen_y - grab_offset_.y;
  int32_t i = nearest_monitor(screen_x, screen_y, monitors_);
  if (i >= 0) {
    const MonitorInfo& m = monitors_[static_cast<size_t>(i)];
    clamp_anchor(m.work, geometry_.scale, m.dpi, x, y);
  }
  vormelind::CharacterView* view = host_ != nullptr ? host_->view() : nullptr;
  if (view != nullptr) {
    view->set_drag(true, screen_x - last_drag_point_.x, screen_y - last_drag_point_.y,
                   sim::millis());
  }
  last_drag_point_ = {screen_x, screen_y};
  move_to(x, y);
}

void CharacterWindow::end_drag() {
  dragging_ = false;
  vormelind::CharacterView* view = host_ != nullptr ? host_->view() : nullptr;
  if (view != nullptr) view->set_drag(false, 0, 0, sim::millis());
  if (on_drag_end) on_drag_end();
}

void CharacterWindow::on_window_moved(int32_t left, int32_t top) {
  if (!visible_ || dragging_ || !move_settle_) return;
  ScreenRect put = window_rect();
  // The toolkit also tells of the program's own moves, late ones among
  // them; the X server decides once things are still.
  if (left == put.left && top == put.top) return;
  // Until the shell has placed the character for new screens, the window
  // manager moves it by itself (off a screen that shrank): not the user.
  if (display_changed_) moved_for_display_ = true;
  move_settle_->start(static_cast<int>(kMoveSettleMs));
}

void CharacterWindow::settle_window_manager_move() {
  if (!visible_ || dragging_ || !surface_) return;
  if (x11_pointer_button_held()) {
    move_settle_->start(static_cast<int>(kMoveSettleMs));
    return;
  }
  const bool for_display = moved_for_display_;
  moved_for_display_ = false;
  int32_t left = 0;
  int32_t top = 0;
  if (!x11_window_origin(surface_->winId(), left, top)) return;
  ScreenRect put = window_rect();
  if (left == put.left && top == put.top) return;
  // The feet follow the window to where the window manager left it.
  anchor_x_ += left - put.left;
  anchor_y_ += top - put.top;
  uint32_t now_ms = sim::millis();
  bool repeated = left == moved_to_.x && top == moved_to_.y && now_ms - moved_ms_ < kMoveRepeatMs;
  moved_to_ = {left, top};
  moved_ms_ = now_ms;
  if (repeated) {
    update_bubble_area();
    return;
  }
  // Kept inside as a drag's steps are, before the drop takes the place.
  int32_t x = anchor_x_;
  int32_t y = anchor_y_;
  std::vector<MonitorInfo> monitors = list_monitors();
  int32_t i = nearest_monitor(x, y, monitors);
  if (i >= 0) {
    const MonitorInfo& m = monitors[static_cast<size_t>(i)];
    clamp_anchor(m.work, geometry_.scale, m.dpi, x, y);
  }
  move_to(x, y);
  // No drop: the place stays the user's, and the shell places the
  // character for the new screens.
  if (for_display) return;
  end_drag();
}

void CharacterWindow::simulate_drag(int32_t dx, int32_t dy) {
  int32_t grip = kDragGripAboveFeet * geometry_.scale;
  int32_t x0 = anchor_x_;
  int32_t y0 = anchor_y_ - grip;
  grab_offset_ = {0, -grip};
  start_drag(x0, y0);
  for (int32_t k = 1; k <= kSimulatedDragSteps; ++k) {
    drag_to(x0 + k * dx / kSimulatedDragSteps, y0 + k * dy / kSimulatedDragSteps);
  }
  if (dragging_) end_drag();
}

void CharacterWindow::simulate_shake(int32_t x) {
  int32_t s = geometry_.scale;
  int32_t turn = ShakeDetector::kTurnInImagePixels * s;
  uint32_t start_ms = sim::millis() + kShakeStartMs;
  for (int32_t leg = 0; leg < kShakeLegs; ++leg) {
    for (int32_t step = 0; step < kShakeStepsPerLeg; ++step) {
      int32_t position = leg % 2 == 0 ? x + turn * step : x + 3 * turn - turn * step;
      uint32_t at_ms = start_ms + kShakeLegMs * leg + kShakeStepMs * step;
      stroke_if_shaken(position, at_ms);
    }
  }
}

// --- Cursor attention

uint32_t CharacterWindow::next_cursor_check_in(uint32_t now_ms) const {
  if (!cursor_near_ || !visible_ || dragging_) return UINT32_MAX;
  const uint32_t since = now_ms - last_cursor_ms_;
  return since >= kCursorCheckMs ? 0 : kCursorCheckMs - since;
}

void CharacterWindow::track_cursor(uint32_t now_ms) {
  const uint32_t every = cursor_near_ ? kCursorCheckMs : kFarCursorCheckMs;
  if (now_ms - last_cursor_ms_ < every || !visible_ || dragging_ || cursor_still_) return;
  last_cursor_ms_ = now_ms;
  QPoint cursor = QCursor::pos();
  bool moved = cursor.x() != last_cursor_.x || cursor.y() != last_cursor_.y;
  last_cursor_ = {cursor.x(), cursor.y()};

  int32_t s = geometry_.scale;
  int64_t dx = int64_t{cursor.x()} - anchor_x_;
  int64_t dy = int64_t{cursor.y()} - (int64_t{anchor_y_} - kEyesAboveFeet * s);
  int64_t d2 = dx * dx + dy * dy;
  int64_t near = int64_t{kNearDistance} * s;
  int64_t very_near = int64_t{kVeryNearDistance} * s;
  // A pointer that moves, or rests near, may matter at the next look.
  cursor_near_ = moved || d2 < near * near;
  if (!cursor_near_) watch_pointer_moves();
  if (!attention_.observe(moved, d2 < near * near, d2 < very_near * very_near, now_ms)) return;
  vormelind::CharacterView* view = host_ != nullptr ? host_->view() : nullptr;
  if (view == nullptr) return;
  ++cursor_looks_;
  last_look_ms_ = now_ms;
  view->look_at(cursor.x() - anchor_x_ + kFeetX * s + geometry_.margin_x,
                cursor.y() - anchor_y_ + kFeetY * s + geometry_.margin_top, now_ms);
}

void CharacterWindow::watch_pointer_moves() {
  if (!pointer_moves_) pointer_moves_ = std::make_unique<PointerMoveWatch>();
  cursor_still_ = pointer_moves_->arm([this] {
    cursor_still_ = false;
    // What the looks skipped meanwhile would have seen: the pointer far.
    attention_.observe(false, false, false, sim::millis());
    // A pointer that moves may matter at the next look.
    cursor_near_ = true;
    if (on_pointer_moved) on_pointer_moved();
  });
}

}  // namespace tavik
