#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/window_pixels.h"

struct _XDisplay;  // Xlib's Display

// The X11 details of the character window and the tray that Qt has no call
// for. On any other platform (offscreen) these do nothing.
namespace tavik {

bool on_x11();
// Qt's own connection to the X server; null on any other platform.
_XDisplay* x11_display();
// Keeps a window not yet shown out of task bars and pagers.
void x11_keep_off_taskbar(unsigned long window);
// Only these rectangles of the window take the mouse; the rest lets clicks
// through to whatever lies below.
void x11_set_input_shape(unsigned long window, const std::vector<MaskRect>& rects);
// Only these rectangles of the window are drawn; what lies below shows
// everywhere else. The second call makes the whole window drawn again.
void x11_set_bounding_shape(unsigned long window, const std::vector<MaskRect>& rects);
void x11_clear_bounding_shape(unsigned long window);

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

}  // namespace tavik
