/*
 * Reads the idle time over the shared X connection, after checking that the server has the
 * extension; idle_ms is written only on success.
 */
#include "desktop/idle_time.h"

#include "desktop/x11_window.h"

// After Qt: Xlib's macros would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace tavik {

bool user_idle_ms(uint32_t& idle_ms) {
  Display* display = x11_display();
  if (display == nullptr) return false;
  int event_base = 0;
  int error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) return false;
  XScreenSaverInfo info{};
  if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info)) return false;
  // Narrowed to 32 bits, the value wraps after about 49.7 days.
  idle_ms = static_cast<uint32_t>(info.idle);
  return true;
}

}  // namespace tavik
