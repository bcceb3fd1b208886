// Looks at a window on an X display from outside, as a user's pointer does.
//   x11_probe wait-map            waits for the first window mapped on the
//                                 root; prints the wall clock then in ns
//   x11_probe check NAME X Y      prints "mapped top hit" for the window
//                                 titled NAME: 1 or 0 each; hit: a pointer
//                                 at window point (X, Y) is over the window
//   x11_probe pixel NAME X Y      prints the colour the screen shows at
//                                 window point (X, Y) as RRGGBB
//   x11_probe shaped NAME         prints 1 when the window has a bounding
//                                 shape (is cut), else 0
//   x11_probe root RRGGBB         paints the root window in that colour
//   x11_probe close NAME          asks the window titled NAME to close, as
//                                 a window manager's close button does
//   x11_probe move X Y            moves the pointer to screen point (X, Y)
//                                 as a mouse does (XTest)
//   x11_probe stamped-move X Y    the same, and prints the monotonic clock
//                                 (ns) read just before the move
//   x11_probe glide X Y DX MS     moves the pointer from (X, Y) by DX
//                                 pixels to the right, a pixel at a time,
//                                 over MS ms; prints the monotonic clock
//                                 (ns) just before the first and the last
//                                 move
//   x11_probe front               maps a small window and names it the
//                                 active one, as a window manager does
//                                 ("small"); at the next line read from
//                                 stdin it grows to fill the screen
//                                 ("full" and the monotonic clock in ns
//                                 just before), at the line after no
//                                 window is active and it ends ("gone"
//                                 and the clock just before)
//   x11_probe cover               maps a full-screen window, as a video
//                                 player does under a window manager;
//                                 prints "mapped" and stays until ended
//   x11_probe key KEYSYM          presses and releases that key (XTest),
//                                 as a keyboard does
//   x11_probe button down|up      presses or lets go of the left button
//                                 (XTest), as a mouse does
//   x11_probe time                prints the X server's time now (ms)
//   x11_probe over WINDOW         prints 1 when the pointer is over the
//                                 window with that id (inside its shape,
//                                 in whatever frame holds it), else 0;
//                                 exits 0 only for 1
//   x11_probe heights WINDOW      prints "ready" and the height of the
//                                 window with that id, then its height at
//                                 each change, and "gone" once it is
//                                 unmapped or destroyed

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace {

Window find_named(Display* d, Window root, const char* name, bool& top) {
  Window parent_return, root_return;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, root, &root_return, &parent_return, &children, &count)) return 0;
  Window found = 0;
  Window last_mapped = 0;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
      last_mapped = children[i];
    }
    char* title = nullptr;
    if (XFetchName(d, children[i], &title) && title != nullptr) {
      if (std::strcmp(title, name) == 0) found = children[i];
      XFree(title);
    }
  }
  top = found != 0 && found == last_mapped;
  if (children != nullptr) XFree(children);
  return found;
}

int wait_map(Display* d) {
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XFlush(d);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != MapNotify) continue;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    return 0;
  }
}

int check(Display* d, const char* name, int x, int y) {
  Window root = DefaultRootWindow(d);
  bool top = false;
  Window w = find_named(d, root, name, top);
  XWindowAttributes a{};
  bool mapped = w != 0 && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  bool hit = false;
  if (mapped) {
    XWarpPointer(d, None, root, 0, 0, 0, 0, a.x + x, a.y + y);
    XSync(d, False);
    Window root_return, child;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(d, root, &root_return, &child, &rx, &ry, &wx, &wy, &mask);
    hit = child == w;
  }
  std::printf("%d %d %d\n", mapped ? 1 : 0, top ? 1 : 0, hit ? 1 : 0);
  return 0;
}

Window find_mapped(Display* d, const char* name, XWindowAttributes& a) {
  bool top = false;
  Window w = find_named(d, DefaultRootWindow(d), name, top);
  if (w == 0 || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return 0;
  return w;
}

int pixel(Display* d, const char* name, int x, int y) {
  XWindowAttributes a{};
  if (find_mapped(d, name, a) == 0) {
    std::printf("none\n");
    return 1;
  }
  XImage* image = XGetImage(d, DefaultRootWindow(d), a.x + x, a.y + y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  std::printf("%06lx\n", XGetPixel(image, 0, 0) & 0xFFFFFFul);
  XDestroyImage(image);
  return 0;
}

int shaped(Display* d, const char* name) {
  XWindowAttributes a{};
  Window w = find_mapped(d, name, a);
  if (w == 0) {
    std::printf("none\n");
    return 1;
  }
  Bool bounding = False, clip = False;
  int bx, by, cx, cy;
  unsigned bw, bh, cw, ch;
  XShapeQueryExtents(d, w, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch);
  std::printf("%d\n", bounding ? 1 : 0);
  return 0;
}

// As xsetroot does: a one-pixel tile, named in the properties from which
// compositing managers draw the desktop, kept after this client leaves.
int paint_root(Display* d, const char* colour) {
  Window root = DefaultRootWindow(d);
  Pixmap tile = XCreatePixmap(d, root, 1, 1, DefaultDepth(d, DefaultScreen(d)));
  GC gc = XCreateGC(d, tile, 0, nullptr);
  XSetForeground(d, gc, std::strtoul(colour, nullptr, 16));
  XFillRectangle(d, tile, gc, 0, 0, 1, 1);
  XFreeGC(d, gc);
  XSetWindowBackgroundPixmap(d, root, tile);
  XClearWindow(d, root);
  for (const char* name : {"_XROOTPMAP_ID", "_XSETROOT_ID"}) {
    XChangeProperty(d, root, XInternAtom(d, name, False), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&tile), 1);
  }
  XSetCloseDownMode(d, RetainPermanent);
  XSync(d, False);
  return 0;
}

// A cause's stamp, taken once the connection has nothing left to send, just
// before the cause: what comes after it is the program's time.
void print_stamp(Display* d, const char* what) {
  XSync(d, False);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("%s%s%lld\n", what, *what != '\0' ? " " : "",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
}

int move_pointer(Display* d, int x, int y, bool stamped) {
  if (stamped) print_stamp(d, "");
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XSync(d, False);
  return 0;
}

// Never at rest for long: every look at the pointer finds it moved.
int glide(Display* d, int x, int y, int dx, int ms) {
  if (dx <= 0 || ms <= 0) return 2;
  const long step_ns = static_cast<long>(ms) * 1000000L / dx;
  print_stamp(d, "");
  for (int i = 0; i <= dx; ++i) {
    if (i == dx) print_stamp(d, "");
    XTestFakeMotionEvent(d, -1, x + i, y, 0);
    XSync(d, False);
    timespec pause{step_ns / 1000000000L, step_ns % 1000000000L};
    if (i < dx) nanosleep(&pause, nullptr);
  }
  return 0;
}

// Follows the pointer down the tree from the root, as the X server does
// to find the window a press goes to.
int over(Display* d, Window window) {
  Window at = DefaultRootWindow(d);
  Window child = 0;
  Window root_return;
  int rx, ry, wx, wy;
  unsigned mask;
  bool found = false;
  while (XQueryPointer(d, at, &root_return, &child, &rx, &ry, &wx, &wy, &mask) && child != 0) {
    at = child;
    if (at == window) found = true;
  }
  std::printf("%d\n", found ? 1 : 0);
  return found ? 0 : 1;
}

int press_button(Display* d, const char* how) {
  const bool down = std::strcmp(how, "down") == 0;
  if (!down && std::strcmp(how, "up") != 0) return 2;
  XTestFakeButtonEvent(d, 1, down ? True : False, 0);
  XSync(d, False);
  return 0;
}

void set_active(Display* d, Window window) {
  Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  XChangeProperty(d, DefaultRootWindow(d), active, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&window), 1);
  XSync(d, False);
}

// Each step when the caller says, so that it places the cause in the
// program's period.
bool cue() {
  char line[64];
  return std::fgets(line, sizeof line, stdin) != nullptr;
}

int front(Display* d) {
  constexpr unsigned kSmallSide = 200;
  Window root = DefaultRootWindow(d);
  Window window = XCreateSimpleWindow(d, root, 0, 0, kSmallSide, kSmallSide, 0, 0, 0);
  XStoreName(d, window, "FrontWindow");
  XMapWindow(d, window);
  set_active(d, window);
  std::printf("small\n");
  std::fflush(stdout);
  if (!cue()) return 1;
  print_stamp(d, "full");
  XResizeWindow(d, window, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
  XSync(d, False);
  if (!cue()) return 1;
  print_stamp(d, "gone");
  set_active(d, 0);
  XDestroyWindow(d, window);
  XSync(d, False);
  return 0;
}

int cover(Display* d) {
  Window root = DefaultRootWindow(d);
  Window window = XCreateSimpleWindow(d, root, 0, 0, DisplayWidth(d, DefaultScreen(d)),
                                      DisplayHeight(d, DefaultScreen(d)), 0, 0, 0);
  XStoreName(d, window, "Cover");
  // Asked before the first map, the window manager shows it full-screen.
  Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(d, window, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&full), 1);
  XSelectInput(d, window, StructureNotifyMask);
  XMapWindow(d, window);
  XEvent event;
  do {
    XNextEvent(d, &event);
  } while (event.type != MapNotify);
  // Asked as a pager asks, so that focus-stealing rules let it in front.
  XEvent ask{};
  ask.xclient.type = ClientMessage;
  ask.xclient.window = window;
  ask.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  ask.xclient.format = 32;
  ask.xclient.data.l[0] = 2;
  ask.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ask);
  XSync(d, False);
  std::printf("mapped\n");
  std::fflush(stdout);
  for (;;) XNextEvent(d, &event);
}

int press_key(Display* d, const char* name) {
  KeySym sym = XStringToKeysym(name);
  KeyCode code = sym != NoSymbol ? XKeysymToKeycode(d, sym) : 0;
  if (code == 0) return 1;
  XTestFakeKeyEvent(d, code, True, 0);
  XTestFakeKeyEvent(d, code, False, 0);
  XSync(d, False);
  return 0;
}

// The server stamps the notice of a property change with its time.
int server_time(Display* d) {
  Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(d, window, PropertyChangeMask);
  XChangeProperty(d, window, XInternAtom(d, "PROBE_TIME", False), XA_INTEGER, 32, PropModeAppend,
                  nullptr, 0);
  XEvent event;
  XWindowEvent(d, window, PropertyChangeMask, &event);
  std::printf("%lu\n", event.xproperty.time);
  XDestroyWindow(d, window);
  return 0;
}

int heights(Display* d, Window window) {
  XSelectInput(d, window, StructureNotifyMask);
  XWindowAttributes a{};
  // Asked after the selection, so that no change falls between the two.
  if (!XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable) {
    std::printf("gone\n");
    return 1;
  }
  std::printf("ready\n%d\n", a.height);
  std::fflush(stdout);
  int last = a.height;
  for (;;) {
    XEvent e;
    XWindowEvent(d, window, StructureNotifyMask, &e);
    if (e.type == UnmapNotify || e.type == DestroyNotify) break;
    if (e.type != ConfigureNotify || e.xconfigure.height == last) continue;
    last = e.xconfigure.height;
    std::printf("%d\n", last);
    std::fflush(stdout);
  }
  std::printf("gone\n");
  return 0;
}

int close_window(Display* d, const char* name) {
  bool top = false;
  Window w = find_named(d, DefaultRootWindow(d), name, top);
  if (w == 0) return 1;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "x11_probe: no display\n");
    return 2;
  }
  int code = 2;
  if (argc == 2 && std::strcmp(argv[1], "wait-map") == 0) {
    code = wait_map(d);
  } else if (argc == 5 && std::strcmp(argv[1], "check") == 0) {
    code = check(d, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  } else if (argc == 5 && std::strcmp(argv[1], "pixel") == 0) {
    code = pixel(d, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  } else if (argc == 3 && std::strcmp(argv[1], "shaped") == 0) {
    code = shaped(d, argv[2]);
  } else if (argc == 3 && std::strcmp(argv[1], "root") == 0) {
    code = paint_root(d, argv[2]);
  } else if (argc == 4 && std::strcmp(argv[1], "move") == 0) {
    code = move_pointer(d, std::atoi(argv[2]), std::atoi(argv[3]), false);
  } else if (argc == 4 && std::strcmp(argv[1], "stamped-move") == 0) {
    code = move_pointer(d, std::atoi(argv[2]), std::atoi(argv[3]), true);
  } else if (argc == 6 && std::strcmp(argv[1], "glide") == 0) {
    code = glide(d, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  } else if (argc == 3 && std::strcmp(argv[1], "close") == 0) {
    code = close_window(d, argv[2]);
  } else if (argc == 2 && std::strcmp(argv[1], "front") == 0) {
    code = front(d);
  } else if (argc == 2 && std::strcmp(argv[1], "cover") == 0) {
    code = cover(d);
  } else if (argc == 3 && std::strcmp(argv[1], "key") == 0) {
    code = press_key(d, argv[2]);
  } else if (argc == 3 && std::strcmp(argv[1], "button") == 0) {
    code = press_button(d, argv[2]);
  } else if (argc == 3 && std::strcmp(argv[1], "over") == 0) {
    code = over(d, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else if (argc == 2 && std::strcmp(argv[1], "time") == 0) {
    code = server_time(d);
  } else if (argc == 3 && std::strcmp(argv[1], "heights") == 0) {
    code = heights(d, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else {
    std::fprintf(stderr,
                 "usage: x11_probe wait-map | check NAME X Y | pixel NAME X Y | shaped NAME | "
                 "root RRGGBB | close NAME | move X Y | stamped-move X Y | glide X Y DX MS | "
                 "front | cover | "
                 "key KEYSYM | button down|up | time | over WINDOW | heights WINDOW\n");
  }
  XCloseDisplay(d);
  return code;
}
