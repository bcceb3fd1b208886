#include "desktop/x11_window.h"

#include <QGuiApplication>

// After Qt: Xlib's macros (None, Bool, Status) would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace tavik {

Display* x11_display() {
  if (!on_x11()) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->display() : nullptr;
}

bool on_x11() {
  return qGuiApp != nullptr && QGuiApplication::platformName() == QLatin1String("xcb");
}

void x11_keep_off_taskbar(unsigned long window) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  // Qt keeps the states it finds here when it adds its own at mapping time.
  Atom states[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                   XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeAppend, reinterpret_cast<unsigned char*>(states), 2);
  XFlush(display);
}

void x11_set_input_shape(unsigned long window, const std::vector<MaskRect>& rects) {
  Display* display = x11_display();
  if (display == nullptr || window == 0) return;
  std::vector<XRectangle> shape;
  shape.reserve(rects.size());
  for (const MaskRect& r : rects) {
    shape.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                     static_cast<unsigned short>(r.right - r.left),
                     static_cast<unsigned short>(r.bottom - r.top)});
  }
  // The rectangles come in bands of equal top and bottom, sorted by x.
  XShapeCombineRectangles(display, window, ShapeInput, 0, 0, shape.data(),
                          static_cast<int>(shape.size()), ShapeSet, YXBanded);
  XFlush(display);
}

}  // namespace tavik
