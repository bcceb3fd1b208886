#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/window/monitor_info.h"

// Where the character stands: the monitor nearest a point, keeping the feet
// (the anchor) inside a work area, the stored place that survives changes
// of resolution, and the pixel scale for a monitor's DPI. Pure functions
// over a monitor list the caller takes; no state of their own.
namespace tavik {

// The stored place: the feet as fractions of a monitor's work area.
struct Placement {
  bool present = false;
  std::string monitor;
  std::string device;
  double x = 0.9;
  double y = 1.0;
  int32_t monitor_w = 0;
  int32_t monitor_h = 0;
};

struct MonitorChoice {
  bool usable = true;  // false: no monitor, or waiting for the stored one
  int32_t x = 0;
  int32_t y = 0;
  int32_t scale = 3;
};

inline constexpr int32_t kMinPixelScale = 2;
inline constexpr int32_t kMaxPixelScale = 10;
inline constexpr int32_t kDefaultPixelScale = 3;

// Index of the monitor nearest to the point, -1 for an empty list.
int32_t nearest_monitor(int32_t x, int32_t y, const std::vector<MonitorInfo>& monitors);
// Moves the anchor into the part of the work area the character fits in,
// and onto the bottom edge when it is a few pixels above it.
void clamp_anchor(const ScreenRect& work, int32_t scale, int32_t dpi, int32_t& x, int32_t& y);
// The pixel scale 2..10 for the size setting (2, 3 or 4) at a DPI.
int32_t scale_for_dpi(int32_t size, int32_t dpi);
int32_t find_saved_monitor(const Placement& place, const std::vector<MonitorInfo>& monitors);
// The monitor, place and scale for a stored place (none: the bottom right
// corner), kept inside the monitor's work area as a drag keeps it.
MonitorChoice choose_monitor(const Placement& place, const std::vector<MonitorInfo>& monitors,
                             int32_t size, bool wait_for_monitor);
Placement capture_placement(int32_t x, int32_t y, const std::vector<MonitorInfo>& monitors);

}  // namespace tavik
