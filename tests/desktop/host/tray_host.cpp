// The smallest tray host a panel can be: it owns the screen's tray
// selection, announces itself as the tray protocol asks and docks every
// icon that asks into a slot of SIDE x SIDE pixels (24 unless given), as
// panels size their icons, printing "ready" once and "docked" for each
// icon. Its slots lie in a row from the screen's top left corner. Runs
// until it is ended.
//   tray_host [SIDE]

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr long kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr int kDefaultSide = 24;
constexpr int kSlots = 10;

}  // namespace

int main(int argc, char** argv) {
  int side = argc > 1 ? std::atoi(argv[1]) : kDefaultSide;
  if (side <= 0) {
    std::fprintf(stderr, "usage: tray_host [SIDE]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "tray_host: no display\n");
    return 2;
  }
  int screen = DefaultScreen(d);
  Window root = RootWindow(d, screen);
  Window tray = XCreateSimpleWindow(d, root, 0, 0, side * kSlots, side, 0, 0, 0x303030);
  std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  Atom selection = XInternAtom(d, name.c_str(), False);
  Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  XSetSelectionOwner(d, selection, tray, CurrentTime);
  if (XGetSelectionOwner(d, selection) != tray) {
    std::fprintf(stderr, "tray_host: another host owns %s\n", name.c_str());
    return 1;
  }
  XMapWindow(d, tray);

  XEvent announce{};
  announce.xclient.type = ClientMessage;
  announce.xclient.window = root;
  announce.xclient.message_type = XInternAtom(d, "MANAGER", False);
  announce.xclient.format = 32;
  announce.xclient.data.l[0] = CurrentTime;
  announce.xclient.data.l[1] = static_cast<long>(selection);
  announce.xclient.data.l[2] = static_cast<long>(tray);
  XSendEvent(d, root, False, StructureNotifyMask, &announce);
  XFlush(d);
  std::printf("ready\n");
  std::fflush(stdout);

  int icons = 0;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != ClientMessage || e.xclient.message_type != opcode) continue;
    if (e.xclient.data.l[1] != kRequestDock) continue;
    auto icon = static_cast<Window>(e.xclient.data.l[2]);
    XReparentWindow(d, icon, tray, side * icons++, 0);
    XResizeWindow(d, icon, side, side);
    XMapWindow(d, icon);
    XFlush(d);
    std::printf("docked\n");
    std::fflush(stdout);
  }
}
