/*
 * Describes the active window for the fullscreen test by asking the X server. probe_fullscreen
 * fills in the monitor, finds the window through the root window's property, and lets read_window
 * add bounds, states and type. Because that window can vanish between two requests, the reading
 * runs under a temporary error handler that sets a shared flag, and a set flag discards the
 * window.
 */
#include "desktop/fullscreen_probe.h"

#include <vector>

#include "desktop/x11_window.h"

// After Qt: Xlib's macros would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tavik {

namespace {

// A global because Xlib passes the handler no caller data; it must be cleared before each reading.
bool g_x11_failed = false;

// The window in front may be gone by the time it is asked about; Xlib's own
// handler would end the program for that.
int note_x11_error(Display*, XErrorEvent*) {
  g_x11_failed = true;
  return 0;
}

std::vector<Atom> atom_list(Display* display, Window window, const char* property) {
  std::vector<Atom> atoms;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False,
                         XA_ATOM, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib delivers format 32 items as C longs, also where a long has 64 bits, so the data can be
    // read directly as Atom values. Another type or format yields an empty list, but the buffer
    // still has to be freed.
    if (type == XA_ATOM && format == 32) {
      const auto* values = reinterpret_cast<const Atom*>(data);
      atoms.assign(values, values + count);
    }
    XFree(data);
  }
  return atoms;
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
  // The attributes give a position relative to the parent, which may be a window manager's frame;
  // translating the window's origin gives root coordinates instead.
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
    return;
  }
  // Both calls above wait for the server's reply, so an error of theirs has already set the flag.
  if (g_x11_failed) return;
  probe.has_foreground = true;
  probe.left = x;
  probe.top = y;
  // Right and bottom lie just past the window: x = 100 with a width of 800 gives 900.
  probe.right = x + attributes.width;
  probe.bottom = y + attributes.height;
  std::vector<Atom> states = atom_list(display, window, "_NET_WM_STATE");
  probe.zoomed = has_atom(display, states, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                 has_atom(display, states, "_NET_WM_STATE_MAXIMIZED_HORZ");
  std::vector<Atom> types = atom_list(display, window, "_NET_WM_WINDOW_TYPE");
  probe.shell_window = has_atom(display, types, "_NET_WM_WINDOW_TYPE_DESKTOP") ||
                       has_atom(display, types, "_NET_WM_WINDOW_TYPE_DOCK");
  probe.own_window = window == own_window;
}

}  // namespace

FullscreenProbe probe_fullscreen(unsigned long own_window, const ScreenRect& monitor) {
  FullscreenProbe probe;
  probe.monitor_left = monitor.left;
  probe.monitor_top = monitor.top;
  probe.monitor_right = monitor.right;
  probe.monitor_bottom = monitor.bottom;
  Display* display = x11_display();
  if (display == nullptr) return probe;
  Window window = active_window(display);
  if (window == 0) return probe;
  // Flushes out errors of earlier requests while the previous handler is still installed, so that
  // they are not blamed on this window.
  XSync(display, False);
  g_x11_failed = false;
  XErrorHandler previous = XSetErrorHandler(note_x11_error);
  read_window(display, window, own_window, probe);
  // Errors still on their way must arrive before the previous handler returns, as that one may end
  // the program.
  XSync(display, False);
  XSetErrorHandler(previous);
  // The window may have vanished after has_foreground was set, leaving the other fields half
  // filled.
  if (g_x11_failed) probe.has_foreground = false;
  return probe;
}

}  // namespace tavik
