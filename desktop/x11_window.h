#pragma once

#include <vector>

#include "desktop/window_pixels.h"

struct _XDisplay;  // Xlib's Display

// The X11 details of the character window that Qt has no call for. On any
// other platform (offscreen) these do nothing.
namespace tavik {

bool on_x11();
// Qt's own connection to the X server; null on any other platform.
_XDisplay* x11_display();
// Keeps a window not yet shown out of task bars and pagers.
void x11_keep_off_taskbar(unsigned long window);
// Only these rectangles of the window take the mouse; the rest lets clicks
// through to whatever lies below.
void x11_set_input_shape(unsigned long window, const std::vector<MaskRect>& rects);

}  // namespace tavik
