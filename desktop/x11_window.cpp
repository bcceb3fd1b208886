/*
 * Sends window shapes, taskbar hints and selection queries to the X server over Qt's own
 * connection. The functions get that connection from x11_display(), and without one the window
 * calls do nothing. SelectionWatch installs a single native event filter at its first successful
 * watch() and asks XFixes for notices. Those come back through Qt's event dispatch to the filter,
 * which compares the selection atom and runs the matching callbacks.
 */
#include "desktop/x11_window.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <cstring>

// After Qt: Xlib's macros (None, Bool, Status) would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace tavik {

namespace {

// The parts of XFixes' selection notice that matter here, as the X server
// sends it (Qt hands on the raw event).
struct SelectionNotice {
  // Order and widths must match the start of the raw event, 16 bytes without padding, because the
  // filter fills this struct with memcpy.
  uint8_t response_type;
  uint8_t subtype;
  uint16_t sequence;
  uint32_t window;
  uint32_t owner;
  uint32_t selection;
};

// Events with this bit set were sent by another client, not the server.
constexpr uint8_t kSentEventBit = 0x80;

// XRectangle holds 16-bit values, so coordinates have to fit. Right and bottom are exclusive: {10,
// 3, 14, 6} becomes x 10, y 3, width 4, height 3.
std::vector<XRectangle> to_xrects(const std::vector<MaskRect>& rects) {
  std::vector<XRectangle> shape;
  shape.reserve(rects.size());
  for (const MaskRect& r : rects) {
    shape.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                     static_cast<unsigned short>(r.right - r.left),
                     static_cast<unsigned short>(r.bottom - r.top)});
  }
  return shape;
}

void set_shape(unsigned long window, int kind, const std::vector<MaskRect>& rects) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  std::vector<XRectangle> shape = to_xrects(rects);
  // The rectangles come in bands of equal top and bottom, sorted by x.
  XShapeCombineRectangles(display, window, kind, 0, 0, shape.data(),
                          static_cast<int>(shape.size()), ShapeSet, YXBanded);
  // Xlib buffers requests; without the flush the new shape could wait until something else is
  // sent.
  XFlush(display);
}

}  // namespace

Display* x11_display() {
  if (!on_x11()) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

bool on_x11() {
  // The null test covers calls made while no application object exists and also guards the use of
  // qGuiApp in x11_display().
  return qGuiApp != nullptr && QGuiApplication::platformName() == QLatin1String("xcb");
}

void x11_keep_off_taskbar(unsigned long window) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  // Qt keeps the states it finds here when it adds its own at mapping time.
  Atom states[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                   XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
  // Format 32 makes Xlib read long-sized items, which is what Atom is, even where a long has 64
  // bits. Appending leaves states that are already set in place.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeAppend, reinterpret_cast<unsigned char*>(states), 2);
  XFlush(display);
}

void x11_set_input_shape(unsigned long window, const std::vector<MaskRect>& rects) {
  set_shape(window, ShapeInput, rects);
}

void x11_set_bounding_shape(unsigned long window, const std::vector<MaskRect>& rects) {
  set_shape(window, ShapeBounding, rects);
}

void x11_clear_bounding_shape(unsigned long window) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  // The last zero is None as the mask, which removes the shape. An empty rectangle list would
  // instead leave nothing of the window drawn.
  XShapeCombineMask(display, window, ShapeBounding, 0, 0, 0, ShapeSet);
  XFlush(display);
}

std::string x11_screen_selection(const char* prefix) {
  Display* display = x11_display();
  int screen = display != nullptr ? DefaultScreen(display) : 0;
  return std::string(prefix) + std::to_string(screen);
}

bool x11_selection_owned(const std::string& name) {
  Display* display = x11_display();
  if (display == nullptr) return false;
  Atom atom = XInternAtom(display, name.c_str(), False);
  return XGetSelectionOwner(display, atom) != 0;
}

class SelectionWatch::Filter final : public QAbstractNativeEventFilter {
 public:
  struct Watched {
    Atom atom;
    std::function<void(bool owned)> on_change;
  };

  explicit Filter(int event_base) : event_base_(event_base) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~Filter() override {
    // The filter can outlive the application object, and then there is nothing to unregister from.
    if (QCoreApplication::instance() != nullptr) {
      QCoreApplication::instance()->removeNativeEventFilter(this);
    }
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    SelectionNotice notice;
    std::memcpy(&notice, message, sizeof notice);
    // XFixesSelectionNotify is 0, so with an event base of 87 both 87 and 215 (87 plus the sent
    // bit) match.
    if ((notice.response_type & ~kSentEventBit) != event_base_ + XFixesSelectionNotify) {
      return false;
    }
    // A callback may add to the list; the copy keeps this loop safe.
    std::vector<Watched> now = watched;
    for (const Watched& w : now) {
      // Owner 0 is None, meaning the selection is free. A name watched twice runs both callbacks.
      if (w.atom == notice.selection) w.on_change(notice.owner != 0);
    }
    return false;  // Qt's clipboard may want the same notices
  }

  std::vector<Watched> watched;

 private:
  int event_base_;
};

// Defined here because unique_ptr can delete Filter only where the class is complete.
SelectionWatch::SelectionWatch() = default;
SelectionWatch::~SelectionWatch() = default;

// Reports changes only, not the present state; a caller who needs that asks x11_selection_owned()
// as well.
bool SelectionWatch::watch(const std::string& name, std::function<void(bool owned)> on_change) {
  Display* display = x11_display();
  if (display == nullptr) return false;
  if (!filter_) {
    int event_base = 0;
    int error_base = 0;
    int major = 5;
    int minor = 0;
    // Failure leaves filter_ empty, so a later watch() tries again.
    if (!XFixesQueryExtension(display, &event_base, &error_base)) return false;
    XFixesQueryVersion(display, &major, &minor);
    filter_ = std::make_unique<Filter>(event_base);
  }
  // False creates an atom that does not exist yet, so a selection can be watched before its first
  // owner appears.
  Atom atom = XInternAtom(display, name.c_str(), False);
  filter_->watched.push_back({atom, std::move(on_change)});
  // An owner may also vanish without giving the selection up, by losing its window or its
  // connection, hence three masks.
  XFixesSelectSelectionInput(display, DefaultRootWindow(display), atom,
                             XFixesSetSelectionOwnerNotifyMask |
                                 XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  XFlush(display);
  return true;
}

}  // namespace tavik
