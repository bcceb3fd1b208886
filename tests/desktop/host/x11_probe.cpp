// Looks at a window on an X display from outside, as a user's pointer does.
//   x11_probe wait-map            waits for the first window mapped on the
//                                 root; prints the wall clock then in ns
//   x11_probe check NAME X Y      prints "mapped top hit" for the window
//                                 titled NAME: 1 or 0 each; hit: a pointer
//                                 at window point (X, Y) is over the window

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
  } else {
    std::fprintf(stderr, "usage: x11_probe wait-map | check NAME X Y\n");
  }
  XCloseDisplay(d);
  return code;
}
