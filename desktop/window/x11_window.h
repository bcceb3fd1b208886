#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/window/window_pixels.h"

struct _XDisplay;  // Xlib's Display

// The X11 details of the character window and the tray that Qt has no call
// for. On any other platform (offscreen) these do nothing.
namespace tavik {

class SharedPictures;

bool on_x11();
// Qt's own connection to the X server; null on any other platform.
_XDisplay* x11_display();
// The atoms of a window's list property (such as _NET_WM_STATE); empty
// when it has none.
std::vector<unsigned long> x11_atom_list(_XDisplay* display, unsigned long window,
                                         const char* property);
// Keeps a window about to be shown out of task bars and pagers and on every
// workspace. Window managers drop these hints when a window is hidden, so
// this goes before every showing.
void x11_set_showing_hints(unsigned long window);
// Declares the window's edges around an inner part as its own frame, as
// windows that draw their own decorations declare their shadow. Compositors
// then draw no shadow around it (its picture has one where it belongs), and
// window managers that keep a new window on the screen (xfwm4) keep only
// the inner part there, so the window maps where it was put.
void x11_set_frame_extents(unsigned long window, int32_t left, int32_t right, int32_t top,
                           int32_t bottom);
// A utility window, as the toolkit makes its tool windows, but without the
// toolkit's WM_TRANSIENT_FOR naming the program's group leader: KWin puts
// a window with that on one workspace only, whatever it asks for.
void x11_set_utility_type(unsigned long window);
// A dialog to the window manager, for a window the toolkit makes a plain
// one, so that it names no window it belongs to: the toolkit's dialogs name
// the program's group leader, which marco refuses and KWin takes as the
// whole group, whose character is on every workspace.
void x11_set_dialog_type(unsigned long window);
// Takes WM_TAKE_FOCUS out of the protocols of a window that takes no input.
// With it the toolkit's window reads as one that gives itself the focus,
// and xfwm4 makes it the active window after a click on it or once the
// last other window closes. For a window not yet mapped.
void x11_drop_take_focus(unsigned long window);
// Asks the window manager to move the window's top left corner there, even
// where the toolkit believes it is there already.
void x11_move_window(unsigned long window, int32_t x, int32_t y);
// Asks the window manager to take back the demand for attention it puts on
// a window that asked not to be activated when it was mapped (KWin does).
void x11_drop_attention(unsigned long window);
// Where the X server has the window's top left corner, in screen pixels;
// false off X11.
bool x11_window_origin(unsigned long window, int32_t& x, int32_t& y);
// Whether a mouse button is held anywhere on the screen; false off X11.
bool x11_pointer_button_held();
// Only these rectangles of the window take the mouse; the rest lets clicks
// through to whatever lies below.
void x11_set_input_shape(unsigned long window, const std::vector<MaskRect>& rects);
// The whole window takes the mouse again, wherever its bounding shape lets it.
void x11_clear_input_shape(unsigned long window);
// Only these rectangles of the window are drawn; what lies below shows
// everywhere else. The second call makes the whole window drawn again.
void x11_set_bounding_shape(unsigned long window, const std::vector<MaskRect>& rects);
void x11_clear_bounding_shape(unsigned long window);

// Puts a window's premultiplied 32-bit pixels on the screen straight from
// the program's buffers: no copy into the toolkit's backing store and no
// wait for the X server after each picture, as the toolkit's shared-memory
// path needs; through memory shared with the server where it can. Parts the
// server lost (exposed) are asked for again through `on_expose`; the
// toolkit never paints the window. Main thread only.
class X11Surface {
 public:
  X11Surface();
  ~X11Surface();
  X11Surface(const X11Surface&) = delete;
  X11Surface& operator=(const X11Surface&) = delete;

  // False off X11 or for a window without 24 or 32 bits a pixel; the toolkit
  // paints then.
  bool attach(unsigned long window, std::function<void(const MaskRect& part)> on_expose);
  bool attached() const { return window_ != 0; }
  // Room for a picture of width x height words, row after row, which the
  // next `put` puts on the window; valid until then.
  uint32_t* room(int32_t width, int32_t height);
  // Puts the picture in the room at x, y of the window; it goes out with
  // the next flush.
  void put(int32_t x, int32_t y);
  void flush();
  // The bounding shape, without the server's notices for the parts it
  // uncovers: the caller puts those with the next `put`. The server is held
  // for these few requests, so that no other exposure falls between. They
  // go out with the `flush` after that put, in one write.
  void set_bounding_shape_quietly(const std::vector<MaskRect>& rects);
  // The input shape, sent with the next `flush` rather than in a write of
  // its own.
  void set_input_shape(const std::vector<MaskRect>& rects);
  // Reads the window's event mask again (the toolkit may change it on showing).
  void refresh_event_mask();

 private:
  class Filter;
  unsigned long window_ = 0;
  void* gc_ = nullptr;  // Xlib's GC
  int depth_ = 0;
  long event_mask_ = 0;
  std::unique_ptr<Filter> filter_;
  std::unique_ptr<SharedPictures> shared_;  // null where the server shares no memory
  std::vector<uint32_t> own_room_;  // the room without it
  uint32_t* room_ = nullptr;
  int32_t room_width_ = 0;
  int32_t room_height_ = 0;
};

// The name of a selection that the managers of the default screen own:
// prefix "_NET_WM_CM_S" gives the compositing manager's, "_NET_SYSTEM_TRAY_S"
// the tray host's.
std::string x11_screen_selection(const char* prefix);
// Whether anyone owns the selection now; false off X11.
bool x11_selection_owned(const std::string& name);

// Calls back whenever the owner of a watched selection comes or goes, from
// the X server's own notices (no polling). Main thread only.
class SelectionWatch {
 public:
  SelectionWatch();
  ~SelectionWatch();
  SelectionWatch(const SelectionWatch&) = delete;
  SelectionWatch& operator=(const SelectionWatch&) = delete;

  // False off X11 or when the server cannot tell (no XFixes).
  bool watch(const std::string& name, std::function<void(bool owned)> on_change);

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

// Calls back each time a window manager takes the window on (gives it the
// normal state, WM_STATE), from the X server's notices of the window's
// properties, which the toolkit asks for anyway: no polling. Only from then
// on does the window manager hear of changes to the window. Main thread
// only.
class ManageWatch {
 public:
  ManageWatch();
  ~ManageWatch();
  ManageWatch(const ManageWatch&) = delete;
  ManageWatch& operator=(const ManageWatch&) = delete;

  // False off X11.
  bool watch(unsigned long window, std::function<void()> on_managed);

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
};

// Tells of the pointer's next move anywhere on the screen, from the X
// server's raw motion notices (no polling): after `arm`, `on_move` is called
// once, at the first move, and the server sends no more until the next
// `arm`. Main thread only.
class PointerMoveWatch {
 public:
  PointerMoveWatch();
  ~PointerMoveWatch();
  PointerMoveWatch(const PointerMoveWatch&) = delete;
  PointerMoveWatch& operator=(const PointerMoveWatch&) = delete;

  // False off X11 or without XInput 2: the caller looks for itself then.
  bool arm(std::function<void()> on_move);

 private:
  class Filter;
  std::unique_ptr<Filter> filter_;
  bool unavailable_ = false;
};

}  // namespace tavik
