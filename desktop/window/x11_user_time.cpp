#include "desktop/window/x11_user_time.h"

#if QUILLOP_TOOLKIT_PRIVATE

// The toolkit keeps the time it stamps its windows with to itself; its X11
// helpers, public in its previous major version, are its own way to it.
#include <QtGui/private/qtx11extras_p.h>

namespace tavik {

uint32_t x11_event_time() { return QX11Info::isPlatformX11() ? QX11Info::appTime() : 0; }

uint32_t x11_server_time() { return QX11Info::isPlatformX11() ? QX11Info::getTimestamp() : 0; }

void x11_set_user_time(uint32_t time) {
  if (time != 0 && QX11Info::isPlatformX11()) QX11Info::setAppTime(time);
}

}  // namespace tavik

#else

// Built without the toolkit's private helpers: no time to hand on, and
// windows carry the toolkit's own.
namespace tavik {

uint32_t x11_event_time() { return 0; }

uint32_t x11_server_time() { return 0; }

void x11_set_user_time(uint32_t) {}

}  // namespace tavik

#endif
