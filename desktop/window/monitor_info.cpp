/*
 * Reads Qt's screens into MonitorInfo records in Qt's order, with rectangles whose right and
 * bottom are exclusive, and gives an empty list while there is no application object.
 */
#include "desktop/window/monitor_info.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavik {
namespace {

ScreenRect to_screen_rect(const QRect& rect) {
  // QRect::right() is left + width - 1, so the exclusive edge is summed here: left 0 and width
  // 1920 give 1920, not 1919.
  return ScreenRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace

std::vector<MonitorInfo> list_monitors() {
  std::vector<MonitorInfo> monitors;
  if (QGuiApplication::instance() == nullptr) return monitors;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    MonitorInfo info;
    info.monitor = screen->serialNumber().toStdString();
    info.device = screen->name().toStdString();
    info.rect = to_screen_rect(screen->geometry());
    info.work = to_screen_rect(screen->availableGeometry());
    int dpi = qRound(screen->logicalDotsPerInch());
    info.dpi = dpi > 0 ? dpi : kDefaultDpi;
    info.primary = screen == primary;
    monitors.push_back(std::move(info));
  }
  return monitors;
}

}  // namespace tavik
