// The smallest tray host a panel can be: it owns the screen's tray
// selection, announces itself as the tray protocol asks and docks every
// icon that asks into a slot of SIDE x SIDE pixels (24 unless given), as
// panels size their icons, printing "ready" once, "docked" for each
// request and "undocked" for each docked icon that ends. Its slots lie in a
// row from the screen's top left corner; an icon that ends frees its slot.
// Runs until it is ended.
//   tray_host [SIDE]

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr long kRequestDock = 0;  // SYSTEM_TRAY_REQUEST_DOCK
constexpr int kDefaultSide = 24;
constexpr int kSlots = 10;

// An icon may end while its request to dock is on its way (the toolkit
// makes it anew when the host announces itself); a panel goes on then.
bool request_failed = false;
int note_error(Display*, XErrorEvent*) {
  request_failed = true;
  return 0;
}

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
  XSetErrorHandler(note_error);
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
  // Icons that end leave the row, as they leave a panel's.
  XSelectInput(d, tray, SubstructureNotifyMask);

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

  std::vector<Window> icons;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == DestroyNotify) {
      auto gone = std::find(icons.begin(), icons.end(), e.xdestroywindow.window);
      if (gone == icons.end()) continue;
      icons.erase(gone);
      std::printf("undocked\n");
      std::fflush(stdout);
      for (size_t i = 0; i < icons.size(); ++i) {
        XMoveWindow(d, icons[i], side * static_cast<int>(i), 0);
      }
      XFlush(d);
      continue;
    }
    if (e.type != ClientMessage || e.xclient.message_type != opcode) continue;
    if (e.xclient.data.l[1] != kRequestDock) continue;
    auto icon = static_cast<Window>(e.xclient.data.l[2]);
    // An icon that asks again (as the toolkit does when it hears the host
    // announce itself) keeps its slot, as panels keep it.
    auto slot = std::find(icons.begin(), icons.end(), icon);
    if (slot == icons.end()) slot = icons.insert(icons.end(), icon);
    request_failed = false;
    XReparentWindow(d, icon, tray, side * static_cast<int>(slot - icons.begin()), 0);
    XResizeWindow(d, icon, side, side);
    XMapWindow(d, icon);
    XSync(d, False);
    if (request_failed) {  // gone before it came: no slot, and no notice of its end
      icons.erase(slot);
      continue;
    }
    std::printf("docked\n");
    std::fflush(stdout);
  }
}
