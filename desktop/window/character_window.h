#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "desktop/window/frame_memory.h"
#include "desktop/window/monitor_info.h"
#include "desktop/window/pointer_gestures.h"
#include "desktop/window/window_geometry.h"
#include "desktop/window/window_pixels.h"
#include "ui/area.h"

class QTimer;
class QWidget;

namespace tavik {
class ManageWatch;
class PointerMoveWatch;
class SelectionWatch;
class X11Surface;
}  // namespace tavik

namespace ui {
class Display;
class InputDevice;
class Runtime;
struct PointerData;
}  // namespace ui

namespace vormelind {
class CharacterView;
}  // namespace vormelind

namespace tavik {

// What the character window needs of the core: the text size that sizes the
// window, where the speech bubble may go, strokes, and the character view
// that follows drags and the cursor. The shell implements it over the App.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual int32_t font_px_for_scale(int32_t scale) const = 0;
  virtual void set_geometry(const WindowGeometry& geometry) = 0;
  // The part of the window inside the work area, window coordinates.
  virtual void set_bubble_anchor(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  virtual void on_touch(bool stroke, bool hit, int32_t x, int32_t y) = 0;
  // Null while there is no view.
  virtual vormelind::CharacterView* view() = 0;
};

// The character's borderless window: always on top, never focused, without
// a task bar entry, transparent and click-through wherever the picture is.
// The toolkit draws the whole user interface straight into `pixels`; the
// window pushes only the union of the changed areas to the screen,
// premultiplied while a compositing manager blends it, else opaque and cut
// to the picture's shape; it follows the compositing manager as it comes
// and goes. It feeds the mouse to the toolkit's pointer, drags the
// character within the work areas, detects strokes and lets the character
// look at the cursor. Positioned by its anchor, the screen point of the
// character's feet. Main thread only.
class CharacterWindow {
 public:
  // How long the toolkit waits between refreshes of the window.
  static constexpr uint32_t kRefreshPeriodMs = 12;
  static constexpr uint32_t kCursorCheckMs = 125;
  // A pointer that rests far from the character is looked at this seldom,
  // and only when the loop wakes for something else.
  static constexpr uint32_t kFarCursorCheckMs = 500;
  static constexpr int32_t kInitialSize = 10;
  // On X11 the shown pixels go to the screen through a buffer this large,
  // band by band, not through a second picture of the whole window.
  static constexpr int32_t kBandPixels = 16 * 1024;
  // A move the window manager makes counts as done once the window has
  // stood this long with no mouse button held.
  static constexpr uint32_t kMoveSettleMs = 300;
  // A window manager that puts the window back within this long, where it
  // had left it before the program placed it, keeps it there: ending the
  // move again would only start the same exchange over.
  static constexpr uint32_t kMoveRepeatMs = 2000;

  CharacterWindow();
  ~CharacterWindow();
  CharacterWindow(const CharacterWindow&) = delete;
  CharacterWindow& operator=(const CharacterWindow&) = delete;

  // Creates the hidden 10 x 10 window and the toolkit's display and pointer.
  bool create(ui::Runtime& runtime, WindowHost* host);
  void destroy();

  void set_scale(int32_t scale);
  void move_to(int32_t x, int32_t y);
  void show(bool on);
  // Runs the toolkit's timers, presents what changed; gives the ms until the
  // toolkit's next timer.
  uint32_t render();
  // As render, but the toolkit redraws at once, not at its next refresh: for
  // a frame that must be on the window before it is shown or hidden.
  uint32_t render_now();
  void track_cursor(uint32_t now_ms);
  // Milliseconds until track_cursor looks again at a pointer that moves or
  // rests near the character; UINT32_MAX while it rests far.
  uint32_t next_cursor_check_in(uint32_t now_ms) const;
  // How often the character turned to look at the pointer, for the test API.
  int32_t cursor_looks() const { return cursor_looks_; }
  // When the character last looked at the pointer; -1 for never.
  int64_t last_look_ms() const { return last_look_ms_; }
  ScreenRect window_rect() const;

  // The same paths as a real drag and stroke, for the test API.
  void simulate_drag(int32_t dx, int32_t dy);
  void simulate_shake(int32_t x);
  // A left-button press at a window point that lasts ms; the tick's
  // step_simulated_press releases it once its time has come.
  void simulate_press(int32_t x, int32_t y, uint32_t ms);
  void step_simulated_press(uint32_t now_ms);

  std::function<void()> on_drag_end;
  std::function<void()> on_display_change;
  // The shell has placed the character for the screens as they are now.
  void display_change_handled() { display_changed_ = false; }
  std::function<void(int32_t x, int32_t y)> on_right_click;
  std::function<void(bool really)> on_logoff;
  // The pointer moved after resting far: its look is due now, whatever else
  // the loop waits for.
  std::function<void()> on_pointer_moved;

  // --- State the shell and the test API read
  bool created() const { return surface_ != nullptr; }
  // The Qt widget, null until created.
  QWidget* widget() const;
  ui::Display* display() const { return display_; }
  ui::InputDevice* input() const { return input_; }
  const WindowGeometry& geometry() const { return geometry_; }
  int32_t scale() const { return geometry_.scale; }
  int32_t width() const { return geometry_.width; }
  int32_t height() const { return geometry_.height; }
  int32_t anchor_x() const { return anchor_x_; }
  int32_t anchor_y() const { return anchor_y_; }
  bool visible() const { return visible_; }
  bool dragging() const { return dragging_; }
  std::span<const uint32_t> pixels() const { return frame_.pixels(); }
  // The premultiplied pixels the screen shows, where the toolkit paints
  // them (offscreen); empty on X11.
  const std::vector<uint32_t>& shown() const { return bits_; }
  const AlphaMask& input_mask() const { return mask_; }
  // True without a compositing manager: opaque inside the bounding shape.
  bool opaque() const { return opaque_; }
  const AlphaMask& bounding_shape() const { return shape_; }
  uint32_t flushes() const { return flushes_; }
  uint32_t presents() const { return presents_; }
  uint32_t press_until_ms = 0;  // the end of a press made by the test API

 private:
  class Surface;
  friend class Surface;

  static void flush_cb(ui::Display& display, const ui::Area& area);
  static void read_cb(ui::InputDevice& input, ui::PointerData& data);

  void rebuild_buffers();
  void present();
  // quiet: from a present, whose put follows and whose flush sends the
  // shapes too; the parts a new shape uncovers are in that put.
  void apply_shapes(bool quiet = false);
  // Puts the changed parts of the area on the X11 surface, or has the
  // toolkit paint the whole area.
  void draw(const ui::Area& area, const std::vector<MaskRect>& parts);
  // Converts the area band by band and puts it on the X11 surface; a cut
  // window only the part that reaches inside its cut.
  void put_shown(const ui::Area& whole);
  void watch_compositor();
  void set_opaque(bool on);
  void update_bubble_area();
  void watch_screens();
  // What window managers need to hear of the window being shown: the part
  // of it to keep on the screen, the place the program chose and that it
  // wants no attention.
  void tell_window_manager();

  // Mouse messages from the surface; positions in window and screen pixels.
  void on_press(int32_t x, int32_t y, int32_t screen_x, int32_t screen_y);
  void on_move(int32_t x, int32_t y, int32_t screen_x, int32_t screen_y, bool button_held);
  void on_release();
  void on_capture_lost();
  void on_leave();

  void start_drag(int32_t screen_x, int32_t screen_y);
  void drag_to(int32_t screen_x, int32_t screen_y);
  void end_drag();
  // The window manager moved the window (the user's Alt+drag, its window
  // menu): once the move has settled it ends as the program's own drag.
  void on_window_moved(int32_t left, int32_t top);
  void settle_window_manager_move();
  void read_pointer();
  void reset_pointer();
  // Until the pointer moves, track_cursor need not ask where it is.
  void watch_pointer_moves();
  void stroke_if_shaken(int32_t x, uint32_t now_ms);

  std::unique_ptr<Surface> surface_;
  WindowHost* host_ = nullptr;
  ui::Display* display_ = nullptr;
  ui::InputDevice* input_ = nullptr;
  WindowGeometry geometry_;
  FrameMemory frame_;  // the toolkit draws here
  uint32_t* pixels_ = nullptr;
  std::vector<uint32_t> bits_;  // for the toolkit to paint from
  uint8_t* inside_ = nullptr;  // in the active shape when last presented
  ChangedBlocks changed_;  // what the X11 surface last put
  AlphaMask mask_;
  bool mask_changed_ = false;
  AlphaMask shape_{kShapeAlpha};
  bool shape_changed_ = false;
  bool opaque_ = false;
  std::unique_ptr<SelectionWatch> compositor_;
  std::unique_ptr<X11Surface> x11_surface_;  // null where the toolkit paints
  bool dirty_ = false;
  bool full_ = false;
  ui::Area dirty_area_;
  int32_t anchor_x_ = 0;
  int32_t anchor_y_ = 0;
  bool visible_ = false;
  uint32_t flushes_ = 0;
  uint32_t presents_ = 0;
  int32_t pointer_x_ = 0;
  int32_t pointer_y_ = 0;
  bool pressed_ = false;
  bool press_pending_ = false;
  bool dragging_ = false;
  std::vector<MonitorInfo> monitors_;
  ui::Point press_point_;
  ui::Point grab_offset_;
  ui::Point last_drag_point_;
  ShakeDetector shake_;
  CursorAttention attention_;
  ui::Point last_cursor_;
  uint32_t last_cursor_ms_ = 0;
  bool cursor_near_ = true;  // moving or near at the last look
  // Far and still at the last look, and the X server has not told of a
  // move since: no need to ask where the pointer is.
  bool cursor_still_ = false;
  int32_t cursor_looks_ = 0;
  int64_t last_look_ms_ = -1;
  std::unique_ptr<PointerMoveWatch> pointer_moves_;
  std::unique_ptr<ManageWatch> managed_;
  std::unique_ptr<QTimer> move_settle_;
  ui::Point moved_to_{INT32_MIN, INT32_MIN};  // where the window manager last left it
  bool display_changed_ = false;    // the screens changed; the shell has not placed it yet
  bool moved_for_display_ = false;  // the window manager's move answers that change
  uint32_t moved_ms_ = 0;
};

}  // namespace tavik
