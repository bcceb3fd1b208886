/*
 * Turns the character's anchor into a stored place and back. capture_placement expresses the feet
 * as fractions of the nearest monitor's work area; choose_monitor finds that monitor again, takes
 * its scale, turns the fractions into pixels and passes them through clamp_anchor. The scale has
 * to come before the clamp, whose margins grow with it. Monitors are named by their index, which
 * holds only for the list it was found in.
 */
#include "desktop/window/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "desktop/window/window_geometry.h"

namespace tavik {

namespace {

// Feet closer than this to the bottom stand on it (pixels at 96 DPI).
constexpr int32_t kBottomSnapAt96Dpi = 10;

// 0 inside the range, else the steps to its nearest pixel: for 0 to 1920, v = 1920 gives 1, so a
// point on a shared edge belongs to the monitor that starts there.
int64_t axis_distance(int32_t v, int32_t low, int32_t high_exclusive) {
  if (v < low) return int64_t{low} - v;
  if (v >= high_exclusive) return int64_t{v} - (int64_t{high_exclusive} - 1);
  return 0;
}

int32_t width_of(const ScreenRect& r) { return r.right - r.left; }
int32_t height_of(const ScreenRect& r) { return r.bottom - r.top; }

bool same_size(const MonitorInfo& m, const Placement& place) {
  return width_of(m.rect) == place.monitor_w && height_of(m.rect) == place.monitor_h;
}

int32_t fallback_monitor(const std::vector<MonitorInfo>& monitors) {
  int32_t found = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].primary) found = static_cast<int32_t>(i);
  }
  return found;
}

// A hand-edited stored fraction may be huge: the position is held to what a
// 32-bit coordinate can say before it is converted, and the clamp that follows
// then puts it on the work area's edge.
int32_t at_fraction(int32_t low, int32_t high, double fraction) {
  double position = low + std::trunc((static_cast<double>(high) - low) * fraction + 0.5);
  // std::clamp would let NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(position)) return low;
  constexpr auto kLowest = static_cast<double>(INT32_MIN);
  constexpr auto kHighest = static_cast<double>(INT32_MAX);
  return static_cast<int32_t>(std::clamp(position, kLowest, kHighest));
}

}  // namespace

int32_t nearest_monitor(int32_t x, int32_t y, const std::vector<MonitorInfo>& monitors) {
  int32_t best = -1;
  int64_t best_distance = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const ScreenRect& r = monitors[i].rect;
    int64_t dx = axis_distance(x, r.left, r.right);
    int64_t dy = axis_distance(y, r.top, r.bottom);
    int64_t distance = dx * dx + dy * dy;
    // Strictly less, so among equally near monitors the first in the list wins.
    if (best < 0 || distance < best_distance) {
      best = static_cast<int32_t>(i);
      best_distance = distance;
    }
  }
  return best;
}

void clamp_anchor(const ScreenRect& work, int32_t scale, int32_t dpi, int32_t& x, int32_t& y) {
  int32_t low_x = work.left + kKeptHalfWidth * scale;
  int32_t high_x = work.right - kKeptHalfWidth * scale;
  // std::clamp needs low <= high, so a work area too narrow for both margins gives its middle
  // instead.
  x = low_x > high_x ? (work.left + work.right) / 2 : std::clamp(x, low_x, high_x);

  int32_t low_y = work.top + kKeptHeightAboveFeet * scale;
  y = work.bottom < low_y ? (low_y + work.bottom) / 2 : std::clamp(y, low_y, work.bottom);

  // The snap distance grows with the DPI: at 144 it is 15, so feet 14 pixels above the bottom drop
  // onto it and feet 15 above stay.
  if (work.bottom - y < dpi * kBottomSnapAt96Dpi / kDefaultDpi) y = work.bottom;
}

int32_t scale_for_dpi(int32_t size, int32_t dpi) {
  int32_t d = dpi <= 0 ? kDefaultDpi : dpi;
  int32_t p = size * d;
  // Below 144 the rounding underneath would give less than 2. From there on it takes the nearest
  // whole scale: size 3 at 120 DPI makes 360, and 408 / 96 gives 4.
  if (p < 144) return kMinPixelScale;
  return std::min((p + 48) / 96, kMaxPixelScale);
}

// With a stored identifier only monitors bearing it count: the last one of the stored size, else
// the first, so a changed resolution still finds it. Without one, device name and size must both
// match.
int32_t find_saved_monitor(const Placement& place, const std::vector<MonitorInfo>& monitors) {
  if (!place.monitor.empty()) {
    int32_t first = -1;
    int32_t sized = -1;
    for (size_t i = 0; i < monitors.size(); ++i) {
      if (monitors[i].monitor != place.monitor) continue;
      if (first < 0) first = static_cast<int32_t>(i);
      if (same_size(monitors[i], place)) sized = static_cast<int32_t>(i);
    }
    return sized >= 0 ? sized : first;
  }
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].device == place.device && same_size(monitors[i], place)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

MonitorChoice choose_monitor(const Placement& place, const std::vector<MonitorInfo>& monitors,
                             int32_t size, bool wait_for_monitor) {
  MonitorChoice choice;
  if (monitors.empty()) {
    choice.usable = false;
    return choice;
  }
  int32_t chosen = fallback_monitor(monitors);
  bool from_place = false;
  if (place.present) {
    int32_t saved = find_saved_monitor(place, monitors);
    if (saved >= 0) {
      chosen = saved;
      from_place = true;
    } else {
      // The position on the fallback monitor is still worked out below, even when the result is
      // marked unusable.
      choice.usable = !wait_for_monitor;
    }
  }
  const MonitorInfo& m = monitors[static_cast<size_t>(chosen)];
  choice.scale = scale_for_dpi(size, m.dpi);
  if (from_place) {
    choice.x = at_fraction(m.work.left, m.work.right, place.x);
    choice.y = at_fraction(m.work.top, m.work.bottom, place.y);
  } else {
    choice.x = m.work.right - m.dpi / 4 - kKeptHalfWidth * choice.scale;
    choice.y = m.work.bottom;
  }
  clamp_anchor(m.work, choice.scale, m.dpi, choice.x, choice.y);
  return choice;
}

Placement capture_placement(int32_t x, int32_t y, const std::vector<MonitorInfo>& monitors) {
  Placement place;
  int32_t i = nearest_monitor(x, y, monitors);
  if (i < 0) return Placement{false, {}, {}, 0.0, 0.0, 0, 0};
  const MonitorInfo& m = monitors[static_cast<size_t>(i)];
  place.present = true;
  place.monitor = m.monitor;
  place.device = m.device;
  place.monitor_w = width_of(m.rect);
  place.monitor_h = height_of(m.rect);
  int32_t w = width_of(m.work);
  int32_t h = height_of(m.work);
  // A work area without width stores 0 instead of dividing by zero.
  place.x = w > 0 ? static_cast<double>(x - m.work.left) / w : 0.0;
  place.y = h > 0 ? static_cast<double>(y - m.work.top) / h : 0.0;
  return place;
}

}  // namespace tavik
