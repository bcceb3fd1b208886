#include "desktop/presence/fullscreen_probe.h"

#include <vector>

#include "desktop/window/x11_window.h"

// After Qt: Xlib's macros would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tavik {

namespace {

bool g_x11_failed = false;

// The window in front may be gone by the time it is asked about; Xlib's own
// handler would end the program for that.
int note_x11_error(Display*, XErrorEvent*) {
  g_x11_failed = true;
  return 0;
}

bool has_atom(Display* display, const std::vector<Atom>& atoms, const char* name) {
  Atom wanted = XInternAtom(display, name, False);
  for (Atom atom : atoms) {
    if (atom == wanted) return true;
  }
  return false;
}

Window active_window(Display* display) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Window root = DefaultRootWindow(display);
  Window active = 0;
  if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1,
                         False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && count == 1) {
      active = *reinterpret_cast<const Window*>(data);
    }
    XFree(data);
  }
  return active;
}

void read_window(Display* display, Window window, unsigned long own_window,
                 FullscreenProbe& probe) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return;
  int x = 0;
  int y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
    return;
  }
  if (g_x11_failed) return;
  probe.has_foreground = true;
  probe.left = x;
  probe.top = y;
  probe.right = x + attributes.width;
  probe.bottom = y + attributes.height;
  std::vector<Atom> states = x11_atom_list(display, window, "_NET_WM_STATE");
  probe.zoomed = has_atom(display, states, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                 has_atom(display, states, "_NET_WM_STATE_MAXIMIZED_HORZ");
  std::vector<Atom> types = x11_atom_list(display, window, "_NET_WM_WINDOW_TYPE");
  probe.shell_window = has_atom(display, types, "_NET_WM_WINDOW_TYPE_DESKTOP") ||
                       has_atom(display, types, "_NET_WM_WINDOW_TYPE_DOCK");
  probe.own_window = window == own_window;
}

// Fills the window facts of probe from the window in front (0: none).
void read_front(Display* display, Window window, unsigned long own_window,
                FullscreenProbe& probe) {
  if (window == 0) return;
  XSync(display, False);
  g_x11_failed = false;
  XErrorHandler previous = XSetErrorHandler(note_x11_error);
  read_window(display, window, own_window, probe);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (g_x11_failed) probe.has_foreground = false;
}

void set_monitor(FullscreenProbe& probe, const ScreenRect& monitor) {
  probe.monitor_left = monitor.left;
  probe.monitor_top = monitor.top;
  probe.monitor_right = monitor.right;
  probe.monitor_bottom = monitor.bottom;
}

}  // namespace

FullscreenProbe probe_fullscreen(unsigned long own_window, const ScreenRect& monitor) {
  FullscreenProbe probe;
  set_monitor(probe, monitor);
  Display* display = x11_display();
  if (display == nullptr) return probe;
  read_front(display, active_window(display), own_window, probe);
  return probe;
}

// Marks the probe stale on the server's notices: the root's active window
// changed, or the window in front changed its state, type or geometry, or
// went away. It selects on a connection of its own: X keeps one event mask
// per client and window, and on the toolkit's connection a selection would
// replace the one the toolkit made on the program's own windows (a dialog
// in front would lose its keys and its repaints).
class FullscreenWatch::Connection {
 public:
  explicit Connection(Display* display)
      : display_(display),
        root_(DefaultRootWindow(display)),
        active_atom_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
        state_atom_(XInternAtom(display, "_NET_WM_STATE", False)),
        type_atom_(XInternAtom(display, "_NET_WM_WINDOW_TYPE", False)) {
    XSelectInput(display, root_, PropertyChangeMask);
    XFlush(display);
  }
  ~Connection() { XCloseDisplay(display_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return display_; }

  // Follows the window now in front (0: none).
  void follow(Window window) {
    if (window == front_) return;
    g_x11_failed = false;
    XErrorHandler previous = XSetErrorHandler(note_x11_error);
    if (front_ != 0) XSelectInput(display_, front_, NoEventMask);
    front_ = window;
    if (front_ != 0) XSelectInput(display_, front_, PropertyChangeMask | StructureNotifyMask);
    XSync(display_, False);
    XSetErrorHandler(previous);
  }

  // Reads the notices that came since the last call, without waiting.
  void read_notices() {
    while (XPending(display_) > 0) {
      XEvent event{};
      XNextEvent(display_, &event);
      note(event);
    }
  }

  bool stale = true;

 private:
  void note(const XEvent& event) {
    switch (event.type) {
      case PropertyNotify: {
        const XPropertyEvent& property = event.xproperty;
        if ((property.window == root_ && property.atom == active_atom_) ||
            (property.window == front_ &&
             (property.atom == state_atom_ || property.atom == type_atom_))) {
          stale = true;
        }
        break;
      }
      case ConfigureNotify:
      case UnmapNotify:
        if (event.xany.window == front_) stale = true;
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == front_) {
          front_ = 0;
          stale = true;
        }
        break;
      default:
        break;
    }
  }

  Display* display_;
  Window root_;
  Atom active_atom_;
  Atom state_atom_;
  Atom type_atom_;
  Window front_ = 0;
};

FullscreenWatch::FullscreenWatch() = default;
FullscreenWatch::~FullscreenWatch() = default;

FullscreenProbe FullscreenWatch::probe(unsigned long own_window, const ScreenRect& monitor) {
  if (!connection_ && !unavailable_) {
    Display* toolkit = x11_display();
    Display* own = toolkit != nullptr ? XOpenDisplay(DisplayString(toolkit)) : nullptr;
    if (own != nullptr) connection_ = std::make_unique<Connection>(own);
    unavailable_ = connection_ == nullptr;
  }
  if (!connection_) return probe_fullscreen(own_window, monitor);
  connection_->read_notices();
  if (connection_->stale) {
    connection_->stale = false;
    last_ = FullscreenProbe{};
    Display* display = connection_->display();
    // Followed before it is read, so that no change falls between.
    Window front = active_window(display);
    connection_->follow(front);
    read_front(display, front, own_window, last_);
  }
  FullscreenProbe probe = last_;
  set_monitor(probe, monitor);
  return probe;
}

}  // namespace tavik
